# The fuzz targets: one entry point each, built two ways from the same source.
#  - In the test build: a replay program per target that runs the committed corpus (seeds and
#    the reproducers of faults found) through the entry point, registered with ctest.
#  - With DAXEL_FUZZ (clang): libFuzzer programs, which `make fuzz` runs for a bounded time.

set(DAXEL_FUZZ_DIR "${PROJECT_SOURCE_DIR}/Fuzz")
# name, source, libraries (joined with "+")
set(DAXEL_FUZZ_TARGETS
  json JSONFuzz.cpp DaxelCore
  url URLFuzz.cpp DaxelCore
  stream-lines StreamLinesFuzz.cpp DaxelCore
  query-analysis QueryAnalysisFuzz.cpp DaxelRetrieval
  redact RedactFuzz.cpp DaxelCore
  mcp-server MCPServerFuzz.cpp DaxelMCP
  chat-markdown ChatMarkdownFuzz.cpp DaxelCore
  extraction ExtractionFuzz.cpp DaxelAI
  answers AnswersFuzz.cpp DaxelAI
  agent-tools AgentToolsFuzz.cpp DaxelAI+DaxelMCP
  anthropic-stream AnthropicStreamFuzz.cpp DaxelAI
  openai-stream OpenAIStreamFuzz.cpp DaxelAI
  captions CaptionsFuzz.cpp DaxelAI
  field-fill FieldFillFuzz.cpp DaxelAI
  data-folder DataFolderFuzz.cpp DaxelPipeline
  model-hub ModelHubFuzz.cpp TegloAudio
  ssml SSMLFuzz.cpp TegloAudio
  reading-dictionaries ReadingDictionariesFuzz.cpp TegloAudio
  synthesis-files SynthesisFilesFuzz.cpp TegloAudio
  audio-converter AudioConverterFuzz.cpp TegloAudio)
# The text normalisation library through its C interface.
list(APPEND DAXEL_FUZZ_TARGETS textnorm TextNormFuzz.cpp textnorm)
# The reader of the classify grammars' tagged text, inside the library.
list(APPEND DAXEL_FUZZ_TARGETS tagged-text TaggedTextFuzz.cpp textnorm)

function(daxel_fuzz_targets)
  list(LENGTH DAXEL_FUZZ_TARGETS count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR s "${i} + 1")
    math(EXPR l "${i} + 2")
    list(GET DAXEL_FUZZ_TARGETS ${i} name)
    list(GET DAXEL_FUZZ_TARGETS ${s} source)
    list(GET DAXEL_FUZZ_TARGETS ${l} libraries)
    string(REPLACE "+" ";" libraries "${libraries}")
    if(DAXEL_FUZZ)
      add_executable(fuzz-${name} "${DAXEL_FUZZ_DIR}/${source}")
      target_link_options(fuzz-${name} PRIVATE -fsanitize=fuzzer)
      set(target fuzz-${name})
    else()
      add_executable(replay-${name} "${DAXEL_FUZZ_DIR}/${source}" "${DAXEL_FUZZ_DIR}/ReplayDriver.cpp")
      add_test(NAME Fuzz.replay.${name} COMMAND replay-${name} "${DAXEL_FUZZ_DIR}/Corpus/${name}")
      set_tests_properties(Fuzz.replay.${name} PROPERTIES
        ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1")
      set(target replay-${name})
    endif()
    target_compile_options(${target} PRIVATE ${DAXEL_WARNINGS})
    target_include_directories(${target} PRIVATE "${DAXEL_FUZZ_DIR}" "${PROJECT_SOURCE_DIR}/Tests")
    target_link_libraries(${target} PRIVATE ${libraries})
    if(name STREQUAL "stream-lines")
      # Only the line splitter and the event parser of the model transport, not all of it.
      target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/Sources/DaxelAI/Transport/LineSplitter.cpp"
        "${PROJECT_SOURCE_DIR}/Sources/DaxelAI/Transport/ServerSentEventParser.cpp")
    endif()
    if(name STREQUAL "chat-markdown")
      # Only the reply markdown of the chat model, which needs nothing of the UI module but these.
      foreach(file ChatMarkdown InlineMarkdown AttributedText LinkDetector)
        target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/Sources/DaxelUI/Chat/Model/${file}.cpp")
      endforeach()
    endif()
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/Fuzz")
  endforeach()
endfunction()

daxel_fuzz_targets()
