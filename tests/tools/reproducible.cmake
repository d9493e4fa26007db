# Runs a generator into a scratch folder and compares what it wrote with the
# files it is meant to have produced:
#   cmake -DCOMMAND="prog;args" -DOUT=<scratch> -DEXPECTED=<folder> -DFILES="a;b" -P reproducible.cmake
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "generator failed: ${result}")
endif()
foreach(name IN LISTS FILES)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/${name}" "${EXPECTED}/${name}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${name} differs from ${EXPECTED}/${name}")
  endif()
endforeach()
message(STATUS "all ${FILES} reproduced")
