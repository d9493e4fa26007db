# taviro_layer(<name> [DIR <folder>] [DEPENDS <layers...>] [LIBS <libraries...>] SOURCES <files...>)
#
# One static library per folder of src/, named taviro_<name>. A layer sees its
# own headers and those of the layers it depends on, nothing else: its include
# root holds only a link named after its folder, so an include such as
# "conversion/rundriver.h" from a layer below conversion does not compile.
# Headers of the same folder are included by their bare name. DIR (default:
# the current source folder) lets another build, the fuzz targets', take some
# files of a layer's folder.
function(taviro_layer name)
  cmake_parse_arguments(L "" "DIR" "DEPENDS;LIBS;SOURCES" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(L_DIR)
    set(dir ${L_DIR})
    list(TRANSFORM L_SOURCES PREPEND ${dir}/)
  endif()
  set(lib taviro_${name})
  add_library(${lib} STATIC ${L_SOURCES})
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  if(NOT IS_SYMLINK ${root}/${name})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${dir} ${root}/${name} RESULT failed SYMBOLIC)
    if(failed)
      # Without links (some Windows set-ups) the layers still build, unchecked.
      message(STATUS "No link for layer ${name} (${failed}): its includes are not checked")
      set(root ${dir}/..)
    endif()
  endif()
  target_include_directories(${lib} PUBLIC ${root})
  foreach(dep IN LISTS L_DEPENDS)
    target_link_libraries(${lib} PUBLIC taviro_${dep})
  endforeach()
  target_link_libraries(${lib} PUBLIC ${L_LIBS})
endfunction()
