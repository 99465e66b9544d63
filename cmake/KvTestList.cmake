# Run by ctest, through the include file kv_test writes for each test program: lists the
# program's GoogleTest tests and adds one ctest entry a test, "<prefix><Suite>.<Test>". The
# listing is kept beside the program until the program or its settings change.
#
# A test counts as skipped only when kv_test_main prints its marker: GoogleTest's own
# "[  SKIPPED ]" line also follows a failed suite set-up, and that must stay a failure.
#
# In: kv_program, kv_prefix, kv_properties (ctest properties), kv_listing, kv_include
if(NOT EXISTS "${kv_listing}" OR "${kv_program}" IS_NEWER_THAN "${kv_listing}"
   OR "${kv_include}" IS_NEWER_THAN "${kv_listing}" OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${kv_listing}")
  execute_process(COMMAND "${kv_program}" --gtest_list_tests
                  OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
  if(NOT result EQUAL 0)
    file(REMOVE "${kv_listing}")
    # The program cannot list its tests: one entry that fails and shows why.
    add_test("${kv_prefix}ListsItsTests" "${kv_program}" --gtest_list_tests)
    return()
  endif()
  get_filename_component(folder "${kv_program}" DIRECTORY)
  # Comments ("  # GetParam() = ...") may hold any character: drop them before splitting lines.
  string(REGEX REPLACE " *#[^\n]*" "" listed "${listed}")
  string(REPLACE ";" "\\;" listed "${listed}")
  string(REPLACE "\n" ";" lines "${listed}")
  set(entries "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+\\.)$")
      set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ ]+)$")
      set(name "${suite}${CMAKE_MATCH_1}")
      if(name MATCHES "(^|\\.|/)DISABLED_")
        continue()
      endif()
      string(APPEND entries
             "add_test([==[${kv_prefix}${name}]==] [==[${kv_program}]==] [==[--gtest_filter=${name}]==])\n"
             "set_tests_properties([==[${kv_prefix}${name}]==] PROPERTIES WORKING_DIRECTORY [==[${folder}]==]"
             " SKIP_REGULAR_EXPRESSION KV_EVERY_TEST_SKIPPED ${kv_properties})\n")
    endif()
  endforeach()
  file(WRITE "${kv_listing}" "${entries}")
endif()
include("${kv_listing}")
