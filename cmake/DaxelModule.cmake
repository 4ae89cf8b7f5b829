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
  Sources/DaxelUI/MainWindow/Settings/SettingsSectionAdapter.cpp
  Sources/DaxelPipeline/Extraction/GroundingValidator.cpp
  Tests/DaxelUITests/FieldAssist/FieldAssistSettingsModelTests.cpp
  Tests/DaxelUIDesktopTests/ChatEndToEndTests.cpp
  Tests/DaxelUIDesktopTests/DashboardHoverTests.cpp
  Tests/DaxelUIDesktopTests/ExplorerScenarioTests.cpp
  Tests/DaxelUIDesktopTests/WikiScenarioTests.cpp
  TegloAudio/Sources/TegloAudio/ModelNames.cpp
  TegloAudio/Sources/TegloAudio/Shared/Download/ModelHub.cpp
  TegloAudio/Sources/TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManagerTranscription.cpp
  TegloAudio/Sources/TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModelsLoading.cpp
  TegloAudio/Sources/TegloAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessorMerge.cpp
  TegloAudio/Sources/TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.cpp
  TegloAudio/Sources/TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcKeywordSpotter.cpp)
# g++ 12 at -O3 (the Release configuration, `make bench`) takes the copy inside libstdc++'s
# operator+(const char*, std::string&&) for one that may overlap itself and warns (-Wrestrict;
# GCC's bug 105651, mended in GCC 13). Any unit that prefixes a literal to a temporary string hits
# it, so the warning is left out of that one configuration of that compiler.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND DAXEL_WARNINGS $<$<CONFIG:Release>:-Wno-restrict>)
endif()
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

# A target compiled in batches: each batch is a generated file that includes SIZE of the target's
# sources (0: all of them), the sources themselves are then only headers of the target. The batch
# files include their sources by paths relative to the batch's own folder, so two checkouts in
# different folders (worktrees, a fresh clone) write the same batches, and with CCACHE_BASEDIR the
# compiler cache serves one from the other. The batches are written once the target's folder has
# been read, so sources added and source properties set after the target was made are seen.
# Writes CONTENT to FILE unless the file already holds it: a file the build generates at
# configure time is written again only when it changed, so a new configure rebuilds nothing it
# need not.
function(daxel_write_if_changed file content)
  set(old "")
  if(EXISTS "${file}")
    file(READ "${file}" old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE "${file}" "${content}")
  endif()
endfunction()

function(daxel_compile_in_batches target size)
  set_property(TARGET ${target} PROPERTY DAXEL_BATCH_SIZE ${size})
  # A deferred call reads its arguments when it runs: the target's name is written into it now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_CURRENT_SOURCE_DIR}]] CALL daxel_write_batches [[${target}]])")
endfunction()

# A definition whose value names a path of this checkout or build ("NAME=\"/abs/...\"", a
# $<TARGET_FILE:...> among them) would make every unit of the target compile differently in another
# checkout. Such definitions move into one small unit of the target, Batches/<target>/BuildPaths.cpp,
# and every C++ unit of the target sees NAME as a call that returns the same text (a const char*).
function(daxel_relocate_paths target batch_dir)
  get_target_property(definitions ${target} COMPILE_DEFINITIONS)
  if(NOT definitions)
    return()
  endif()
  string(MAKE_C_IDENTIFIER "${target}" id)
  set(kept "")
  set(header "// Generated by the build: paths of ${target}, held by BuildPaths.cpp alone.\n#pragma once\n")
  set(unit "// Generated by the build: paths of ${target}.\n")
  set(moved 0)
  foreach(definition IN LISTS definitions)
    if(definition MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=\"(.*)\"$")
      set(name "${CMAKE_MATCH_1}")
      set(value "${CMAKE_MATCH_2}")
      string(FIND "${value}" "${PROJECT_SOURCE_DIR}" in_source)
      string(FIND "${value}" "${PROJECT_BINARY_DIR}" in_build)
      string(FIND "${value}" "$<TARGET_FILE" target_file)
      if(NOT in_source EQUAL -1 OR NOT in_build EQUAL -1 OR NOT target_file EQUAL -1)
        set(function "daxel_build_path_${id}_${name}")
        string(APPEND header "extern \"C\" const char* ${function}();\n#define ${name} (${function}())\n")
        string(APPEND unit "extern \"C\" const char* ${function}() { return \"${value}\"; }\n")
        math(EXPR moved "${moved} + 1")
        continue()
      endif()
    endif()
    list(APPEND kept "${definition}")
  endforeach()
  if(moved EQUAL 0)
    return()
  endif()
  set_property(TARGET ${target} PROPERTY COMPILE_DEFINITIONS "${kept}")
  set(header_file "${batch_dir}/BuildPaths.hpp")
  daxel_write_if_changed("${header_file}" "${header}")
  # Written at generation, where $<TARGET_FILE:...> has its value; only when the text changed.
  file(GENERATE OUTPUT "${batch_dir}/BuildPaths.cpp" CONTENT "${unit}" TARGET ${target})
  target_sources(${target} PRIVATE "${batch_dir}/BuildPaths.cpp")
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${header_file}>")
endfunction()

function(daxel_write_batches target)
  get_target_property(size ${target} DAXEL_BATCH_SIZE)
  get_target_property(target_dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  # Source properties hold for every target of a folder: a source another target of the folder
  # compiles too stays a source of its own.
  get_property(neighbours DIRECTORY "${target_dir}" PROPERTY BUILDSYSTEM_TARGETS)
  set(shared "")
  foreach(other IN LISTS neighbours)
    get_target_property(other_type ${other} TYPE)
    if(other STREQUAL target OR other_type MATCHES "^(INTERFACE_LIBRARY|UTILITY)$")
      continue()
    endif()
    get_target_property(other_dir ${other} SOURCE_DIR)
    get_target_property(other_sources ${other} SOURCES)
    foreach(src IN LISTS other_sources)
      if(NOT src MATCHES "^\\$<")
        cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY "${other_dir}" NORMALIZE OUTPUT_VARIABLE path)
        list(APPEND shared "${path}")
      endif()
    endforeach()
  endforeach()
  set(batchable "")
  foreach(src IN LISTS sources)
    if(src MATCHES "^\\$<" OR NOT src MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY "${target_dir}" NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE in_project)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE in_build)
    if(NOT in_project OR in_build)
      continue()
    endif()
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${path}")
    if(rel IN_LIST DAXEL_UNBATCHED_SOURCES OR path IN_LIST shared)
      continue()
    endif()
    # A source with flags of its own compiles with them, alone.
    set(own_flags "")
    foreach(property GENERATED HEADER_FILE_ONLY SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS
                     COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value "${path}" TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(own_flags ON)
      endif()
    endforeach()
    if(NOT own_flags)
      list(APPEND batchable "${path}")
    endif()
  endforeach()
  set(batch_dir "${CMAKE_CURRENT_BINARY_DIR}/Batches/${target}")
  daxel_relocate_paths(${target} "${batch_dir}")
  list(LENGTH batchable count)
  # The batch files an earlier configuration wrote: those this one does not write again (the
  # library cut into fewer batches, or none) are removed, so the folder holds what is compiled.
  file(GLOB earlier_batches "${batch_dir}/batch_*.cpp")
  if(count LESS 2)
    if(earlier_batches)
      file(REMOVE ${earlier_batches})
    endif()
    return()
  endif()
  if(size EQUAL 0)
    set(size ${count})
  endif()
  set(index 0)
  set(written 0)
  set(batches "")
  while(written LESS count)
    math(EXPR index "${index} + 1")
    set(content "// Generated by the build: sources of ${target} compiled together.\n")
    set(in_batch 0)
    while(written LESS count AND in_batch LESS size)
      list(GET batchable ${written} path)
      file(RELATIVE_PATH rel "${batch_dir}" "${path}")
      string(APPEND content "#include \"${rel}\"\n")
      math(EXPR written "${written} + 1")
      math(EXPR in_batch "${in_batch} + 1")
    endwhile()
    set(batch "${batch_dir}/batch_${index}.cpp")
    daxel_write_if_changed("${batch}" "${content}")
    list(APPEND batches "${batch}")
  endwhile()
  if(earlier_batches)
    list(REMOVE_ITEM earlier_batches ${batches})
  endif()
  if(earlier_batches)
    file(REMOVE ${earlier_batches})
  endif()
  set_source_files_properties(${batchable} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${batches})
endfunction()

# A test program finds Tests/Fixtures/ through one small unit of its own (DAXEL_FIXTURES_DIR): only
# that unit holds the checkout's absolute path, so every other unit compiles the same in any
# checkout and the compiler cache serves it from another folder.
function(daxel_use_fixtures target)
  set(unit "${PROJECT_SOURCE_DIR}/Tests/Support/FixturesDirectory.cpp")
  target_sources(${target} PRIVATE "${unit}")
  set_source_files_properties("${unit}" PROPERTIES
    COMPILE_DEFINITIONS "DAXEL_FIXTURES_PATH=\"${PROJECT_SOURCE_DIR}/Tests/Fixtures\";DAXEL_BUILD_FIXTURES_PATH=\"${CMAKE_BINARY_DIR}/fixtures\"")
  target_compile_options(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/Tests/Support/FixturesDirectory.hpp>")
endfunction()

# ROOT is the folder holding Sources/<Module>/ (the project root unless given, TegloAudio for the
# speech toolkit). A module with no sources yet is an interface library, so the modules above it
# can already name it.
function(daxel_module name)
  cmake_parse_arguments(M "" "ROOT" "DEPS;LIBS;TEST_LIBS;PROGRAM_SOURCES" ${ARGN})
  if(NOT M_ROOT)
    set(M_ROOT "${PROJECT_SOURCE_DIR}")
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    "${M_ROOT}/Sources/${name}/*.cpp")
  # PROGRAM_SOURCES (relative to the module's folder) are compiled into each program that links
  # the module, not into its library: definitions a shared library must find in the program.
  set(program_sources "")
  foreach(src IN LISTS M_PROGRAM_SOURCES)
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY "${M_ROOT}/Sources/${name}" NORMALIZE OUTPUT_VARIABLE path)
    list(REMOVE_ITEM srcs "${path}")
    list(APPEND program_sources "${path}")
  endforeach()
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "$<BUILD_INTERFACE:${M_ROOT}/Sources;${PROJECT_SOURCE_DIR}/Sources>"
      "$<INSTALL_INTERFACE:include>")
    target_link_libraries(${name} INTERFACE ${M_DEPS} ${M_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  if(DAXEL_LIBRARY_BATCH_SIZE GREATER 1)
    daxel_compile_in_batches(${name} ${DAXEL_LIBRARY_BATCH_SIZE})
  endif()
  # Installed (the toolkit's libraries), the headers stand under the prefix's include folder.
  target_include_directories(${name} PUBLIC "$<BUILD_INTERFACE:${M_ROOT}/Sources;${PROJECT_SOURCE_DIR}/Sources>"
    "$<INSTALL_INTERFACE:include>")
  target_compile_options(${name} PRIVATE ${DAXEL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${M_DEPS} ${M_LIBS})
  foreach(path IN LISTS program_sources)
    target_sources(${name} INTERFACE "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${path}>")
  endforeach()

  set(test_dir "${PROJECT_SOURCE_DIR}/Tests/${name}Tests")
  if(DAXEL_TESTS AND EXISTS "${test_dir}")
    file(GLOB_RECURSE tsrcs CONFIGURE_DEPENDS "${test_dir}/*.cpp")
    if(tsrcs)
      add_executable(${name}Tests ${tsrcs})
      if(NOT DAXEL_TEST_BATCH_SIZE EQUAL 1)
        daxel_compile_in_batches(${name}Tests ${DAXEL_TEST_BATCH_SIZE})
      endif()
      target_compile_options(${name}Tests PRIVATE ${DAXEL_WARNINGS})
      target_include_directories(${name}Tests PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
      target_link_libraries(${name}Tests PRIVATE ${name} ${M_TEST_LIBS} GTest::gmock GTest::gtest_main)
      daxel_use_fixtures(${name}Tests)
      daxel_gtest_tests(${name}Tests ${DAXEL_COMPUTING_TEST_PROPERTIES}
        ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1" "ASAN_OPTIONS=detect_leaks=1")
    endif()
  endif()
endfunction()

# A module of the speech toolkit: its sources live under TegloAudio/Sources/<Module>/.
function(teglo_module name)
  daxel_module(${name} ROOT "${PROJECT_SOURCE_DIR}/TegloAudio" ${ARGN})
endfunction()
