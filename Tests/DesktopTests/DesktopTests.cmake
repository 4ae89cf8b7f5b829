# Tests of the real desktop backend: each group runs on a desktop of its own (with-desktop.sh:
# Xvfb, openbox, private session and system buses, the accessibility bus, mocked logind, power
# profiles and screen saver) with the GTK 3 fixture program, so the groups run in parallel.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
add_executable(daxel-desktop-fixture "${CMAKE_CURRENT_LIST_DIR}/Fixture/DesktopFixture.cpp")
target_compile_options(daxel-desktop-fixture PRIVATE ${DAXEL_WARNINGS})
target_link_libraries(daxel-desktop-fixture PRIVATE PkgConfig::GTK3)

file(GLOB DAXEL_DESKTOP_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
if(DAXEL_DESKTOP_TEST_SOURCES)
  add_executable(DesktopTests ${DAXEL_DESKTOP_TEST_SOURCES})
  target_compile_options(DesktopTests PRIVATE ${DAXEL_WARNINGS})
  target_include_directories(DesktopTests PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
  pkg_check_modules(XCB_XTEST REQUIRED IMPORTED_TARGET xcb-xtest)
  target_link_libraries(DesktopTests PRIVATE DaxelCapture DaxelPlatform PkgConfig::XCB_XTEST GTest::gmock GTest::gtest_main)
  target_compile_definitions(DesktopTests PRIVATE DAXEL_DESKTOP_FIXTURE="$<TARGET_FILE:daxel-desktop-fixture>")
  add_dependencies(DesktopTests daxel-desktop-fixture)
  set(sanitizer_env "UBSAN_OPTIONS=print_stacktrace=1" "ASAN_OPTIONS=detect_leaks=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
  # The grid form tests read forms of real GTK programs (zenity, a python3-gi form) and save
  # screenshots of them.
  target_compile_definitions(DesktopTests PRIVATE DAXEL_GRID_FORM="${PROJECT_SOURCE_DIR}/Tests/Fixtures/gtk/grid-form.py"
    DAXEL_TEST_OUTPUT_DIR="${PROJECT_BINARY_DIR}/test-output" DAXEL_SCREENSHOT="$<TARGET_FILE:corvan-daxel-screenshot>")
  add_dependencies(DesktopTests corvan-daxel-screenshot)
  # Text insertion's live tests drive the inserter itself.
  target_link_libraries(DesktopTests PRIVATE DaxelInsertion)
  # One ctest entry per test suite of DesktopTests; each gets its own display and buses.
  foreach(suite IN LISTS DAXEL_DESKTOP_TEST_SUITES)
    add_test(NAME Desktop.${suite}
      COMMAND "${CMAKE_CURRENT_LIST_DIR}/with-desktop.sh" "$<TARGET_FILE:DesktopTests>" "--gtest_filter=${suite}.*")
    set_tests_properties(Desktop.${suite} PROPERTIES LABELS desktop TIMEOUT 300 ENVIRONMENT "${sanitizer_env}")
  endforeach()
  # The focused field's reading again under the window managers of Xfce and GNOME Flashback, whose
  # focus and placement differ from openbox's.
  foreach(manager IN ITEMS Xfwm4 Metacity)
    string(TOLOWER "${manager}" command)
    set(suites LinuxDesktopFieldFocus)
    # And text insertion under xfwm4, which keeps no stacking list of its clients, with every other
    # reading of the desktop there: capture, events, focus, forms, the clipboard, workspaces.
    if(manager STREQUAL "Xfwm4")
      list(APPEND suites LinuxDesktopInsertion LinuxDesktopInsertionFailures LinuxDesktopAppearance LinuxDesktopCapture
        LinuxDesktopClipboard LinuxDesktopEvents LinuxDesktopFieldFocusTracker LinuxDesktopGridForms
        LinuxDesktopIdentity LinuxDesktopMenuKey LinuxDesktopRoles LinuxWorkspace)
    endif()
    # And under metacity, which keeps windows on the screen and lets no program take the focus
    # by itself, what the application reads and does there: the frontmost program's activations,
    # text and focused field, insertion into it, zenity's forms, the Menu key over mousepad.
    if(manager STREQUAL "Metacity")
      list(APPEND suites LinuxDesktopEvents LinuxDesktopCapture LinuxDesktopFieldFocusTracker LinuxDesktopInsertion
        LinuxDesktopInsertionFailures LinuxDesktopGridForms LinuxDesktopMenuKey)
    endif()
    foreach(suite IN LISTS suites)
      add_test(NAME Desktop.${suite}Under${manager}
        COMMAND "${CMAKE_CURRENT_LIST_DIR}/with-desktop.sh" "$<TARGET_FILE:DesktopTests>" "--gtest_filter=${suite}.*")
      set_tests_properties(Desktop.${suite}Under${manager} PROPERTIES LABELS desktop TIMEOUT 300
        ENVIRONMENT "${sanitizer_env};DAXEL_DESKTOP_WINDOW_MANAGER=${command}")
      # The suite under each manager writes the same output folders: one at a time.
      set_tests_properties(Desktop.${suite}Under${manager} Desktop.${suite} PROPERTIES RESOURCE_LOCK desktop-suite-${suite})
    endforeach()
  endforeach()
  # One group on a display without a window manager: activation is carried out by us.
  add_test(NAME Desktop.LinuxDesktopWithoutWindowManager
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/with-desktop.sh" "$<TARGET_FILE:DesktopTests>"
      "--gtest_filter=LinuxDesktopWithoutWindowManager.*")
  set_tests_properties(Desktop.LinuxDesktopWithoutWindowManager PROPERTIES LABELS desktop TIMEOUT 300
    ENVIRONMENT "${sanitizer_env};DAXEL_DESKTOP_WINDOW_MANAGER=none")
endif()

# The desktop's clean-up: a mount left in the run's folder (as an installed document portal
# leaves one) is unmounted, the command's status passed on and no folder left behind.
add_test(NAME Desktop.CleanUpUnmountsWhatTheRunLeftMounted COMMAND "${CMAKE_CURRENT_LIST_DIR}/cleanup-test.sh")
set_tests_properties(Desktop.CleanUpUnmountsWhatTheRunLeftMounted PROPERTIES LABELS desktop TIMEOUT 120)

# The capture program reads a live desktop: the fixture program frontmost, assistive
# technologies switched on, real observations printed.
if(TARGET daxel-capture-replay)
  add_test(NAME Desktop.LiveCaptureProgram
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/with-desktop.sh" sh -c
      "gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null && (sleep 12 | \"$1\" org.example.Live 'Live form' >/dev/null &) && sleep 2 && \"$2\" --live 6"
      sh "$<TARGET_FILE:daxel-desktop-fixture>" "$<TARGET_FILE:daxel-capture-replay>")
  set_tests_properties(Desktop.LiveCaptureProgram PROPERTIES LABELS desktop TIMEOUT 120
    PASS_REGULAR_EXPRESSION "\"observation\".*Ada Lovelace")
endif()
