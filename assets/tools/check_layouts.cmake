# Fails when a committed layout file differs from what make_layouts.py writes now.
# cmake -DPYTHON=python3 -DSOURCE=<assets> -DWORK=<scratch folder> -P check_layouts.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${PYTHON} ${SOURCE}/tools/make_layouts.py --out ${WORK}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make_layouts.py failed: ${result}")
endif()
file(GLOB_RECURSE generated RELATIVE ${WORK} ${WORK}/*.csb)
file(GLOB_RECURSE committed RELATIVE ${SOURCE} ${SOURCE}/res/*.csb ${SOURCE}/passport/*.csb)
set(stale ${committed})
foreach(file IN LISTS generated)
  list(REMOVE_ITEM stale ${file})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${file} ${SOURCE}/${file}
                  RESULT_VARIABLE different)
  if(different)
    list(APPEND outdated ${file})
  endif()
endforeach()
if(outdated OR stale)
  message(FATAL_ERROR "Run assets/tools/make_layouts.py: out of date: ${outdated}; "
                      "not written by it: ${stale}")
endif()
