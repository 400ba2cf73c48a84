# Run by ctest as it starts (see fixture_tests.cmake): lists the fixtures of
# one suite program, when it is newer than the last list, and adds their tests.
if(NOT EXISTS "${KORVEL_FIXTURE_PROGRAM}")
  # Shown as a failed test, so a suite that did not build is never passed over.
  add_test("${KORVEL_FIXTURE_NAME}_NOT_BUILT" "${KORVEL_FIXTURE_NAME}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${KORVEL_FIXTURE_LIST}" OR "${KORVEL_FIXTURE_PROGRAM}" IS_NEWER_THAN "${KORVEL_FIXTURE_LIST}")
  execute_process(COMMAND "${KORVEL_FIXTURE_PROGRAM}" --gtest_list_tests
    TIMEOUT 60 OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE listing_result)
  if(NOT listing_result EQUAL 0)
    message(FATAL_ERROR "Could not list the tests of ${KORVEL_FIXTURE_PROGRAM} (${listing_result}):\n${listing}${listing_errors}")
  endif()
  # "Fixture." starts a fixture (a comment may follow, "# TypeParam = ..."),
  # each indented line below it is one of its cases.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(fixtures "")
  set(fixture "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+)\\.( |$)")
      set(fixture "${CMAKE_MATCH_1}")
      list(APPEND fixtures "${fixture}")
      set(cases_${fixture} 0)
    elseif(fixture AND line MATCHES "^  [^ ]")
      math(EXPR cases_${fixture} "${cases_${fixture}} + 1")
    endif()
  endforeach()
  set(content "")
  foreach(fixture IN LISTS fixtures)
    set(test "${KORVEL_FIXTURE_NAME}.${fixture}")
    string(APPEND content "add_test([==[${test}]==] [==[${KORVEL_FIXTURE_PROGRAM}]==] [==[--gtest_filter=${fixture}.*]==])\n")
    # Without times from an earlier run, ctest starts the fixtures with the
    # most cases first.
    set(properties "COST ${cases_${fixture}}")
    if(KORVEL_FIXTURE_LABELS)
      string(APPEND properties " LABELS [==[${KORVEL_FIXTURE_LABELS}]==]")
    endif()
    if(KORVEL_FIXTURE_ENVIRONMENT)
      string(APPEND properties " ENVIRONMENT [==[${KORVEL_FIXTURE_ENVIRONMENT}]==]")
    endif()
    # Windows shown on the run's one X display can take the keyboard focus
    # from the desktop tests beside them, which press keys in a window they
    # focused: suites on that display take turns with them.
    if(KORVEL_FIXTURE_ENVIRONMENT MATCHES "QT_QPA_PLATFORM=xcb")
      string(APPEND properties " RESOURCE_LOCK x11_display")
    endif()
    string(APPEND content "set_tests_properties([==[${test}]==] PROPERTIES ${properties})\n")
  endforeach()
  file(WRITE "${KORVEL_FIXTURE_LIST}" "${content}")
endif()
include("${KORVEL_FIXTURE_LIST}")
