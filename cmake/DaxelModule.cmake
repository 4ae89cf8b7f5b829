# One static library per module, built from every source under Sources/<Module>/,
# and one GoogleTest executable per module from Tests/<Module>Tests/.

set(DAXEL_WARNINGS -Wall -Wextra -Wpedantic)
# The test programs share most of their headers, so they compile in batches: the records'
# coders and the test framework are then instantiated once a batch rather than once a file.
set(DAXEL_TEST_BATCH_SIZE 8 CACHE STRING "Test sources compiled together in one batch (0: all, 1: one by one)")
# The libraries compile in batches too: a module's sources share most of their headers.
set(DAXEL_LIBRARY_BATCH_SIZE 16 CACHE STRING "Library sources compiled together in one batch (0 or 1: one by one)")
# Sources that give an internal name the same spelling as a name of a neighbour in their batch (or
# of a header it includes) compile alone.
set(DAXEL_UNBATCHED_SOURCES
  Sources/DaxelCore/Redaction/RedactionAnchor.cpp
  Sources/DaxelPlatform/HotKeys/ScriptedHotKeySystem.cpp
  Sources/DaxelPlatform/Desktop/Linux/AtspiAccessibility.cpp
  Sources/DaxelStore/Search/FTSQuery.cpp
  Sources/DaxelAI/Services/Writing/WritingPrompt.cpp
  Sources/DaxelAI/Services/FieldFill/FieldFillPrompt.cpp
  Sources/DaxelAI/Agent/Tools/SearchMemoryTool.cpp
  Sources/DaxelAI/Agent/Tools/RecentActivityTool.cpp
  Sources/DaxelAI/Agent/Tools/TimelineTool.cpp
  Sources/DaxelCapture/Source/AXContextCaptureSource.cpp
  Sources/DaxelUI/MainWindow/Views/WindowMenuButtonAdapter.cpp
  Sources/DaxelPipeline/Extraction/GroundingValidator.cpp
  TegloAudio/Sources/TegloAudio/ModelNames.cpp
  TegloAudio/Sources/TegloAudio/Shared/Download/ModelHub.cpp
  TegloAudio/Sources/TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManagerTranscription.cpp
  TegloAudio/Sources/TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModelsLoading.cpp
  TegloAudio/Sources/TegloAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessorMerge.cpp
  TegloAudio/Sources/TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.cpp
  TegloAudio/Sources/TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcKeywordSpotter.cpp)
if(DAXEL_WERROR)
  list(APPEND DAXEL_WARNINGS -Werror)
endif()
if(DAXEL_FUZZ)
  # Every library is instrumented for coverage and checked; only the fuzz programs link libFuzzer.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(DAXEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # GCC's UBSan instrumentation makes -Wmaybe-uninitialized report false positives inside the
  # standard library (std::stop_source, std::jthread); the plain builds keep the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND DAXEL_WARNINGS -Wno-maybe-uninitialized)
  endif()
endif()

# ROOT is the folder holding Sources/<Module>/ (the project root unless given, TegloAudio for the
# speech toolkit). A module with no sources yet is an interface library, so the modules above it
# can already name it.
function(daxel_module name)
  cmake_parse_arguments(M "" "ROOT" "DEPS;LIBS;TEST_LIBS" ${ARGN})
  if(NOT M_ROOT)
    set(M_ROOT "${PROJECT_SOURCE_DIR}")
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    "${M_ROOT}/Sources/${name}/*.cpp")
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${M_ROOT}/Sources" "${PROJECT_SOURCE_DIR}/Sources")
    target_link_libraries(${name} INTERFACE ${M_DEPS} ${M_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  if(DAXEL_LIBRARY_BATCH_SIZE GREATER 1)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${DAXEL_LIBRARY_BATCH_SIZE})
    foreach(src IN LISTS srcs)
      file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${src}")
      if(rel IN_LIST DAXEL_UNBATCHED_SOURCES)
        set_source_files_properties("${src}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  target_include_directories(${name} PUBLIC "${M_ROOT}/Sources" "${PROJECT_SOURCE_DIR}/Sources")
  target_compile_options(${name} PRIVATE ${DAXEL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${M_DEPS} ${M_LIBS})

  set(test_dir "${PROJECT_SOURCE_DIR}/Tests/${name}Tests")
  if(DAXEL_TESTS AND EXISTS "${test_dir}")
    file(GLOB_RECURSE tsrcs CONFIGURE_DEPENDS "${test_dir}/*.cpp")
    if(tsrcs)
      add_executable(${name}Tests ${tsrcs})
      if(NOT DAXEL_TEST_BATCH_SIZE EQUAL 1)
        set_target_properties(${name}Tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${DAXEL_TEST_BATCH_SIZE})
      endif()
      target_compile_options(${name}Tests PRIVATE ${DAXEL_WARNINGS})
      target_include_directories(${name}Tests PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
      target_link_libraries(${name}Tests PRIVATE ${name} ${M_TEST_LIBS} GTest::gmock GTest::gtest_main)
      target_compile_definitions(${name}Tests PRIVATE
        DAXEL_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/Tests/Fixtures")
      gtest_discover_tests(${name}Tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${DAXEL_DISCOVERY_TIMEOUT}
        PROPERTIES ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1" ${DAXEL_COMPUTING_TEST_PROPERTIES})
    endif()
  endif()
endfunction()

# A module of the speech toolkit: its sources live under TegloAudio/Sources/<Module>/.
function(teglo_module name)
  daxel_module(${name} ROOT "${PROJECT_SOURCE_DIR}/TegloAudio" ${ARGN})
endfunction()
