# Dictation on the real backends, under Tests/DesktopTests/with-desktop.sh: the PulseAudio
# microphone hearing speech that espeak-ng writes and paplay plays into the private server's
# sink, pocketsphinx recognising it, and the dictation key pressed through XTest on Xvfb.
file(GLOB DAXEL_DICTATION_DESKTOP_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
add_executable(DictationDesktopTests ${DAXEL_DICTATION_DESKTOP_SOURCES})
target_compile_options(DictationDesktopTests PRIVATE ${DAXEL_WARNINGS})
target_include_directories(DictationDesktopTests PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
pkg_check_modules(XCB_DICTATION_TEST REQUIRED IMPORTED_TARGET xcb-xtest)
# The application test writes its TorchScript model set and serves it from a fake model hub.
target_link_libraries(DictationDesktopTests PRIVATE DaxelDictation TegloTorchScript DaxelTestSupport PkgConfig::XCB_DICTATION_TEST
  GTest::gmock GTest::gtest_main)
add_dependencies(DictationDesktopTests dictation-demo daxel-desktop-fixture corvan-daxel)
target_compile_definitions(DictationDesktopTests PRIVATE DAXEL_APPLICATION="$<TARGET_FILE:corvan-daxel>")
target_compile_definitions(DictationDesktopTests PRIVATE DAXEL_DESKTOP_FIXTURE="$<TARGET_FILE:daxel-desktop-fixture>")
target_compile_definitions(DictationDesktopTests PRIVATE DAXEL_DICTATION_DEMO="$<TARGET_FILE:dictation-demo>")
# The Menu key test types into mousepad and saves a screenshot of it.
target_compile_definitions(DictationDesktopTests PRIVATE DAXEL_TEST_OUTPUT_DIR="${PROJECT_BINARY_DIR}/test-output"
  DAXEL_SCREENSHOT="$<TARGET_FILE:corvan-daxel-screenshot>" DAXEL_GRID_FORM="${PROJECT_SOURCE_DIR}/Tests/Fixtures/gtk/grid-form.py")
add_dependencies(DictationDesktopTests corvan-daxel-screenshot)
foreach(suite DictationMicrophone DictationRecogniser DictationKeyTap DictationEndToEnd DictationDemo DictationApplication)
  add_test(NAME DictationDesktop.${suite}
    COMMAND "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh" "$<TARGET_FILE:DictationDesktopTests>" "--gtest_filter=${suite}.*")
  set_tests_properties(DictationDesktop.${suite} PROPERTIES LABELS desktop TIMEOUT 300
    ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
endforeach()
# The dictation key and what it types, under metacity too: one at a time with the runs above.
foreach(suite DictationKeyTap DictationEndToEnd)
  add_test(NAME DictationDesktop.${suite}UnderMetacity
    COMMAND "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh" "$<TARGET_FILE:DictationDesktopTests>" "--gtest_filter=${suite}.*")
  set_tests_properties(DictationDesktop.${suite}UnderMetacity PROPERTIES LABELS desktop TIMEOUT 300
    ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp;DAXEL_DESKTOP_WINDOW_MANAGER=metacity")
  set_tests_properties(DictationDesktop.${suite} DictationDesktop.${suite}UnderMetacity PROPERTIES RESOURCE_LOCK desktop-suite-${suite})
endforeach()
# The application itself loads its recogniser twice over (once fetched again): it gets room on
# the machine and the time a loaded one needs.
set_tests_properties(DictationDesktop.DictationApplication PROPERTIES TIMEOUT 600 PROCESSORS ${DAXEL_APPLICATION_TEST_PROCESSORS})
