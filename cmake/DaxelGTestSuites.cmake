# The tests of a GoogleTest program as ctest entries, listed from the program when ctest starts
# (after the build, so a listing never runs at build time). By default one entry runs one test
# suite (--gtest_filter=Suite.*) in one process: under the sanitizers a process start costs a
# program of these sizes a third of a second and LeakSanitizer's scan at exit as much again, which
# paid once a test was a quarter of the whole run on two cores. A suite's tests still run each on
# its own fixture; the leak scan at exit sees what every one of them left. The suites named in
# DAXEL_SUITES_ONE_BY_ONE (DaxelTestRun.cmake), whose tests are long, get one entry a test instead:
# one at a time they spread over the cores.
#
#   daxel_gtest_tests(<target> [PROCESSORS n] [TIMEOUT s] [ENVIRONMENT var=value...])
#
# Each entry gets the environment and the processors given (gtest_discover_tests of CMake 3.25
# passed on only the first variable of a list and dropped every property after it). A disabled
# test or suite is listed as a disabled entry; a program whose listing fails or overruns the
# discovery timeout gets one entry, <target>.listing, that fails with the program's output, and
# the rest of the run goes on.

set(DAXEL_GTEST_LIST_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/DaxelGTestList.cmake")

function(daxel_gtest_tests target)
  cmake_parse_arguments(A "" "PROCESSORS;TIMEOUT" "ENVIRONMENT" ${ARGN})
  set(properties "WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]")
  if(A_ENVIRONMENT)
    string(APPEND properties " ENVIRONMENT [==[${A_ENVIRONMENT}]==]")
  endif()
  if(A_PROCESSORS)
    string(APPEND properties " PROCESSORS ${A_PROCESSORS}")
  endif()
  if(A_TIMEOUT)
    string(APPEND properties " TIMEOUT ${A_TIMEOUT}")
  endif()
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT "\
set(daxel_program [==[$<TARGET_FILE:${target}>]==])
if(EXISTS \"\${daxel_program}\")
  if(NOT EXISTS [==[${ctest_file}]==] OR
     NOT [==[${ctest_file}]==] IS_NEWER_THAN \"\${daxel_program}\" OR
     NOT [==[${ctest_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include([==[${DAXEL_GTEST_LIST_SCRIPT}]==])
    daxel_gtest_list([==[${target}]==] \"\${daxel_program}\" [==[${ctest_file}]==] \"${DAXEL_SUITES_ONE_BY_ONE}\"
      ${DAXEL_DISCOVERY_TIMEOUT} [===[${properties}]===] \"${DAXEL_LONG_SUITES}\" ${DAXEL_LONG_SUITE_TIMEOUT}
      ${DAXEL_LONG_SUITE_SHARDS})
  endif()
  include([==[${ctest_file}]==])
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
