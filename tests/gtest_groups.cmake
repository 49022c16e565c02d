# Run after each build of a GoogleTest binary: lists its tests and writes OUTPUT, which ctest
# reads (see CMakeLists.txt), to register one test for each of its suites, which runs the suite
# alone and reports only its failures.  A green run then prints a line per suite, and a failing
# one names, under --output-on-failure, each case that failed and why.  A test whose full name
# is over 100 columns fails the build, naming it, so that every name fits a terminal's row.
# Usage: cmake -D BINARY=... -D OUTPUT=... -P gtest_groups.cmake
execute_process(COMMAND ${BINARY} --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${BINARY} --gtest_list_tests failed (${status}): ${listing}${errors}")
endif()
# Each suite is a line "Suite." (a comment may follow), and its tests are the indented lines
# under it.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(suites "")
set(long "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+)\\.( |$)")
    set(suite ${CMAKE_MATCH_1})
    list(APPEND suites ${suite})
  elseif(line MATCHES "^  ([^ ]+)")
    set(name "${suite}.${CMAKE_MATCH_1}")
    string(LENGTH "${name}" length)
    if(length GREATER 100)
      string(APPEND long "\n  ${name} (${length})")
    endif()
  endif()
endforeach()
if(long)
  message(FATAL_ERROR "Test names over 100 columns; shorten them:${long}")
endif()
set(tests "")
foreach(suite IN LISTS suites)
  string(APPEND tests "add_test([==[${suite}]==] [==[${BINARY}]==] [==[--gtest_filter=${suite}.*]==] --gtest_brief=1)\n")
endforeach()
list(JOIN suites "]==] [==[" names)
string(APPEND tests "set_tests_properties([==[${names}]==] PROPERTIES TIMEOUT 600 ENVIRONMENT \"\${environment}\")\n")
file(WRITE ${OUTPUT} "${tests}")
