# The main window's views on Qt's offscreen platform with the software renderer: a program of its
# own, because its tests share one application object for the whole run (Qt Quick's animation
# timer does not survive one application object being replaced by another).
file(GLOB DAXEL_MAIN_WINDOW_VIEW_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
add_executable(MainWindowViewTests ${DAXEL_MAIN_WINDOW_VIEW_TEST_SOURCES})
daxel_compile_in_batches(MainWindowViewTests ${DAXEL_TEST_BATCH_SIZE})
target_compile_options(MainWindowViewTests PRIVATE ${DAXEL_WARNINGS})
target_include_directories(MainWindowViewTests PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
target_link_libraries(MainWindowViewTests PRIVATE DaxelUI Qt6::Test Qt6::QuickTest GTest::gmock GTest::gtest_main)
target_compile_definitions(MainWindowViewTests PRIVATE DAXEL_TEST_OUTPUT_DIR="${PROJECT_BINARY_DIR}/test-output")
daxel_gtest_tests(MainWindowViewTests ${DAXEL_COMPUTING_TEST_PROPERTIES} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
  "QT_QUICK_BACKEND=software" "UBSAN_OPTIONS=print_stacktrace=1" "ASAN_OPTIONS=detect_leaks=1")

# The window over a fixture store, for a person to look at (offscreen it runs briefly and writes
# a picture).
add_executable(main-window-demo "${PROJECT_SOURCE_DIR}/Tests/Fixtures/main-window-demo/MainWindowDemo.cpp")
target_compile_options(main-window-demo PRIVATE ${DAXEL_WARNINGS})
target_include_directories(main-window-demo PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
target_link_libraries(main-window-demo PRIVATE DaxelUI)
