# name                      modules it links
daxel_benchmark(RedactionBenchmark DaxelCore)
daxel_benchmark(HashingBenchmark DaxelCore)
daxel_benchmark(GroundingBenchmark DaxelCore)
# The benchmarks' source records are the core tests' fixture records.
target_include_directories(GroundingBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
daxel_benchmark(ServerSentEventsBenchmark DaxelAI)
daxel_benchmark(SettingsDocumentBenchmark DaxelStore)
daxel_benchmark(VoiceBenchmark DaxelCore)
daxel_benchmark(GraphSnapshotBenchmark DaxelCore)
daxel_benchmark(PrivacyBenchmark DaxelCore)
daxel_benchmark(StoreBenchmark DaxelStore)
daxel_benchmark(ExportImportBenchmark DaxelStore)
daxel_benchmark(ConversationBenchmark DaxelStore)
daxel_benchmark(RetrievalBenchmark DaxelRetrieval DaxelAI)
daxel_benchmark(AnthropicStreamBenchmark DaxelAI)
daxel_benchmark(SourceDeletionBenchmark DaxelStore)
daxel_benchmark(MCPBenchmark DaxelMCP)
# The cold start runs the program itself.
target_compile_definitions(MCPBenchmark PRIVATE DAXEL_MCP_EXECUTABLE="$<TARGET_FILE:daxel-mcp>")
add_dependencies(MCPBenchmark daxel-mcp)
daxel_benchmark(SpeechAudioBenchmark TegloAudio)
daxel_benchmark(ModelRuntimeBenchmark TegloTorchScript)
# Beside the runtime it calls the same TorchScript modules through libtorch itself, and it
# builds its bundles with the test support's networks.
target_sources(ModelRuntimeBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp"
  "${PROJECT_SOURCE_DIR}/Tests/Support/TinyNetworks.cpp")
target_include_directories(ModelRuntimeBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
target_include_directories(ModelRuntimeBenchmark SYSTEM PRIVATE /usr/include/torch/csrc/api/include)
daxel_benchmark(LanguageServicesBenchmark DaxelAI)
daxel_benchmark(PipelineBenchmark DaxelPipeline)
# The merge is measured through the recording store decorator of the pipeline's tests.
target_include_directories(PipelineBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
daxel_benchmark(TextWalkBenchmark DaxelCapture)
daxel_benchmark(ChangeDetectorBenchmark DaxelCapture)
daxel_benchmark(CaptureSourceBenchmark DaxelCapture)
# The model hub client against the tests' loopback fake hub, built into the program.
daxel_benchmark(ModelHubBenchmark TegloAudio)
target_sources(ModelHubBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/LoopbackHTTPServer.cpp"
  "${PROJECT_SOURCE_DIR}/Tests/Support/FakeModelHub.cpp")
target_include_directories(ModelHubBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
daxel_benchmark(PipelineCycleBenchmark DaxelPipeline DaxelAI)
# The scripted extractor and the store decorators of the pipeline's tests.
target_include_directories(PipelineCycleBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
