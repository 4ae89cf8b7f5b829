# The shell's tests on a real display server: X grabs and XTest presses, the tray over D-Bus.
# Each suite runs on a display of its own, labelled desktop: on a bare Xvfb with a private session
# bus (on-display.sh), or on the full desktop of Tests/DesktopTests/with-desktop.sh, whose window
# manager (openbox) holds Alt+Space as every user of it has it.
file(GLOB DAXEL_UI_DESKTOP_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
add_executable(DaxelUIDesktopTests ${DAXEL_UI_DESKTOP_TEST_SOURCES})
daxel_compile_in_batches(DaxelUIDesktopTests ${DAXEL_TEST_BATCH_SIZE})
set_target_properties(DaxelUIDesktopTests PROPERTIES AUTOMOC ON)
target_compile_options(DaxelUIDesktopTests PRIVATE ${DAXEL_WARNINGS})
target_include_directories(DaxelUIDesktopTests PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
pkg_check_modules(XCB_TEST REQUIRED IMPORTED_TARGET xcb-xtest)
target_link_libraries(DaxelUIDesktopTests PRIVATE DaxelUI DaxelCapture PkgConfig::XCB_TEST Qt6::Test GTest::gmock GTest::gtest)
target_compile_definitions(DaxelUIDesktopTests PRIVATE DAXEL_TEST_OUTPUT_DIR="${PROJECT_BINARY_DIR}/test-output")
# The running-applications test and the Rader Ivadev popover tests start the desktop tests' GTK
# fixture program.
target_compile_definitions(DaxelUIDesktopTests PRIVATE DAXEL_DESKTOP_FIXTURE="$<TARGET_FILE:daxel-desktop-fixture>")
add_dependencies(DaxelUIDesktopTests daxel-desktop-fixture)
# Rader Ivadev's grid form tests start zenity and a python3-gi form.
target_compile_definitions(DaxelUIDesktopTests PRIVATE DAXEL_GRID_FORM="${PROJECT_SOURCE_DIR}/Tests/Fixtures/gtk/grid-form.py")
# The Privacy & Data scenario drives the application itself over the accessibility bus and reads
# its database.
target_link_libraries(DaxelUIDesktopTests PRIVATE PkgConfig::DESKTOP_LIBS PkgConfig::SQLITE3)
target_compile_definitions(DaxelUIDesktopTests PRIVATE DAXEL_APPLICATION="$<TARGET_FILE:corvan-daxel>")
add_dependencies(DaxelUIDesktopTests corvan-daxel)
# The Memory and Activity scenario starts it over the browsing preset.
target_compile_definitions(DaxelUIDesktopTests PRIVATE DAXEL_SEED_MEMORY="$<TARGET_FILE:corvan-daxel-seed-memory>")
add_dependencies(DaxelUIDesktopTests corvan-daxel-seed-memory)
set(DAXEL_UI_DESKTOP_SUITES X11HotKeys Tray NoTray X11HotKeysUnderOpenbox TourStacking TourStackingUnderOpenboxOnTwoMonitors
  MainWindowKeys MainWindowKeysUnderOpenbox WikiUnderOpenbox WikiScenarioUnderOpenbox WritingScenarioUnderOpenbox AboutYouScenarioUnderOpenbox GraphScenarioUnderOpenbox ExplorerUnderOpenbox ExplorerScenarioUnderOpenbox GraphCanvasUnderOpenbox PanelScreensOnX11 FieldAssistPanelsUnderOpenbox
  FieldAssistOverlayOnX11 FieldAssistPopoverUnderOpenbox FieldAssistOverFixtureUnderOpenbox FieldAssistShortcutUnderOpenbox FieldAssistOverGridFormsUnderOpenbox FieldAssistShortcutOverGridFormsUnderOpenbox FieldAssistSoundUnderOpenbox ShortcutRecorderOnX11 DesktopNotificationsOnBus DashboardHoverOnX11
  DashboardUnderOpenbox DashboardScenarioUnderOpenbox ReminderPillScenarioUnderOpenbox RunningAppsUnderOpenbox PrivacyScenarioUnderOpenbox PanelWindowOnX11 PanelWindowUnderOpenbox
  PanelWindowUnderOpenboxOnTwoMonitors ChatComposerKeysUnderOpenbox ChatAccessUnderOpenbox ChatWithOrcaUnderOpenbox PanelWithOrcaUnderOpenbox PanelMenusScenarioUnderOpenbox ChatWindowUnderOpenbox SoakScenarioUnderOpenbox
  MemoryFillsScenarioUnderOpenbox AppearanceScenarioUnderOpenbox MenuBarScenarioUnderOpenbox)
foreach(suite IN LISTS DAXEL_UI_DESKTOP_SUITES)
  if(suite MATCHES "Openbox")
    set(runner "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh")
  else()
    set(runner "${CMAKE_CURRENT_LIST_DIR}/on-display.sh")
  endif()
  add_test(NAME DaxelUIDesktop.${suite}
    COMMAND "${runner}" "$<TARGET_FILE:DaxelUIDesktopTests>" "--gtest_filter=${suite}.*")
  # Suites "…OnTwoMonitors" get a display of two RandR monitors side by side.
  set(monitors 1)
  if(suite MATCHES "TwoMonitors")
    set(monitors 2)
  endif()
  set_tests_properties(DaxelUIDesktop.${suite} PROPERTIES LABELS desktop TIMEOUT 300
    ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/Tests/DesktopTests/lsan.supp;DAXEL_DESKTOP_MONITORS=${monitors}")
endforeach()
# The tray's run once ended, beside a whole test run starting at once, with about 650 bytes held
# that LeakSanitizer's fast unwinder traced no further than QtCore, and it has not come back in
# hundreds of runs on a loaded machine since: its allocations are unwound in full, so that the
# next such report names the callers (the run takes a second or two longer).
set_tests_properties(DaxelUIDesktop.Tray PROPERTIES ENVIRONMENT
  "UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/Tests/DesktopTests/lsan.supp:fast_unwind_on_malloc=0;DAXEL_DESKTOP_MONITORS=1")
# Under the window managers of Xfce and GNOME Flashback: the panel's keyboard, and suites written
# for openbox that hold under them unchanged (the chat's Tab order, its window, the main window's
# keys, Rader Ivadev's popover and its shortcut over the grid forms), run again as
# "…Under<Manager>". The hot-key suites stay openbox's: they assert openbox's own Alt+Space grab.
foreach(manager IN ITEMS Xfwm4 Metacity)
  string(TOLOWER "${manager}" command)
  set(filters "PanelWindowUnder${manager}")
  foreach(suite IN ITEMS ChatAccess ChatWindow MainWindowKeys FieldAssistPopover FieldAssistShortcutOverGridForms MenuBarScenario)
    list(APPEND filters "${suite}UnderOpenbox")
  endforeach()
  # Under xfwm4 also the panel's place, hover, clicks and drops, on one monitor and on two, the
  # welcome tour under the panel on the second monitor, the application's windows following the
  # desktop's appearance, and Rader Ivadev's button beside other windows and over GTK forms.
  if(manager STREQUAL "Xfwm4")
    list(APPEND filters PanelWindowUnderOpenboxOnTwoMonitors TourStackingUnderOpenboxOnTwoMonitors AppearanceScenarioUnderOpenbox
      FieldAssistPanelsUnderOpenbox FieldAssistOverFixtureUnderOpenbox FieldAssistOverGridFormsUnderOpenbox)
  endif()
  # Under metacity also what its user meets where it places, stacks and focuses windows: the tour
  # and the panel above it, the panel on one monitor and on two, Rader Ivadev's button beside the
  # fixture and over GTK forms, the sections and scenarios driven by clicks and keys, the chat's
  # composer and Orca hearing its answers, the desktop's appearance followed.
  if(manager STREQUAL "Metacity")
    list(APPEND filters TourStackingUnderOpenboxOnTwoMonitors PanelWindowUnderOpenboxOnTwoMonitors
      FieldAssistPanelsUnderOpenbox FieldAssistShortcutUnderOpenbox FieldAssistOverFixtureUnderOpenbox
      FieldAssistOverGridFormsUnderOpenbox RunningAppsUnderOpenbox WikiUnderOpenbox WikiScenarioUnderOpenbox
      WritingScenarioUnderOpenbox AboutYouScenarioUnderOpenbox ExplorerUnderOpenbox ExplorerScenarioUnderOpenbox
      DashboardUnderOpenbox DashboardScenarioUnderOpenbox ReminderPillScenarioUnderOpenbox PrivacyScenarioUnderOpenbox
      ChatComposerKeysUnderOpenbox ChatWithOrcaUnderOpenbox AppearanceScenarioUnderOpenbox)
  endif()
  foreach(filter IN LISTS filters)
    string(REPLACE "UnderOpenbox" "Under${manager}" name "${filter}")
    set(tests "${filter}.*")
    if(name MATCHES "^PanelWindowUnder(Xfwm4|Metacity)$")
      string(APPEND tests ":PanelWindowUnderOpenbox.*")
    endif()
    set(monitors 1)
    if(name MATCHES "TwoMonitors")
      set(monitors 2)
    endif()
    add_test(NAME DaxelUIDesktop.${name}
      COMMAND "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh" "$<TARGET_FILE:DaxelUIDesktopTests>"
        "--gtest_filter=${tests}")
    set_tests_properties(DaxelUIDesktop.${name} PROPERTIES LABELS desktop TIMEOUT 300
      ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/Tests/DesktopTests/lsan.supp;DAXEL_DESKTOP_MONITORS=${monitors};DAXEL_DESKTOP_WINDOW_MANAGER=${command}")
    # A suite and its runs under the other managers write the same output folders: one at a time.
    string(REPLACE "Under${manager}" "" base "${name}")
    string(REPLACE "Under${manager}" "UnderOpenbox" openbox "${name}")
    set_tests_properties(DaxelUIDesktop.${name} PROPERTIES RESOURCE_LOCK "desktop-suite-${base}")
    if(TEST DaxelUIDesktop.${openbox})
      set_tests_properties(DaxelUIDesktop.${openbox} PROPERTIES RESOURCE_LOCK "desktop-suite-${base}")
    endif()
  endforeach()
  # As under openbox (below), the shortcut over the grid forms runs alone.
  set_tests_properties(DaxelUIDesktop.FieldAssistShortcutOverGridFormsUnder${manager} PROPERTIES RUN_SERIAL TRUE)
endforeach()
# The tray icon in the notification area of a real Xfce panel under xfwm4, read off the screen.
add_test(NAME DaxelUIDesktop.TrayOnXfcePanelUnderXfwm4
  COMMAND "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh" "$<TARGET_FILE:DaxelUIDesktopTests>"
    "--gtest_filter=TrayOnXfcePanel.*")
set_tests_properties(DaxelUIDesktop.TrayOnXfcePanelUnderXfwm4 PROPERTIES LABELS desktop TIMEOUT 300 PROCESSORS ${DAXEL_APPLICATION_TEST_PROCESSORS}
  ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/Tests/DesktopTests/lsan.supp;DAXEL_DESKTOP_MONITORS=1;DAXEL_DESKTOP_WINDOW_MANAGER=xfwm4;DAXEL_DESKTOP_PANEL=xfce4-panel")
# The same under metacity, GNOME Flashback's own window manager, with Xfce's panel as its tray's
# host; one at a time with the run under xfwm4, whose output folders it shares.
add_test(NAME DaxelUIDesktop.TrayOnXfcePanelUnderMetacity
  COMMAND "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh" "$<TARGET_FILE:DaxelUIDesktopTests>"
    "--gtest_filter=TrayOnXfcePanel.*")
set_tests_properties(DaxelUIDesktop.TrayOnXfcePanelUnderMetacity PROPERTIES LABELS desktop TIMEOUT 300 PROCESSORS ${DAXEL_APPLICATION_TEST_PROCESSORS}
  ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/Tests/DesktopTests/lsan.supp;DAXEL_DESKTOP_MONITORS=1;DAXEL_DESKTOP_WINDOW_MANAGER=metacity;DAXEL_DESKTOP_PANEL=xfce4-panel")
set_tests_properties(DaxelUIDesktop.TrayOnXfcePanelUnderXfwm4 DaxelUIDesktop.TrayOnXfcePanelUnderMetacity
  PROPERTIES RESOURCE_LOCK desktop-suite-TrayOnXfcePanel)
# Orca runs once for each user (a second one started beside it ends at once): the panel read by
# Orca takes its turn with the chat's runs under Orca.
set_tests_properties(DaxelUIDesktop.PanelWithOrcaUnderOpenbox PROPERTIES RESOURCE_LOCK "desktop-suite-ChatWithOrca")
# The open panel over other windows with xfwm4's compositor on, read off the screen.
add_test(NAME DaxelUIDesktop.PanelWindowUnderXfwm4Compositing
  COMMAND "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh" "$<TARGET_FILE:DaxelUIDesktopTests>"
    "--gtest_filter=PanelWindowUnderXfwm4Compositing.*")
set_tests_properties(DaxelUIDesktop.PanelWindowUnderXfwm4Compositing PROPERTIES LABELS desktop TIMEOUT 300
  ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/Tests/DesktopTests/lsan.supp;DAXEL_DESKTOP_MONITORS=1;DAXEL_DESKTOP_WINDOW_MANAGER=xfwm4;DAXEL_DESKTOP_COMPOSITOR=on")
# The Graph scenario waits for 1,500 entities to settle, which takes minutes in a sanitized build.
set_tests_properties(DaxelUIDesktop.GraphScenarioUnderOpenbox PROPERTIES TIMEOUT 900)
# The soak scenario goes on for DAXEL_SOAK_SECONDS (a minute in make test) after a sanitized start.
set_tests_properties(DaxelUIDesktop.SoakScenarioUnderOpenbox PROPERTIES TIMEOUT 600)
# The memory scenario waits for a capture and its extraction.
set_tests_properties(DaxelUIDesktop.MemoryFillsScenarioUnderOpenbox PROPERTIES TIMEOUT 600)
# The graph canvas is read back through AT-SPI, which Qt serves only with its bridge on.
set_tests_properties(DaxelUIDesktop.GraphCanvasUnderOpenbox PROPERTIES ENVIRONMENT
  "UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/Tests/DesktopTests/lsan.supp;DAXEL_DESKTOP_MONITORS=1;QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1")
# The Settings scenario drives the application against the loopback model servers, its setup
# seeded as a user leaves it; keys go to a Secret Service of its own (with-secret-service.sh)
# or, in its second part, to a session bus that has none.
target_compile_definitions(DaxelUIDesktopTests PRIVATE DAXEL_FAKE_MODELS="$<TARGET_FILE:corvan-daxel-fake-models>"
  DAXEL_SEED_SETTINGS="$<TARGET_FILE:corvan-daxel-seed-settings>")
add_dependencies(DaxelUIDesktopTests corvan-daxel-fake-models corvan-daxel-seed-settings)
add_test(NAME DaxelUIDesktop.SettingsScenarioUnderOpenboxWithSecretService
  COMMAND "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh"
    "${PROJECT_SOURCE_DIR}/Tests/SecretServiceTests/with-secret-service.sh"
    "$<TARGET_FILE:DaxelUIDesktopTests>" "--gtest_filter=SettingsScenarioWithSecretService.*")
add_test(NAME DaxelUIDesktop.SettingsScenarioUnderOpenboxWithoutSecretService
  COMMAND "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh"
    "$<TARGET_FILE:DaxelUIDesktopTests>" "--gtest_filter=SettingsScenarioWithoutSecretService.*")
# The Rader Ivadev scenario fills the fixture's entry through the application against the model
# server, over a memory seeded with the user's address.
add_test(NAME DaxelUIDesktop.FieldAssistScenarioUnderOpenboxWithSecretService
  COMMAND "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh"
    "${PROJECT_SOURCE_DIR}/Tests/SecretServiceTests/with-secret-service.sh"
    "$<TARGET_FILE:DaxelUIDesktopTests>" "--gtest_filter=FieldAssistScenarioWithSecretService.*")
set_tests_properties(DaxelUIDesktop.SettingsScenarioUnderOpenboxWithSecretService
  DaxelUIDesktop.SettingsScenarioUnderOpenboxWithoutSecretService
  DaxelUIDesktop.FieldAssistScenarioUnderOpenboxWithSecretService PROPERTIES LABELS desktop TIMEOUT 300
  ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/Tests/DesktopTests/lsan.supp;DAXEL_DESKTOP_MONITORS=1")
# And again under metacity, which keeps a program from taking the keyboard by itself while
# another application's window is active.
add_test(NAME DaxelUIDesktop.FieldAssistScenarioUnderMetacityWithSecretService
  COMMAND "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh"
    "${PROJECT_SOURCE_DIR}/Tests/SecretServiceTests/with-secret-service.sh"
    "$<TARGET_FILE:DaxelUIDesktopTests>" "--gtest_filter=FieldAssistScenarioWithSecretService.*")
set_tests_properties(DaxelUIDesktop.FieldAssistScenarioUnderMetacityWithSecretService PROPERTIES LABELS desktop TIMEOUT 300
  PROCESSORS ${DAXEL_APPLICATION_TEST_PROCESSORS} RUN_SERIAL TRUE
  ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/Tests/DesktopTests/lsan.supp;DAXEL_DESKTOP_MONITORS=1;DAXEL_DESKTOP_WINDOW_MANAGER=metacity")
# The scenario under both managers seeds and reads the same folders: one at a time.
set_tests_properties(DaxelUIDesktop.FieldAssistScenarioUnderOpenboxWithSecretService
  DaxelUIDesktop.FieldAssistScenarioUnderMetacityWithSecretService PROPERTIES RESOURCE_LOCK desktop-suite-FieldAssistScenario)
# The Settings scenario under metacity too, with and without a Secret Service, one at a time with
# its run under openbox.
foreach(secrets IN ITEMS WithSecretService WithoutSecretService)
  set(wrapper)
  if(secrets STREQUAL "WithSecretService")
    set(wrapper "${PROJECT_SOURCE_DIR}/Tests/SecretServiceTests/with-secret-service.sh")
  endif()
  add_test(NAME DaxelUIDesktop.SettingsScenarioUnderMetacity${secrets}
    COMMAND "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh" ${wrapper}
      "$<TARGET_FILE:DaxelUIDesktopTests>" "--gtest_filter=SettingsScenario${secrets}.*")
  set_tests_properties(DaxelUIDesktop.SettingsScenarioUnderMetacity${secrets} PROPERTIES LABELS desktop TIMEOUT 300
    ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/Tests/DesktopTests/lsan.supp;DAXEL_DESKTOP_MONITORS=1;DAXEL_DESKTOP_WINDOW_MANAGER=metacity")
  set_tests_properties(DaxelUIDesktop.SettingsScenarioUnderOpenbox${secrets} DaxelUIDesktop.SettingsScenarioUnderMetacity${secrets}
    PROPERTIES RESOURCE_LOCK desktop-suite-SettingsScenario${secrets})
endforeach()
# The chat end to end: the application over the loopback chat model, seeded with one capture, asked
# through its chat window by real keys; a keyring of its own answers that the local provider has
# no key.
target_compile_definitions(DaxelUIDesktopTests PRIVATE DAXEL_FAKE_CHAT_MODEL="$<TARGET_FILE:corvan-daxel-fake-chat-model>"
  DAXEL_SEED_CHAT="$<TARGET_FILE:corvan-daxel-seed-chat>" DAXEL_SCREENSHOT="$<TARGET_FILE:corvan-daxel-screenshot>")
add_dependencies(DaxelUIDesktopTests corvan-daxel-fake-chat-model corvan-daxel-seed-chat corvan-daxel-screenshot)
add_test(NAME Desktop.ChatEndToEnd
  COMMAND "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh"
    "${PROJECT_SOURCE_DIR}/Tests/SecretServiceTests/with-secret-service.sh"
    "$<TARGET_FILE:DaxelUIDesktopTests>" "--gtest_filter=ChatEndToEnd.*")
# The chat without a model (its matches listed and opened) and with the user's own server (its
# models in the menu), over the same seed.
add_test(NAME Desktop.ChatFallbackScenario
  COMMAND "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh"
    "${PROJECT_SOURCE_DIR}/Tests/SecretServiceTests/with-secret-service.sh"
    "$<TARGET_FILE:DaxelUIDesktopTests>" "--gtest_filter=ChatFallbackScenario.*")
# The chat end to end again under xfwm4 and metacity: the application's windows, the panel's
# keyboard and the chat window by real keys where those managers place and focus them.
foreach(manager IN ITEMS Xfwm4 Metacity)
  string(TOLOWER "${manager}" command)
  add_test(NAME Desktop.ChatEndToEndUnder${manager}
    COMMAND "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh"
      "${PROJECT_SOURCE_DIR}/Tests/SecretServiceTests/with-secret-service.sh"
      "$<TARGET_FILE:DaxelUIDesktopTests>" "--gtest_filter=ChatEndToEnd.*")
  set_tests_properties(Desktop.ChatEndToEndUnder${manager} PROPERTIES LABELS desktop TIMEOUT 300 PROCESSORS ${DAXEL_APPLICATION_TEST_PROCESSORS}
    ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/Tests/DesktopTests/lsan.supp;DAXEL_DESKTOP_MONITORS=1;DAXEL_DESKTOP_WINDOW_MANAGER=${command}")
  set_tests_properties(Desktop.ChatEndToEndUnder${manager} PROPERTIES RESOURCE_LOCK desktop-suite-ChatEndToEnd)
endforeach()
# The chat without a model under metacity too, one at a time with its run under openbox.
add_test(NAME Desktop.ChatFallbackScenarioUnderMetacity
  COMMAND "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh"
    "${PROJECT_SOURCE_DIR}/Tests/SecretServiceTests/with-secret-service.sh"
    "$<TARGET_FILE:DaxelUIDesktopTests>" "--gtest_filter=ChatFallbackScenario.*")
set_tests_properties(Desktop.ChatFallbackScenarioUnderMetacity PROPERTIES LABELS desktop TIMEOUT 300
  ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/Tests/DesktopTests/lsan.supp;DAXEL_DESKTOP_MONITORS=1;DAXEL_DESKTOP_WINDOW_MANAGER=metacity")
set_tests_properties(Desktop.ChatFallbackScenario Desktop.ChatFallbackScenarioUnderMetacity PROPERTIES RESOURCE_LOCK desktop-suite-ChatFallbackScenario)
# The chat end to end under each manager seeds and reads the same folders: one at a time.
set_tests_properties(Desktop.ChatEndToEnd PROPERTIES RESOURCE_LOCK desktop-suite-ChatEndToEnd)
set_tests_properties(Desktop.ChatEndToEnd Desktop.ChatFallbackScenario PROPERTIES LABELS desktop TIMEOUT 300
  ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/Tests/DesktopTests/lsan.supp;DAXEL_DESKTOP_MONITORS=1")
add_test(NAME DaxelUI.DesktopEntry COMMAND "${CMAKE_CURRENT_LIST_DIR}/desktop-entry-test.sh")
# The desktop's tray for the tray tests: a watcher on the session bus that reads the item back.
add_executable(fake-sni-watcher "${PROJECT_SOURCE_DIR}/Tests/Fixtures/tray/FakeStatusNotifierWatcher.cpp")
set_target_properties(fake-sni-watcher PROPERTIES AUTOMOC ON)
target_compile_options(fake-sni-watcher PRIVATE ${DAXEL_WARNINGS})
target_link_libraries(fake-sni-watcher PRIVATE Qt6::DBus)
add_dependencies(DaxelUIDesktopTests fake-sni-watcher)
target_compile_definitions(DaxelUIDesktopTests PRIVATE DAXEL_FAKE_SNI_WATCHER="$<TARGET_FILE:fake-sni-watcher>")
# A drag source of another process over XDND, for the panel's drop tests.
add_executable(xdnd-source "${PROJECT_SOURCE_DIR}/Tests/Fixtures/xdnd/XdndSource.cpp")
target_compile_options(xdnd-source PRIVATE ${DAXEL_WARNINGS})
target_link_libraries(xdnd-source PRIVATE PkgConfig::XCB)
add_dependencies(DaxelUIDesktopTests xdnd-source)
target_compile_definitions(DaxelUIDesktopTests PRIVATE DAXEL_XDND_SOURCE="$<TARGET_FILE:xdnd-source>")
# The scenarios that start the whole application compute rather than wait: a sanitized
# corvan-daxel spends seconds of processor time loading its QML, beside the desktop, the fixture
# and the loopback servers. Each takes the slots of a computing test (DaxelTestRun.cmake), so that
# a test run that starts every desktop test at once does not starve them into missing their
# deadlines.
set_tests_properties(
  DaxelUIDesktop.WikiScenarioUnderOpenbox DaxelUIDesktop.WritingScenarioUnderOpenbox
  DaxelUIDesktop.AboutYouScenarioUnderOpenbox DaxelUIDesktop.GraphScenarioUnderOpenbox
  DaxelUIDesktop.ExplorerScenarioUnderOpenbox DaxelUIDesktop.DashboardScenarioUnderOpenbox
  DaxelUIDesktop.PrivacyScenarioUnderOpenbox DaxelUIDesktop.SettingsScenarioUnderOpenboxWithSecretService
  DaxelUIDesktop.SettingsScenarioUnderOpenboxWithoutSecretService
  DaxelUIDesktop.FieldAssistScenarioUnderOpenboxWithSecretService Desktop.ChatEndToEnd Desktop.ChatFallbackScenario
  DaxelUIDesktop.ReminderPillScenarioUnderOpenbox DaxelUIDesktop.MemoryFillsScenarioUnderOpenbox
  DaxelUIDesktop.AppearanceScenarioUnderOpenbox DaxelUIDesktop.AppearanceScenarioUnderXfwm4 PROPERTIES PROCESSORS ${DAXEL_APPLICATION_TEST_PROCESSORS})
set_tests_properties(
  DaxelUIDesktop.WikiScenarioUnderMetacity DaxelUIDesktop.WritingScenarioUnderMetacity
  DaxelUIDesktop.AboutYouScenarioUnderMetacity DaxelUIDesktop.ExplorerScenarioUnderMetacity
  DaxelUIDesktop.DashboardScenarioUnderMetacity DaxelUIDesktop.PrivacyScenarioUnderMetacity
  DaxelUIDesktop.SettingsScenarioUnderMetacityWithSecretService DaxelUIDesktop.SettingsScenarioUnderMetacityWithoutSecretService
  Desktop.ChatFallbackScenarioUnderMetacity DaxelUIDesktop.ReminderPillScenarioUnderMetacity
  DaxelUIDesktop.AppearanceScenarioUnderMetacity PROPERTIES PROCESSORS ${DAXEL_APPLICATION_TEST_PROCESSORS})
# The Rader Ivadev scenario runs alone: every accessibility request of the application waits
# 0.4 s at most, and beside a full test run the fixture's answers come later than that, so a
# reading of the focused field finds none, which ends the fill as the field's blur would.
set_tests_properties(DaxelUIDesktop.FieldAssistScenarioUnderOpenboxWithSecretService PROPERTIES RUN_SERIAL TRUE)
# So does the working sound's cadence, heard through the sound server: beside every desktop test
# starting at once, one play came late by more than the test allows.
set_tests_properties(DaxelUIDesktop.FieldAssistSoundUnderOpenbox PROPERTIES RUN_SERIAL TRUE)
# And the button's fixture tests: beside every desktop test starting at once, a fill released as
# cancelled once stayed working past the test's 10 s wait (about one run in ten under that load).
set_tests_properties(DaxelUIDesktop.FieldAssistOverFixtureUnderOpenbox DaxelUIDesktop.FieldAssistOverGridFormsUnderOpenbox
  DaxelUIDesktop.FieldAssistShortcutOverGridFormsUnderOpenbox DaxelUIDesktop.FieldAssistOverFixtureUnderXfwm4
  DaxelUIDesktop.FieldAssistOverGridFormsUnderXfwm4 DaxelUIDesktop.FieldAssistOverFixtureUnderMetacity
  DaxelUIDesktop.FieldAssistOverGridFormsUnderMetacity PROPERTIES RUN_SERIAL TRUE)
# The accessible-texts scenario loads a Qt plugin of its own into the application, which tells it
# the texts its windows show, read from their items (Tests/Fixtures/view-texts).
add_library(daxelviewtexts MODULE "${PROJECT_SOURCE_DIR}/Tests/Fixtures/view-texts/ViewTextsPlugin.cpp")
set_target_properties(daxelviewtexts PROPERTIES AUTOMOC ON
  LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/test-plugins/generic")
target_compile_options(daxelviewtexts PRIVATE ${DAXEL_WARNINGS})
target_link_libraries(daxelviewtexts PRIVATE Qt6::Quick Qt6::Widgets)
add_dependencies(DaxelUIDesktopTests daxelviewtexts)
target_compile_definitions(DaxelUIDesktopTests PRIVATE DAXEL_TEST_PLUGINS="${PROJECT_BINARY_DIR}/test-plugins")
# It reads every section, pane and window of the application twice over, on a sanitized start,
# the review before a request leaves too, for which the provider's key is kept in a Secret Service
# of its own.
add_test(NAME DaxelUIDesktop.AccessibleTextsScenarioUnderOpenbox
  COMMAND "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh"
    "${PROJECT_SOURCE_DIR}/Tests/SecretServiceTests/with-secret-service.sh"
    "$<TARGET_FILE:DaxelUIDesktopTests>" "--gtest_filter=AccessibleTextsScenarioUnderOpenbox.*")
set_tests_properties(DaxelUIDesktop.AccessibleTextsScenarioUnderOpenbox PROPERTIES LABELS desktop TIMEOUT 900 PROCESSORS ${DAXEL_APPLICATION_TEST_PROCESSORS}
  ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/Tests/DesktopTests/lsan.supp;DAXEL_DESKTOP_MONITORS=1")
# daxel_desktop_test_under(MANAGER TEST COMMAND...): the desktop test TEST again, by COMMAND (its
# own), under the window manager MANAGER (Xfwm4 or Metacity), named "…Under<Manager>…" in place of
# "…UnderOpenbox…" (or after TEST's name), with TEST's labels, limits and environment. The two
# write the same output folders, so they hold one lock.
function(daxel_desktop_test_under manager test)
  if(test MATCHES "UnderOpenbox")
    string(REPLACE "UnderOpenbox" "Under${manager}" name "${test}")
  else()
    set(name "${test}Under${manager}")
  endif()
  add_test(NAME ${name} COMMAND ${ARGN})
  string(TOLOWER "${manager}" command)
  get_test_property(${test} ENVIRONMENT environment)
  list(APPEND environment "DAXEL_DESKTOP_WINDOW_MANAGER=${command}")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  foreach(property LABELS TIMEOUT PROCESSORS RUN_SERIAL PASS_REGULAR_EXPRESSION)
    get_test_property(${test} ${property} value)
    if(NOT value STREQUAL "NOTFOUND")
      set_tests_properties(${name} PROPERTIES ${property} "${value}")
    endif()
  endforeach()
  get_test_property(${test} RESOURCE_LOCK lock)
  if(lock STREQUAL "NOTFOUND")
    string(REPLACE "Under${manager}" "" lock "${name}")
    string(REGEX REPLACE "^[^.]*\\." "desktop-suite-" lock "${lock}")
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK "${lock}")
  endif()
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${lock}")
endfunction()
# Under xfwm4 the other sections and windows a user of Xfce opens: the views of the main window,
# the application started over its presets, the chat's keys and its reading by Orca, Rader
# Ivadev's shortcut and sound, and the settings with and without a keyring. The graph's settling
# and the soak stay openbox's: minutes of the application's own work that no window manager
# takes part in.
foreach(suite Wiki Explorer Dashboard RunningApps ChatComposerKeys FieldAssistShortcut GraphCanvas ChatWithOrca
    FieldAssistSound WikiScenario WritingScenario AboutYouScenario ExplorerScenario DashboardScenario
    PrivacyScenario ReminderPillScenario MemoryFillsScenario)
  daxel_desktop_test_under(Xfwm4 DaxelUIDesktop.${suite}UnderOpenbox
    "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh" "$<TARGET_FILE:DaxelUIDesktopTests>"
    "--gtest_filter=${suite}UnderOpenbox.*")
endforeach()
foreach(test SettingsScenarioUnderOpenboxWithSecretService FieldAssistScenarioUnderOpenboxWithSecretService)
  string(REPLACE "UnderOpenbox" "" suite "${test}")
  daxel_desktop_test_under(Xfwm4 DaxelUIDesktop.${test} "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh"
    "${PROJECT_SOURCE_DIR}/Tests/SecretServiceTests/with-secret-service.sh" "$<TARGET_FILE:DaxelUIDesktopTests>"
    "--gtest_filter=${suite}.*")
endforeach()
daxel_desktop_test_under(Xfwm4 DaxelUIDesktop.SettingsScenarioUnderOpenboxWithoutSecretService
  "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh" "$<TARGET_FILE:DaxelUIDesktopTests>"
  "--gtest_filter=SettingsScenarioWithoutSecretService.*")
daxel_desktop_test_under(Xfwm4 Desktop.ChatFallbackScenario "${PROJECT_SOURCE_DIR}/Tests/DesktopTests/with-desktop.sh"
  "${PROJECT_SOURCE_DIR}/Tests/SecretServiceTests/with-secret-service.sh" "$<TARGET_FILE:DaxelUIDesktopTests>"
  "--gtest_filter=ChatFallbackScenario.*")
