# How ctest shares the machine. `make test` runs ctest with twice as many slots as compile jobs:
# a test that computes (the tests listed from the GoogleTest programs) takes two slots, a test
# that mostly waits (a desktop on Xvfb, a sound server, a keyring or another process) takes one,
# so the waiting tests run beside as many computing ones as there are cores (a desktop test that
# starts the whole application takes two as well: see the UI's desktop tests). The desktop tests
# are the longest, so they start first; the few that run alone start before them.

# Listing a test program's tests starts it once, before any of its tests run; under the
# sanitizers on a loaded machine a program that loads libtorch or Qt takes seconds. Every listing
# (DaxelGTestSuites.cmake) takes this timeout (seconds), and every entry of a computing test
# program these properties.
set(DAXEL_DISCOVERY_TIMEOUT 120)
set(DAXEL_COMPUTING_TEST_PROPERTIES PROCESSORS 2)
# A desktop test that starts the whole application: a sanitized corvan-daxel keeps about three
# quarters of a core busy over the test (loading its QML, drawing, answering the accessibility
# bus) beside the desktop and the loopback servers. It takes the slots of a computing test, so
# that on two cores a computing test, or a second such scenario, runs beside it; with one slot
# more, nothing but a waiting test fitted beside it and a core stood idle for as long as they ran.
set(DAXEL_APPLICATION_TEST_PROCESSORS 2)
# The test suites whose tests are long (the speech demos, each over full-size networks under
# libtorch) get a ctest entry a test, so they spread over the cores; every other suite is one
# entry (DaxelGTestSuites.cmake). A process of the libtorch test program takes 2.4 s to start.
set(DAXEL_SUITES_ONE_BY_ONE TtsDemoTest StreamingAsrDemo)
# The suites whose tests together run longest (the redactor's tables, each text over both roads and
# a second call): under the sanitizers one of them takes ten to thirty minutes of one core on a
# loaded machine. Each runs as this many entries, a share of its tests each (every entry makes the
# redactor once, about a minute of a core under the sanitizers), so they spread over the cores, and
# each entry gets this timeout (seconds) instead of the run's.
set(DAXEL_LONG_SUITES RedactionCatalog RedactionGate RedactionInContext)
set(DAXEL_LONG_SUITE_SHARDS 4)
set(DAXEL_LONG_SUITE_TIMEOUT 1800)

# Every test the top-level list file adds with add_test that carries the desktop label starts
# early. A test that runs alone (RUN_SERIAL) starts before all of them: ctest starts one only
# while nothing else runs, which after the first moments happens again only at the very end,
# where such tests would run one after the other with the machine otherwise idle.
function(daxel_arrange_tests)
  get_property(tests DIRECTORY "${PROJECT_SOURCE_DIR}" PROPERTY TESTS)
  foreach(t IN LISTS tests)
    get_test_property(${t} LABELS labels)
    get_test_property(${t} RUN_SERIAL alone)
    if(alone)
      set_tests_properties(${t} PROPERTIES COST 2000)
    elseif("desktop" IN_LIST labels)
      set_tests_properties(${t} PROPERTIES COST 1000)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL daxel_arrange_tests)
