# Each GoogleTest fixture of a suite program becomes one CTest test,
# "<program>.<Fixture>", which runs that fixture's cases in one process.
#
# A process per case cost the test run more than the cases themselves: each
# one loads Qt and the application's libraries, makes its application object
# and themes it, and a full run started nearly 1,900 of them. A fixture's cases
# share their setup code and are written to run one after the other.
#
# The cases are listed when ctest starts, and again only after the program
# was rebuilt (as gtest_discover_tests does in PRE_TEST mode).

# Configure time: korvel_add_fixture_tests(<target> [ENVIRONMENT <value>] [LABELS <label>...])
function(korvel_add_fixture_tests target)
  cmake_parse_arguments(ARG "" "ENVIRONMENT" "LABELS" ${ARGN})
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_fixtures.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_fixtures_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(KORVEL_FIXTURE_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(KORVEL_FIXTURE_NAME [==[${target}]==])
set(KORVEL_FIXTURE_LIST [==[${list_file}]==])
set(KORVEL_FIXTURE_ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])
set(KORVEL_FIXTURE_LABELS [==[${ARG_LABELS}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/fixture_tests_list.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
