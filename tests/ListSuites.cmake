# Run by CTest before it runs the tests (see folinar_test_suites in
# tests/CMakeLists.txt): registers one test per GoogleTest suite of an
# executable, which runs that suite's tests in one process.
#
# Input variables: EXE (the test executable), WORKDIR, ENVIRONMENT (a list
# of NAME=value), TIMEOUT (seconds), TESTS_FILE (where the registrations are
# kept until the executable changes).
# The longest suites start first (see SuiteCosts.cmake).
set(costs_file "${CMAKE_CURRENT_LIST_DIR}/SuiteCosts.cmake")
if(NOT EXISTS "${TESTS_FILE}" OR "${EXE}" IS_NEWER_THAN "${TESTS_FILE}" OR "${costs_file}" IS_NEWER_THAN "${TESTS_FILE}")
  include("${costs_file}")
  execute_process(COMMAND "${EXE}" --gtest_list_tests WORKING_DIRECTORY "${WORKDIR}"
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 600)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${EXE} failed (${status}):\n${listing}\n${errors}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.( +#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
      # A suite whose tests are all disabled (children that tests start
      # themselves) runs nothing: it is not registered.
      if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
        list(APPEND suites "${suite}")
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(registrations "")
  foreach(suite IN LISTS suites)
    set(cost "")
    foreach(entry IN LISTS FOLINAR_SUITE_COSTS)
      if(entry MATCHES "^(.+)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL suite)
        set(cost " COST ${CMAKE_MATCH_2}")
      endif()
    endforeach()
    string(APPEND registrations
      "add_test([==[${suite}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] "
      "ENVIRONMENT [==[${ENVIRONMENT}]==] TIMEOUT ${TIMEOUT}${cost})\n")
  endforeach()
  file(WRITE "${TESTS_FILE}" "${registrations}")
endif()
include("${TESTS_FILE}")
