# Tests against a real Secret Service. One run inside with-secret-service.sh (a private bus and
# keyring daemon), one on a bus address where nothing answers, to see the keychain error.
file(GLOB DAXEL_SECRET_SERVICE_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
add_executable(SecretServiceTests ${DAXEL_SECRET_SERVICE_TEST_SOURCES})
target_compile_options(SecretServiceTests PRIVATE ${DAXEL_WARNINGS})
target_include_directories(SecretServiceTests PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
target_link_libraries(SecretServiceTests PRIVATE DaxelAI DaxelPlatform GTest::gmock GTest::gtest_main)
# The settings model's key operations run against the real keyring too.
target_link_libraries(SecretServiceTests PRIVATE DaxelUI)
add_test(NAME SecretService.realKeyring
  COMMAND "${CMAKE_CURRENT_LIST_DIR}/with-secret-service.sh" "$<TARGET_FILE:SecretServiceTests>"
          "--gtest_filter=-NoSecretService.*")
add_test(NAME SecretService.noService
  COMMAND SecretServiceTests "--gtest_filter=NoSecretService.*")
set(sanitizer_env "UBSAN_OPTIONS=print_stacktrace=1" "ASAN_OPTIONS=detect_leaks=1")
set_tests_properties(SecretService.realKeyring PROPERTIES TIMEOUT 120 ENVIRONMENT "${sanitizer_env}")
set_tests_properties(SecretService.noService PROPERTIES TIMEOUT 120 ENVIRONMENT
  "${sanitizer_env};DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/daxel-no-bus")
