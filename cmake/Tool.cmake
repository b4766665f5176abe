# What every command-line program of tools/ is made of, in one function.
# Included by tools/CMakeLists.txt; each tools/<tool>/CMakeLists.txt calls
# add_tool once (from its own folder, so its targets are built there).
#
# add_tool(<name>
#     SOURCES <file>...           the whole program as the library <name>_core,
#                                 which the tests and fuzz harnesses link too;
#                                 main.cpp only calls it and becomes <name>
#     LIBRARIES <target>...       what <name>_core links (and hands on)
#     [DEFINITIONS <def>...]      compile definitions of <name>_core
#     [TESTS <test>...]           GoogleTest programs tests/<test>.cpp, each
#                                 case a CTest test of its own; they get the
#                                 program's path as <NAME>_PATH and the
#                                 helpers of tools/testsupport (runprogram.h)
#     [TEST_LIBRARIES <target>...]   what they link besides GoogleTest
#     [TEST_DEFINITIONS <def>...]    more compile definitions for them
#     [TEST_INCLUDES <folder>...]    more include folders for them
#     [TEST_ENVIRONMENT <var=value>...]  the environment their cases run in
#     [CLI_TEST]                  tests/<name>_cli.sh run as the test
#                                 <name>_cli with the program's path ...
#     [CLI_ARGS <arg>...])        ... and these arguments after it
#
# The program is installed into bin/. Without BUILD_TESTING only the
# library and the program are made.

# A command-line test script. The scripts compare exit statuses exactly; in
# the sanitized build a report gets a status of its own, so it can never
# pass for the status 1 of a refusal. (The C++ tests get the same from
# tools/testsupport/runprogram.h.)
function(tool_script_test name)
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::exitcode=86;UBSAN_OPTIONS=string_append::exitcode=87")
endfunction()

get_filename_component(TOOL_TESTSUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR}/../tools/testsupport ABSOLUTE)

function(add_tool name)
  cmake_parse_arguments(PARSE_ARGV 1 tool "CLI_TEST"
    ""
    "SOURCES;LIBRARIES;DEFINITIONS;TESTS;TEST_LIBRARIES;TEST_DEFINITIONS;TEST_INCLUDES;TEST_ENVIRONMENT;CLI_ARGS")
  if(tool_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_tool(${name}): unknown arguments ${tool_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT tool_SOURCES)
    message(FATAL_ERROR "add_tool(${name}): no SOURCES")
  endif()

  add_library(${name}_core STATIC ${tool_SOURCES})
  target_include_directories(${name}_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_core PUBLIC ${tool_LIBRARIES})
  if(tool_DEFINITIONS)
    target_compile_definitions(${name}_core PRIVATE ${tool_DEFINITIONS})
  endif()
  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_core)
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  if(NOT BUILD_TESTING)
    return()
  endif()
  string(TOUPPER ${name} upper)
  foreach(test ${tool_TESTS})
    add_executable(${test} tests/${test}.cpp)
    target_link_libraries(${test} PRIVATE ${tool_TEST_LIBRARIES} GTest::gtest_main)
    target_include_directories(${test} PRIVATE ${TOOL_TESTSUPPORT_DIR} ${tool_TEST_INCLUDES})
    target_compile_definitions(${test} PRIVATE ${upper}_PATH="$<TARGET_FILE:${name}>" ${tool_TEST_DEFINITIONS})
    add_dependencies(${test} ${name})
    if(tool_TEST_ENVIRONMENT)
      gtest_discover_tests(${test} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "${tool_TEST_ENVIRONMENT}")
    else()
      gtest_discover_tests(${test} DISCOVERY_MODE PRE_TEST)
    endif()
  endforeach()
  if(tool_CLI_TEST)
    tool_script_test(${name}_cli ${CMAKE_CURRENT_SOURCE_DIR}/tests/${name}_cli.sh $<TARGET_FILE:${name}> ${tool_CLI_ARGS})
  endif()
endfunction()
