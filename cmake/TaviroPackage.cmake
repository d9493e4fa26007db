# The Debian package, made by CPack from the same install rules as
# "cmake --install": "cmake --build build --target package" writes
# taviro_<version>_<arch>.deb into the build folder.
set(TAVIRO_MAINTAINER "Taviro developers <packages@taviro.io>")

# The package's own documents: the copyright and the changelog, whose newest
# entry is this build's version.
string(TIMESTAMP TAVIRO_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/data/package/changelog.in ${PROJECT_BINARY_DIR}/package/changelog @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/package/changelog.gz
  COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/package/changelog > ${PROJECT_BINARY_DIR}/package/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/package/changelog
  VERBATIM)
add_custom_target(taviro_package_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/package/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/data/package/copyright ${PROJECT_BINARY_DIR}/package/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/taviro)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME taviro)
set(CPACK_PACKAGE_VENDOR "Taviro")
set(CPACK_PACKAGE_CONTACT "${TAVIRO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert video and audio files in batches")
set(CPACK_PACKAGE_DESCRIPTION
  "Taviro converts video and audio files from one format into another, many at
a time. Add files or whole folders to the job list, pick an output format,
adjust its video and audio settings, choose an output folder and start the
run; each job may have a start time and a duration. The conversions run
through FFmpeg.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://taviro.io/")
# The libraries the program links come from dpkg-shlibdeps; the programs and
# plugins it starts or loads at run time are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A package's files and folders are the same for every builder, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
