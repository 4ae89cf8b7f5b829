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
daxel_benchmark(GraphLayoutBenchmark DaxelCore)
daxel_benchmark(RadialLayoutBenchmark DaxelCore)
# The layout benchmarks lay out the core tests' seeded graph.
target_include_directories(GraphLayoutBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The canvas benchmarks draw that graph through the UI tests' scripted provider and engine.
daxel_benchmark(GraphCanvasBenchmark DaxelUI)
target_include_directories(GraphCanvasBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The Graph screen's first frame over that graph, its panel open, beside the empty screen.
daxel_benchmark(GraphScreenBenchmark DaxelUI)
target_include_directories(GraphScreenBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
daxel_benchmark(PrivacyBenchmark DaxelCore)
daxel_benchmark(StoreBenchmark DaxelStore)
daxel_benchmark(ExportImportBenchmark DaxelStore)
daxel_benchmark(ConversationBenchmark DaxelStore)
daxel_benchmark(RetrievalBenchmark DaxelRetrieval DaxelAI)
daxel_benchmark(AnthropicStreamBenchmark DaxelAI)
daxel_benchmark(SourceDeletionBenchmark DaxelStore)
daxel_benchmark(LogBoundBenchmark DaxelStore)
daxel_benchmark(EmbeddingBackfillBenchmark DaxelStore)
daxel_benchmark(DateQuestionBenchmark DaxelStore)
daxel_benchmark(MCPBenchmark DaxelMCP)
# The cold start runs the program itself.
target_compile_definitions(MCPBenchmark PRIVATE DAXEL_MCP_EXECUTABLE="$<TARGET_FILE:daxel-mcp>")
add_dependencies(MCPBenchmark daxel-mcp)
daxel_benchmark(SpeechAudioBenchmark TegloAudio)
# The log-mel front end beside a real-input transform of the same frames.
daxel_benchmark(MelFeaturesBenchmark TegloAudio)
# The Cohere front end beside the shared one, argmax beside std::max_element, and Paraformer's CIF.
daxel_benchmark(OtherRecognisersBenchmark TegloAudio)
# Canary's decoding loop over scripted models written with the test support's bundles.
daxel_benchmark(CanaryDecodingBenchmark TegloAudio)
target_sources(CanaryDecodingBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(CanaryDecodingBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# LuxTTS: one pass and a three-span continuation on scripted models beside their forward time
# and on small TorchScript networks beside their bare forwards, the prompt mel beside its DFTs,
# speech detection, the G2P and a full-size lexicon load.
daxel_benchmark(LuxTtsBenchmark TegloAudio TegloTorchScript)
target_sources(LuxTtsBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(LuxTtsBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
target_link_libraries(LuxTtsBenchmark PRIVATE PkgConfig::ZLIB_PC)
target_compile_definitions(LuxTtsBenchmark PRIVATE LUXTTS_HAND_ROWS="${PROJECT_SOURCE_DIR}/scripts/luxtts-lexicon/hand_rows.tsv")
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
daxel_benchmark(FieldFocusBenchmark DaxelCapture)
# The model hub client against the tests' loopback fake hub, built into the program.
daxel_benchmark(ModelHubBenchmark TegloAudio)
target_sources(ModelHubBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/LoopbackHTTPServer.cpp"
  "${PROJECT_SOURCE_DIR}/Tests/Support/FakeModelHub.cpp")
target_include_directories(ModelHubBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
daxel_benchmark(InsertionBenchmark DaxelInsertion)
# Hot-key presses on an X display (xvfb-run when none is set), beside a bare xcb grab.
daxel_benchmark(HotKeyBenchmark DaxelUI)
pkg_check_modules(BENCH_XCB_TEST REQUIRED IMPORTED_TARGET xcb-xtest)
target_link_libraries(HotKeyBenchmark PRIVATE PkgConfig::BENCH_XCB_TEST)
# A second start of the single-instance probe, beside a bare start and exit of it.
daxel_benchmark(SingleInstanceBenchmark)
target_compile_definitions(SingleInstanceBenchmark PRIVATE DAXEL_SINGLE_INSTANCE_PROBE="$<TARGET_FILE:single-instance-probe>")
add_dependencies(SingleInstanceBenchmark single-instance-probe)
# The model cache and the repository download against the fake hub, with the synthetic bundles.
daxel_benchmark(ModelCacheBenchmark TegloAudio)
target_sources(ModelCacheBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/LoopbackHTTPServer.cpp"
  "${PROJECT_SOURCE_DIR}/Tests/Support/FakeModelHub.cpp" "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(ModelCacheBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# Run under Tests/DesktopTests/with-desktop.sh with DAXEL_DESKTOP_FIXTURE naming the fixture
# program of the desktop tests (built in the test folder).
daxel_benchmark(LinuxDesktopBenchmark DaxelCapture DaxelStore)
target_include_directories(LinuxDesktopBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The voice context over a real database and the writing prompt.
daxel_benchmark(VoiceWritingBenchmark DaxelAI DaxelStore)
daxel_benchmark(AgentBenchmark DaxelAI DaxelStore)
# The greedy token-and-duration decoder on zero-cost scripted networks, beside their bare calls.
daxel_benchmark(TdtDecoderBenchmark TegloAudio)
target_sources(TdtDecoderBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(TdtDecoderBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
daxel_benchmark(PipelineCycleBenchmark DaxelPipeline DaxelAI)
# The scripted extractor and the store decorators of the pipeline's tests.
target_include_directories(PipelineCycleBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# One 15 s window through the recogniser on a model set of TorchScript networks, beside the
# bare calls of those networks.
daxel_benchmark(ParakeetWindowBenchmark TegloAudio TegloTorchScript)
target_sources(ParakeetWindowBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp"
  "${PROJECT_SOURCE_DIR}/Tests/Support/TinyNetworks.cpp")
target_include_directories(ParakeetWindowBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# Text insertion on the live desktop; run like LinuxDesktopBenchmark.
daxel_benchmark(LinuxInsertionBenchmark DaxelInsertion)
target_include_directories(LinuxInsertionBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# Long audio through the window driver with the tests' voiced-run networks.
daxel_benchmark(LongAudioBenchmark TegloAudio)
target_sources(LongAudioBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(LongAudioBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# Custom vocabulary on CTC output: spotting, alignment, log-softmax, beam search, BK-tree, BPE.
daxel_benchmark(CtcSpottingBenchmark TegloAudio)
# The spotter's window loop over the tests' synthetic CTC networks on libtorch.
daxel_benchmark(CtcSpotterModelsBenchmark TegloAudio TegloTorchScript)
target_sources(CtcSpotterModelsBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(CtcSpotterModelsBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# Vocabulary rescoring: the boosting session over the same networks, and the rescorer's passes.
daxel_benchmark(VocabularyRescoringBenchmark TegloAudio TegloTorchScript)
target_sources(VocabularyRescoringBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(VocabularyRescoringBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# Dictation: the recorder, pocketsphinx, the X key tap and release to insertion, the last on the
# dictation tests' scripted desk.
daxel_benchmark(DictationBenchmark DaxelDictation)
target_include_directories(DictationBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
target_link_libraries(DictationBenchmark PRIVATE PkgConfig::XCB)
daxel_benchmark(AgentToolsBenchmark DaxelAI DaxelStore DaxelRetrieval)
daxel_benchmark(FieldFillBenchmark DaxelRetrieval DaxelAI)
# The welcome tour's frame on the software renderer beside a plain fill, and the setup window's
# permission-poll tick with the real checks (meaningful under Tests/DesktopTests/with-desktop.sh).
daxel_benchmark(OnboardingBenchmark DaxelUI)
# Its frames advance by the view tests' stepped animation driver.
target_include_directories(OnboardingBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The palette's ranking and store search, and the main window's first frame offscreen.
daxel_benchmark(MainWindowBenchmark DaxelUI)
# The Settings panes' first frames offscreen and the Models pane's redraw with 20 providers, over
# the settings tests' bench.
daxel_benchmark(SettingsPanesBenchmark DaxelUI)
target_include_directories(SettingsPanesBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The Data Flow pane's first frames and filter change with many requests, beside the visible rows
# alone, over the same bench.
daxel_benchmark(PrivacyPanesBenchmark DaxelUI)
target_include_directories(PrivacyPanesBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The running applications on an X display with 40 client windows, beside a bare read of the
# window manager's client list. Run under Tests/DesktopTests/with-desktop.sh.
daxel_benchmark(RunningApplicationsBenchmark DaxelPlatform)
pkg_check_modules(BENCH_XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(RunningApplicationsBenchmark PRIVATE PkgConfig::BENCH_XCB)
# A connection test from the settings model to a loopback server, beside a bare POST to it.
daxel_benchmark(SettingsConnectionBenchmark DaxelUI)
target_sources(SettingsConnectionBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/LoopbackHTTPServer.cpp")
target_include_directories(SettingsConnectionBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The application's start and quit in the benchmark's own process, on Qt's offscreen platform.
daxel_benchmark(ApplicationBenchmark CorvanelleDaxel)
target_include_directories(ApplicationBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The text normalisation library over the committed spoken and written sentences, with the
# toolkit wrapper's masking.
daxel_benchmark(TextNormBenchmark textnorm TegloAudio)
target_compile_definitions(TextNormBenchmark PRIVATE DAXEL_TEXTNORM_FIXTURES="${PROJECT_SOURCE_DIR}/Tests/Fixtures/textnorm")
daxel_benchmark(FieldAssistBenchmark DaxelUI)
# Rader Ivadev's popover faces and settings pane on the offscreen platform.
daxel_benchmark(FieldAssistViewsBenchmark DaxelUI)
target_include_directories(FieldAssistViewsBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# Rader Ivadev's render of a moved field with its real panels on an X display (xvfb-run without one).
daxel_benchmark(FieldAssistRenderBenchmark DaxelUI)
target_include_directories(FieldAssistRenderBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The chat model: the live fold of text deltas, reply markdown, the rebuild of a stored
# conversation and the history sections.
daxel_benchmark(ChatModelBenchmark DaxelUI)
# Dropped files: the extractor, the engine on a real vault and memory, and poppler's own page
# loop beside them.
daxel_benchmark(DropsBenchmark DaxelUI DaxelStore)
pkg_check_modules(BENCH_POPPLER REQUIRED IMPORTED_TARGET poppler-cpp)
target_link_libraries(DropsBenchmark PRIVATE PkgConfig::BENCH_POPPLER)
# The settings model on the Secret Service and the ledger model over a large ledger; the test
# support's service fakes stand in for capture, the pipeline and the settings file.
daxel_benchmark(SettingsAndLedgerBenchmark DaxelUI)
target_include_directories(SettingsAndLedgerBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The streaming recognisers over 60 s of audio, on scripted models and the tests' TorchScript
# networks.
daxel_benchmark(StreamingAsrBenchmark TegloAudio TegloTorchScript)
target_sources(StreamingAsrBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(StreamingAsrBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
daxel_benchmark(UnifiedAsrBenchmark TegloAudio TegloTorchScript)
target_sources(UnifiedAsrBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(UnifiedAsrBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The display-top panel: dictation levels to the redrawn pill, the files tab's search and the
# text preview's first frame, offscreen; its model runs on the UI tests' service fakes.
daxel_benchmark(PanelBenchmark DaxelUI)
target_include_directories(PanelBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
daxel_benchmark(ExplorerAndWikiBenchmark DaxelUI)
# The Your Voice model on the "voice" seed preset of the test fixtures.
daxel_benchmark(WritingBenchmark DaxelUI)
target_include_directories(WritingBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
daxel_benchmark(ActivityListBenchmark DaxelUI)
# The decision models' runners beside the bare prediction of the same TorchScript networks.
daxel_benchmark(DecisionModelsBenchmark TegloAudio TegloTorchScript)
target_sources(DecisionModelsBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(DecisionModelsBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The chat's live paths: a paced turn through the reader thread, opening kept and evicting chats,
# and the history refresh over a large store.
daxel_benchmark(ChatSessionBenchmark DaxelUI DaxelStore)
# Reminders: the engine's alert schedule and due queue over 10,000 to-dos beside one pass for the
# earliest alert time, and reading a due time from a 200-character draft.
daxel_benchmark(ReminderBenchmark DaxelUI DaxelStore)
# The Dashboard model over a database of 100,000 captures and its page's first offscreen frame.
daxel_benchmark(DashboardBenchmark DaxelUI DaxelStore)
# The sliding-window recogniser over ten minutes, beside its windows' chunk decodes alone.
daxel_benchmark(SlidingWindowBenchmark TegloAudio TegloTorchScript)
target_sources(SlidingWindowBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp"
  "${PROJECT_SOURCE_DIR}/Tests/Support/TinyNetworks.cpp")
target_include_directories(SlidingWindowBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The panel's hover on an X display (xvfb-run when none is set), beside a bare xcb window.
daxel_benchmark(PanelHoverBenchmark DaxelUI)
target_include_directories(PanelHoverBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
target_link_libraries(PanelHoverBenchmark PRIVATE PkgConfig::BENCH_XCB_TEST)
# A drag on the Graph section's canvas on an X display (xvfb-run when none is set), over the
# layout benchmarks' seeded graph, beside the canvas with nothing to draw.
daxel_benchmark(GraphDragBenchmark DaxelUI)
target_include_directories(GraphDragBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
target_link_libraries(GraphDragBenchmark PRIVATE PkgConfig::BENCH_XCB_TEST)
# The chat's views on the offscreen platform, over the chat tests' world.
daxel_benchmark(ChatViewsBenchmark DaxelUI DaxelStore)
target_include_directories(ChatViewsBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The grammar-based spoken form reads OpenFst beside the library; OpenFst's headers are C++17.
find_package(ZLIB REQUIRED)
daxel_benchmark(TextNormGrammarBenchmark textnorm)
set_source_files_properties(TextNormGrammarBenchmark.cpp PROPERTIES COMPILE_OPTIONS "-std=c++17")
target_link_libraries(TextNormGrammarBenchmark PRIVATE ${TEXTNORM_OPENFST_LIBRARY} ZLIB::ZLIB)
# Building the English grammars is measured in the benchmark too: it compiles their sources.
file(GLOB textnorm_english_grammar CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/text-processing/grammars/en/*.cpp")
set(textnorm_grammar_build_sources "${PROJECT_SOURCE_DIR}/text-processing/grammars/Layer.cpp" ${textnorm_english_grammar})
target_sources(TextNormGrammarBenchmark PRIVATE ${textnorm_grammar_build_sources})
set_source_files_properties(${textnorm_grammar_build_sources} PROPERTIES COMPILE_OPTIONS "-std=c++17")
target_include_directories(TextNormGrammarBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/text-processing/grammars")
target_compile_definitions(TextNormGrammarBenchmark PRIVATE
  DAXEL_TEXTNORM_FIXTURES="${PROJECT_SOURCE_DIR}/Tests/Fixtures/textnorm"
  TEXTNORM_GRAMMAR_SOURCES="${PROJECT_SOURCE_DIR}/text-processing/grammars"
  TEXTNORM_GRAMMAR_DIR="${PROJECT_BINARY_DIR}/text-processing/grammars")
# The English synthesis front end over 1 MB beside a word-lookup floor and espeak-ng, the phoneme
# chunker, and one word through the synthetic grapheme-to-phoneme pair on libtorch; the Spanish
# and Mandarin front ends, the Mandarin one with the segmentation tables the build makes.
daxel_benchmark(SynthesisFrontEndBenchmark TegloAudio TegloTorchScript)
target_sources(SynthesisFrontEndBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(SynthesisFrontEndBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
target_compile_definitions(SynthesisFrontEndBenchmark PRIVATE SYNTHESIS_FIXTURES="${PROJECT_SOURCE_DIR}/Tests/Fixtures/tts"
  MANDARIN_BUILD_FIXTURES="${DAXEL_MANDARIN_FIXTURES}")
add_dependencies(SynthesisFrontEndBenchmark mandarin-fixtures)
# The offline diarizer's clustering on one hour of embeddings, with the PLDA network on TorchScript.
daxel_benchmark(OfflineClusteringBenchmark TegloAudio TegloTorchScript)
# The whole-file diarizer over one hour with the tests' TorchScript stand-in networks.
daxel_benchmark(OfflineDiarizerBenchmark TegloAudio TegloTorchScript)
target_sources(OfflineDiarizerBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(OfflineDiarizerBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The Kokoro engine's warm model check, v3 asset re-check, voice packs and phoneme encoding.
daxel_benchmark(KokoroAssetsBenchmark TegloAudio)
# The Kokoro engine on the synthetic TorchScript set, its native harmonic source and the
# synthesis post-processing filters.
daxel_benchmark(KokoroBenchmark TegloAudio TegloTorchScript)
target_compile_definitions(KokoroBenchmark PRIVATE KOKORO_BENCH_FIXTURES="${PROJECT_SOURCE_DIR}/Tests/Fixtures/tts")
# The Kestrin engine's own cost per second of audio on scripted and synthetic TorchScript models,
# and one chunk's frame expansion and noise beside a plain copy and a bare SplitMix64 loop.
daxel_benchmark(KestrinBenchmark TegloAudio TegloTorchScript)
target_sources(KestrinBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(KestrinBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The streaming diarizer runs TorchScript stand-in networks written by the test support.
daxel_benchmark(DiarizationBenchmark TegloAudio TegloTorchScript)
target_sources(DiarizationBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(DiarizationBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# About You learning: one pass's bookkeeping over 300 memories and 10,000 reviewed ids, beside
# the pass's two store reads.
daxel_benchmark(AboutYouBenchmark DaxelUI DaxelStore)
# The chat window's first frame and a history search, offscreen, over the chat tests' world.
daxel_benchmark(ChatSurfacesBenchmark DaxelUI DaxelStore)
target_include_directories(ChatSurfacesBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The multilingual recogniser's set-up on the toolkit tests' scripted variant.
daxel_benchmark(MultilingualStreamingSetupBenchmark TegloAudio)
target_sources(MultilingualStreamingSetupBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(MultilingualStreamingSetupBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The Sortformer diarizer over the test support's synthetic scripted model, and its timeline.
daxel_benchmark(SortformerBenchmark TegloAudio)
target_sources(SortformerBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(SortformerBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The streaming latent engine's SentencePiece encoding beside a byte scan, chunking of 10 KB, and
# a built-in voice read beside a raw read of its file.
daxel_benchmark(PocketTtsTextBenchmark TegloAudio)
target_include_directories(PocketTtsTextBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The PocketTTS model store's load of a synthetic English pack beside the summed loads of its
# bundles, and a second load served from the store.
daxel_benchmark(PocketTtsStoreBenchmark TegloAudio)
target_sources(PocketTtsStoreBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp"
  "${PROJECT_SOURCE_DIR}/Tests/Support/PocketTtsPacks.cpp")
target_include_directories(PocketTtsStoreBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# A 24-layer PocketTTS cache copied per chunk beside a memcpy of the same bytes.
daxel_benchmark(PocketTtsCacheBenchmark TegloAudio)
# PocketTTS one-shot and session synthesis per frame and their time to first audio beside the
# model calls they make, on a synthetic pack; a 24-layer voice snapshot restore beside a memcpy.
daxel_benchmark(PocketTtsSynthesisBenchmark TegloAudio)
target_sources(PocketTtsSynthesisBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp"
  "${PROJECT_SOURCE_DIR}/Tests/Support/PocketTtsPacks.cpp")
target_include_directories(PocketTtsSynthesisBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The multilingual recogniser's step copies and decode loops on the same scripted variant.
daxel_benchmark(MultilingualDecodingBenchmark TegloAudio)
target_sources(MultilingualDecodingBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(MultilingualDecodingBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The multilingual recogniser's chunk pipeline over ten minutes of audio, its loudness gate and
# one blank-span rescue, on the same scripted variant.
daxel_benchmark(MultilingualPipelineBenchmark TegloAudio)
target_sources(MultilingualPipelineBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(MultilingualPipelineBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# Chatterbox: the sampler, analyzer, noise, state seeding and table load beside their floors,
# and a whole synthesis over the test support's synthetic model set beside its models' own time.
daxel_benchmark(ChatterboxBenchmark TegloAudio)
target_sources(ChatterboxBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp"
  "${PROJECT_SOURCE_DIR}/Tests/Support/SyntheticChatterbox.cpp")
target_include_directories(ChatterboxBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# StyleTTS2 and Morvane: a chunk of each over the tests' scripted sets beside their models' own
# time, the reference mel beside one transform a frame, the alignment and the phonemizer.
daxel_benchmark(StyleTTS2MorvaneBenchmark TegloAudio)
target_sources(StyleTTS2MorvaneBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp"
  "${PROJECT_SOURCE_DIR}/Tests/TegloAudioTests/TTS/StyleTTS2/SyntheticStyleTTS2.cpp"
  "${PROJECT_SOURCE_DIR}/Tests/TegloAudioTests/TTS/Morvane/SyntheticMorvane.cpp")
target_include_directories(StyleTTS2MorvaneBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# NeuTTS-2E: the top-k draw beside a bare softmax of the same row, the tokenizer's encode per
# kilobyte, and a whole synthesis over the synthetic model set beside its models' own time.
daxel_benchmark(NeuTtsBenchmark TegloAudio)
target_sources(NeuTtsBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp"
  "${PROJECT_SOURCE_DIR}/Tests/Support/SyntheticNeuTts.cpp")
target_include_directories(NeuTtsBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# Chatterbox Nano: one sampling step with top-k 1000 beside a bare softmax, the tokenizer's
# encode per kilobyte, the vocoder stage's noise at both capacities beside plain SplitMix64, and
# a whole synthesis over the synthetic model set beside its models' own time.
daxel_benchmark(ChatterboxNanoBenchmark TegloAudio)
target_sources(ChatterboxNanoBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp"
  "${PROJECT_SOURCE_DIR}/Tests/Support/SyntheticChatterboxNano.cpp")
target_include_directories(ChatterboxNanoBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")

# The LS-EEND and Nemotron3 diarizers' own per-chunk costs over the test support's stand-ins.
daxel_benchmark(EndToEndDiarizersBenchmark TegloAudio)
target_sources(EndToEndDiarizersBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(EndToEndDiarizersBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The offline Sortformer diarizer over an hour, through the test support's synthetic scripted model.
daxel_benchmark(OfflineSortformerBenchmark TegloAudio)
target_sources(OfflineSortformerBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(OfflineSortformerBenchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# Supertonic-3: a whole synthesis at 8 steps over the scripted models, dynamic and bucketed,
# beside the models' own time, and one chunk over the tiny TorchScript networks beside their
# predictions alone; chunking and encoding per kilobyte beside a byte scan.
daxel_benchmark(Supertonic3Benchmark TegloAudio TegloTorchScript)
target_sources(Supertonic3Benchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests/Support/ModelBundles.cpp")
target_include_directories(Supertonic3Benchmark PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
# The store's FTS5 index beside a Xapian database of the same records ranked by the same bm25.
pkg_check_modules(BENCH_XAPIAN IMPORTED_TARGET xapian-core)
if(BENCH_XAPIAN_FOUND)
  daxel_benchmark(FullTextEngineBenchmark DaxelRetrieval DaxelStore)
  target_link_libraries(FullTextEngineBenchmark PRIVATE PkgConfig::BENCH_XAPIAN)
else()
  message(STATUS "FullTextEngineBenchmark left out: no xapian-core (libxapian-dev)")
endif()
