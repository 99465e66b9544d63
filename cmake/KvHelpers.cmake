# The project's CMake helpers: every folder's CMakeLists.txt uses these and stays short.
#
#   kv_add_folders(shell music)                                  -> add_subdirectory, each must exist
#   kv_check_all_listed(shell music)                             -> no folder left unlisted
#   kv_library(kv_music SOURCES a.cpp b.cpp DEPS kv_shell PRIVATE_DEPS ZLIB::ZLIB)
#   kv_program(KV_Lessons SOURCES main.cpp DEPS kv_lessons)      -> KV_Lessons.exe
#   kv_test(music SOURCES midi_file_test.cpp DEPS kv_music [LABELS server] [RESOURCE_LOCK port-55560])
#   kv_benchmark(music_bench SOURCES midi_parse_bench.cpp DEPS kv_music)
#   kv_fuzz(midi_file_fuzz SOURCES midi_file_fuzz.cpp DEPS kv_music CORPUS dir)

set(KV_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

add_library(kv_options INTERFACE)
target_compile_options(kv_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
if(KV_WERROR)
  target_compile_options(kv_options INTERFACE -Werror)
endif()
if(KV_SANITIZE)
  target_compile_options(kv_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                              -fno-sanitize-recover=undefined)
  target_link_options(kv_options INTERFACE -fsanitize=address,undefined)
endif()
find_package(Threads REQUIRED)
target_link_libraries(kv_options INTERFACE Threads::Threads)

# Adds folders below the current one. Every folder listed must be there: a missing one stops
# the configure instead of leaving a smaller build that looks whole.
macro(kv_add_folders)
  foreach(kv_folder IN ITEMS ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${kv_folder}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${kv_folder}/CMakeLists.txt is missing; "
                          "the folder is listed in ${CMAKE_CURRENT_LIST_FILE}")
    endif()
    add_subdirectory(${kv_folder})
  endforeach()
endmacro()

# The other way round: every folder below the current one (one or two levels down, unless its
# parent is a CMake folder itself) that has a CMakeLists.txt must be among the names given, so a
# new folder cannot stay out of the build unnoticed.
function(kv_check_all_listed)
  file(GLOB kv_found RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt ${CMAKE_CURRENT_SOURCE_DIR}/*/*/CMakeLists.txt)
  foreach(kv_file IN LISTS kv_found)
    get_filename_component(kv_folder ${kv_file} DIRECTORY)
    get_filename_component(kv_parent ${kv_folder} DIRECTORY)
    if(kv_folder MATCHES "^build/" OR kv_folder IN_LIST ARGN
       OR (kv_parent AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${kv_parent}/CMakeLists.txt))
      continue()
    endif()
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${kv_folder} has a CMakeLists.txt but is not "
                        "listed in ${CMAKE_CURRENT_LIST_FILE}")
  endforeach()
endfunction()

# Headers are included from the repository root: #include "music/midi_song.h".
function(kv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${KV_SOURCE_ROOT})
  target_link_libraries(${name} PUBLIC kv_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY KV_LIBRARIES ${name})
endfunction()

# Programs keep the system's ".exe" file names so every literal naming them stays literal.
function(kv_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES SUFFIX ".exe")
  target_link_libraries(${name} PRIVATE kv_options ${ARG_DEPS})
  install(TARGETS ${name} RUNTIME DESTINATION .)
endfunction()

# Every test of the program is a ctest entry of its own, "<folder>.<Suite>.<Test>", so a
# failure or a hang names the test and costs at most its TIMEOUT (seconds, default 300: a
# test of a few seconds took over 120 on a machine whose cores were all taken several times over).
# LABELS says what the tests need, so a developer can run one kind (ctest -L unit):
#   unit     nothing outside the process
#   server   servers and clients on the loopback device, inside the test process
#   program  runs the programs we build
#   e2e      runs a program with the fakes of everything around it
# The entries are listed when ctest starts (cmake/KvTestList.cmake).
function(kv_test folder)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;RESOURCE_LOCK;LABELS" ${ARGN})
  set(target test_${folder})
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${KV_SOURCE_ROOT})
  target_link_libraries(${target} PRIVATE kv_options ${ARG_DEPS} GTest::gtest GTest::gmock kv_test_main)
  target_compile_definitions(${target} PRIVATE
    KV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    KV_BUILD_DIR="${CMAKE_BINARY_DIR}")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  # Tests stay headless in a desktop session too; a test that wants a window asks for one.
  set(properties LABELS ${ARG_LABELS} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT KV_STAGE_BACKEND=headless)
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(kv_program [==[$<TARGET_FILE:${target}>]==])
set(kv_prefix [==[${folder}.]==])
set(kv_properties [==[${properties}]==])
set(kv_listing [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake]==])
set(kv_include [==[${include_file}]==])
include([==[${KV_SOURCE_ROOT}/cmake/KvTestList.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

function(kv_benchmark name)
  if(NOT KV_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kv_options ${ARG_DEPS} benchmark::benchmark_main)
  set_property(GLOBAL APPEND PROPERTY KV_BENCHMARKS ${name})
endfunction()

# Without KV_FUZZ the target is built with a small driver that replays the seed corpus and
# the past findings (findings/<name>/ beside the CMakeLists.txt: inputs that once failed, kept
# as regression cases), and that replay runs as the test <name>_replay; with KV_FUZZ (clang) it
# links libFuzzer and scripts/fuzz explores from the same inputs.
if(KV_FUZZ)
  add_custom_target(kv_fuzz_all)
endif()
function(kv_fuzz name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  set(findings ${CMAKE_CURRENT_SOURCE_DIR}/findings/${name})
  if(KV_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(kv_fuzz_all ${name})
    set_property(GLOBAL APPEND PROPERTY KV_FUZZ_TARGETS "$<TARGET_FILE:${name}>=${ARG_CORPUS}=${findings}")
  elseif(KV_BUILD_TESTS)
    add_executable(${name} ${ARG_SOURCES} ${KV_SOURCE_ROOT}/fuzz/replay_main.cpp)
    add_test(NAME ${name}_replay COMMAND ${name} ${ARG_CORPUS} --findings ${findings})
    set_tests_properties(${name}_replay PROPERTIES LABELS unit TIMEOUT 300)
  else()
    return()
  endif()
  target_link_libraries(${name} PRIVATE kv_options ${ARG_DEPS})
endfunction()
