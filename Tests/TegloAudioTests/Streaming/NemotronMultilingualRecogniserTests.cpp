#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <thread>

#include "../Support/LogCapture.hpp"
#include "../Support/ScopedEnvironment.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "ScriptedMultilingualModels.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo::multilingual_recogniser_tests {
namespace {

namespace fs = std::filesystem;
using Manager = StreamingNemotronMultilingualAsrManager;
using Models = testing::ScriptedMultilingualModels;
using DT = MLMultiArrayDataType;

const std::set<std::string> barePair{"encoder", "decoder", "joint"};

std::vector<double> values(const std::shared_ptr<MLMultiArray>& array) { return array ? testing::elements(*array) : std::vector<double>{}; }
bool allZero(const std::shared_ptr<MLMultiArray>& array) {
    for (double v : values(array))
        if (v != 0) return false;
    return array != nullptr;
}

class MultilingualRecogniserTest : public ::testing::Test {
protected:
    MultilingualRecogniserTest() {
        for (const char* name : {"TEGLOAUDIO_ENCODER_CU", "TEGLOAUDIO_DECODER_CU", "TEGLOAUDIO_JOINT_CU", "TEGLOAUDIO_DECODERJOINT_CU",
                                 "TEGLOAUDIO_JOINT_BATCHED_CU", "TEGLOAUDIO_ENABLE_SMART_SPECULATIVE"})
            env.set(name, nullptr);
    }
    fs::path variant(const std::set<std::string>& names, const Models::Options& options = {}, const std::string& sub = "variant") {
        const fs::path path = folder.path / sub;
        models.write(path, names, options);
        return path;
    }
    std::vector<std::string> logged(const std::string& text) const { return capture.log->messagesContaining(text); }
    /// The level of the last entry containing `text`.
    static std::optional<LogType> levelOf(const testing::LogCapture& log, const std::string& text) {
        std::optional<LogType> type;
        for (const auto& e : log.log->entries())
            if (e.message.find(text) != std::string::npos) type = e.type;
        return type;
    }
    std::optional<LogType> levelOf(const std::string& text) const { return levelOf(capture, text); }

    testing::ScopedEnvironment env;
    testing::LogCapture capture;
    testing::TemporaryFolder folder{"multilingual-recogniser"};
    Models models;
};

// MARK: - Construction, language, prompt and forced prefix

TEST_F(MultilingualRecogniserTest, ANewRecogniserHoldsTheDefaultsAndTheConfigurationItWasGiven) {
    Manager plain;
    const auto state = plain.snapshot();
    EXPECT_EQ(state.lastToken, 13087);
    EXPECT_EQ(state.currentPromptId, 101);
    EXPECT_EQ(state.jointNoEncProjBatchedK, 8);
    EXPECT_EQ(state.config, NemotronMultilingualStreamingConfig());
    EXPECT_EQ(plain.mlConfiguration(), MLModelConfigurationUtils::defaultConfiguration(MLComputeUnits::cpuAndNeuralEngine));
    EXPECT_TRUE(plain.mlConfiguration().allowLowPrecisionAccumulationOnGPU);
    MLModelConfiguration cpu;
    cpu.computeUnits = MLComputeUnits::cpuOnly;
    EXPECT_EQ(Manager(cpu).mlConfiguration(), cpu);
}

TEST_F(MultilingualRecogniserTest, TheLoadTakesThePromptBackToTheFoldersDefaultWhileTheLanguageStays) {
    Manager recogniser;
    recogniser.setLanguage("de");
    EXPECT_EQ(recogniser.promptId(), 101);  // the built-in table knows only "auto"
    recogniser.setPromptId(7);
    recogniser.loadModels(variant(barePair));
    EXPECT_EQ(recogniser.promptId(), 0);
    EXPECT_EQ(recogniser.snapshot().currentLanguageCode, "de");
    recogniser.setLanguage("de");
    EXPECT_EQ(recogniser.promptId(), 2);
    EXPECT_EQ(logged("Prompt id set to 2 for language de").size(), 1u);
    recogniser.setLanguage(std::nullopt);
    EXPECT_EQ(recogniser.promptId(), 0);
    EXPECT_EQ(logged("Prompt id set to 0 for language auto").size(), 1u);
}

TEST_F(MultilingualRecogniserTest, APromptIdBeyond32BitsIsRefusedAndChangesNothing) {
    Manager recogniser;
    recogniser.setPromptId(-5);
    EXPECT_EQ(recogniser.promptId(), -5);
    for (int64_t id : {int64_t{2147483648}, int64_t{-2147483649}}) EXPECT_THROW(recogniser.setPromptId(id), ASRError);
    EXPECT_EQ(recogniser.promptId(), -5);
}

TEST_F(MultilingualRecogniserTest, ForcedPrefixSeedsTheBareDecoderWithTheLanguagesTag) {
    Manager recogniser;
    recogniser.loadModels(variant(barePair));
    const int before = models.calls("decoder");
    recogniser.setLanguage("fr");
    EXPECT_EQ(models.calls("decoder"), before);  // not on yet
    recogniser.setForcedPrefix(true);
    EXPECT_TRUE(recogniser.forcedPrefixEnabled());
    EXPECT_EQ(models.calls("decoder"), before + 1);
    auto state = recogniser.snapshot();
    EXPECT_EQ(state.lastToken, Models::tagFr);
    EXPECT_EQ(values(state.hState), std::vector<double>(Models::hidden, Models::tagFr));
    EXPECT_EQ(recogniser.detectedLanguage(), "fr");
    EXPECT_EQ(logged("Forced prefix: seeded decoder with lang-tag token id 32 for fr").size(), 1u);

    // A reset starts the stream over and seeds again; the forced code is the stream's language.
    recogniser.reset();
    state = recogniser.snapshot();
    EXPECT_EQ(models.calls("decoder"), before + 2);
    EXPECT_EQ(state.lastToken, Models::tagFr);
    EXPECT_EQ(recogniser.detectedLanguage(), "fr");

    // A language without a tag leaves the decoder state and the language as they are.
    const auto seeded = recogniser.snapshot();
    recogniser.setLanguage("ja");
    EXPECT_EQ(logged("Forced prefix: no lang-tag token for ja; skipping seed").size(), 1u);
    EXPECT_EQ(values(recogniser.snapshot().hState), values(seeded.hState));
    EXPECT_EQ(recogniser.snapshot().lastToken, seeded.lastToken);
    EXPECT_EQ(recogniser.detectedLanguage(), "fr");
}

TEST_F(MultilingualRecogniserTest, ForcedPrefixWithOnlyAFusedDecoderSeedsNothingAndSaysNothing) {
    Manager recogniser;
    recogniser.loadModels(variant({"encoder", "decoder_joint"}));
    recogniser.setLanguage("de");
    recogniser.setForcedPrefix(true);
    EXPECT_EQ(recogniser.snapshot().lastToken, Models::blank);
    EXPECT_EQ(recogniser.detectedLanguage(), std::nullopt);
    EXPECT_TRUE(logged("Forced prefix:").empty());
    EXPECT_EQ(models.calls("decoder_joint"), 1);  // the warm-up only
}

TEST_F(MultilingualRecogniserTest, RenewingStateZeroesCachesAndDecoderAndSetsTheCacheLengthToOne) {
    Manager recogniser;
    recogniser.loadModels(variant(barePair));
    recogniser.setLanguage("en");
    recogniser.setForcedPrefix(true);
    recogniser.resetStates();
    const auto state = recogniser.snapshot();
    EXPECT_EQ(state.cacheChannel->shape(), Models::channelShape);
    EXPECT_EQ(state.cacheTime->shape(), Models::timeShape);
    EXPECT_TRUE(allZero(state.cacheChannel));
    EXPECT_EQ(values(state.cacheLen), std::vector<double>{1});
    EXPECT_EQ(state.cacheLen->dataType(), DT::int32);
    EXPECT_TRUE(allZero(state.hState));
    EXPECT_TRUE(allZero(state.cState));
    EXPECT_EQ(state.hState->shape(), (std::vector<int64_t>{1, 1, Models::hidden}));
    EXPECT_EQ(state.lastToken, Models::blank);
    EXPECT_EQ(state.encoderState, nullptr);
    // Renewing does not seed, and the language found stays.
    EXPECT_EQ(recogniser.detectedLanguage(), "en");
}

TEST_F(MultilingualRecogniserTest, CleanupReleasesModelsButKeepsFusedModelsAndConfiguration) {
    Manager recogniser;
    recogniser.loadModels(variant({"encoder", "decoder", "joint", "decoder_joint_argmax"}));
    recogniser.cleanup();
    const auto state = recogniser.snapshot();
    EXPECT_EQ(state.encoder, nullptr);
    EXPECT_EQ(state.decoder, nullptr);
    EXPECT_EQ(state.tokenizer, nullptr);
    EXPECT_EQ(state.hState, nullptr);
    EXPECT_EQ(state.cacheChannel, nullptr);
    EXPECT_FALSE(state.melExtractor);
    EXPECT_NE(state.decoderJointArgmax, nullptr);  // until the next load
    EXPECT_EQ(state.config.chunkMelFrames, 56);
    EXPECT_EQ(logged("StreamingNemotronMultilingualAsrManager resources cleaned up").size(), 1u);
}

// MARK: - Bundles, compute units, prediction options

TEST_F(MultilingualRecogniserTest, APackageIsCompiledOnceAndFoundByNameAfterwards) {
    const fs::path path = variant({"encoder"}, Models::packaged({"encoder"}));
    const AppLogger logger("NemotronMultilingualStreaming");
    const fs::path first = Manager::locateModelBundle(path, "encoder.mlmodelc", "encoder.mlpackage", logger);
    EXPECT_EQ(first, path / "encoder.mlmodelc");
    EXPECT_NO_THROW(MLModel::load(first));
    EXPECT_EQ(logged("Compiling encoder.mlpackage to .mlmodelc (first run only)...").size(), 1u);
    EXPECT_EQ(Manager::locateModelBundle(path, "encoder.mlmodelc", "encoder.mlpackage", logger), first);
    EXPECT_EQ(logged("Compiling").size(), 1u);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"encoder.mlmodelc", "encoder.mlpackage", "metadata.json", "tokenizer.json"}));

    try {
        Manager::locateModelBundle(path, "joint.mlmodelc", "joint.mlpackage", logger);
        FAIL();
    } catch (const ASRError& error) {
        EXPECT_EQ(error.message(), "Could not find joint.mlmodelc or joint.mlpackage in " + path.string());
    }
}

TEST_F(MultilingualRecogniserTest, RecognisersCompilingOneFolderAtOnceLeaveOneWholeBundle) {
    const fs::path path = variant({"encoder"}, Models::packaged({"encoder"}));
    const AppLogger logger("NemotronMultilingualStreaming");
    std::vector<fs::path> found(6);
    {
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < found.size(); ++i)
            threads.emplace_back([&, i] { found[i] = Manager::locateModelBundle(path, "encoder.mlmodelc", "encoder.mlpackage", logger); });
    }
    for (const auto& bundle : found) EXPECT_NO_THROW(MLModel::load(bundle)) << bundle;
    EXPECT_NO_THROW(MLModel::load(path / "encoder.mlmodelc"));
    for (const auto& entry : fs::directory_iterator(path)) EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos);
    for (const auto& bundle : found)
        if (bundle.parent_path() != path) fs::remove_all(bundle.parent_path());
}

/// Makes a folder immutable (no entry can be added to it, even by root) while it lives.
class ImmutableFolder {
public:
    explicit ImmutableFolder(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY)) {
        int flags = 0;
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            ok_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~ImmutableFolder() {
        int flags = 0;
        if (ok_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;
    bool ok() const { return ok_; }

private:
    int fd_;
    bool ok_ = false;
};

TEST_F(MultilingualRecogniserTest, AFolderThatCannotTakeTheCompiledCopyUsesTheTemporaryBundleAndCompilesAgainNextTime) {
    const fs::path path = variant({"encoder"}, Models::packaged({"encoder"}));
    const AppLogger logger("NemotronMultilingualStreaming");
    fs::path first, second;
    {
        ImmutableFolder locked(path);
        if (!locked.ok()) GTEST_SKIP() << "the file system cannot make a folder immutable";
        first = Manager::locateModelBundle(path, "encoder.mlmodelc", "encoder.mlpackage", logger);
        second = Manager::locateModelBundle(path, "encoder.mlmodelc", "encoder.mlpackage", logger);
    }
    EXPECT_NE(first.parent_path(), path);
    EXPECT_NO_THROW(MLModel::load(first));
    EXPECT_EQ(logged("Compiling encoder.mlpackage").size(), 2u);
    const auto warnings = logged("Could not cache compiled model next to .mlpackage (");
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("); using temp path."), std::string::npos);
    EXPECT_EQ(levelOf("Could not cache compiled model"), LogType::error);
    EXPECT_FALSE(fs::exists(path / "encoder.mlmodelc"));
    std::error_code ignored;
    fs::remove_all(first.parent_path(), ignored);
    fs::remove_all(second.parent_path(), ignored);
}

TEST_F(MultilingualRecogniserTest, ComputeUnitVariablesNameTheUnitsInAnyCaseOrAreIgnored) {
    const AppLogger logger("NemotronMultilingualStreaming");
    const MLModelConfiguration base = MLModelConfigurationUtils::defaultConfiguration(MLComputeUnits::cpuAndNeuralEngine);
    struct Case {
        const char* value;
        std::optional<MLComputeUnits> units;  // none: the base comes back
        const char* line;
    };
    const std::vector<Case> cases{
        {nullptr, std::nullopt, nullptr},
        {"cpu_and_ne", MLComputeUnits::cpuAndNeuralEngine, "TEGLOAUDIO_ENCODER_CU=CPU_AND_NE \u2192 MLComputeUnits.3"},
        {"cpu", MLComputeUnits::cpuOnly, "TEGLOAUDIO_ENCODER_CU=CPU \u2192 MLComputeUnits.0"},
        {"Cpu_Only", MLComputeUnits::cpuOnly, "TEGLOAUDIO_ENCODER_CU=CPU_ONLY \u2192 MLComputeUnits.0"},
        {"cpu_and_gpu", MLComputeUnits::cpuAndGPU, "TEGLOAUDIO_ENCODER_CU=CPU_AND_GPU \u2192 MLComputeUnits.1"},
        {"all", MLComputeUnits::all, "TEGLOAUDIO_ENCODER_CU=ALL \u2192 MLComputeUnits.2"},
        {"gpu", std::nullopt, "Unknown value for TEGLOAUDIO_ENCODER_CU: GPU; ignoring"},
        {"", std::nullopt, "Unknown value for TEGLOAUDIO_ENCODER_CU: ; ignoring"},
    };
    for (const auto& [value, units, line] : cases) {
        SCOPED_TRACE(value ? value : "(unset)");
        env.set("TEGLOAUDIO_ENCODER_CU", value);
        const size_t before = capture.log->entries().size();
        const MLModelConfiguration chosen = Manager::computeUnitOverride("TEGLOAUDIO_ENCODER_CU", base, logger);
        if (units) {
            // Only the units are set: nothing else of the base carries over.
            MLModelConfiguration expected;
            expected.computeUnits = *units;
            EXPECT_EQ(chosen, expected);
        } else {
            EXPECT_EQ(chosen, base);
        }
        const auto entries = capture.log->entries();
        ASSERT_EQ(entries.size() - before, line ? 1u : 0u);
        if (line) {
            EXPECT_EQ(entries.back().message, line);
            EXPECT_EQ(entries.back().type, units ? LogType::info : LogType::error);
        }
    }
}

TEST_F(MultilingualRecogniserTest, PredictionOptionsPreallocateFixedOutputsButNotTheLoopBackOnes) {
    testing::ScriptedModelSet set;
    const auto out = [](const MLArrayMap&) { return MLArrayMap{}; };
    const auto f = [](const char* name, std::vector<int64_t> shape, DT type = DT::float32) { return testing::feature(name, type, shape); };
    auto mixed = set.load(folder.path, "mixed.mlmodelc",
                          {{f("x", {1})},
                           {f("logits", {1, 1, 41}), f("token_id", {1, 1, 1}, DT::int32), f("h_out", {1, 1, 8}), f("mel_cache_out", {1, 8, 9}),
                            f("cache_len_out", {1}, DT::int32), f("encoded", {1, 16, -1})}},
                          out);
    const auto options = Manager::makePredictionOptions(mixed);
    ASSERT_TRUE(options);
    std::set<std::string> names;
    for (const auto& [name, array] : options->outputBackings) names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"logits", "token_id"}));
    EXPECT_EQ(options->outputBackings.at("token_id")->dataType(), DT::int32);
    EXPECT_EQ(options->outputBackings.at("logits")->shape(), (std::vector<int64_t>{1, 1, 41}));

    auto loopOnly = set.load(folder.path, "loop.mlmodelc", {{f("x", {1})}, {f("h_out", {1, 1, 8}), f("c_out", {1, 1, 8}), f("y", {-1})}}, out);
    EXPECT_FALSE(Manager::makePredictionOptions(loopOnly));
    EXPECT_FALSE(Manager::makePredictionOptions(nullptr));
}

// MARK: - Loading and decode-path choice

struct Loaded {
    std::map<std::string, bool> models;
    explicit Loaded(const Manager::State& s)
        : models{{"decoder", s.decoder != nullptr},
                 {"joint", s.joint != nullptr},
                 {"decoder_joint", s.decoderJoint != nullptr},
                 {"decoder_joint_argmax", s.decoderJointArgmax != nullptr},
                 {"decoder_joint_noencproj", s.decoderJointNoEncProj != nullptr},
                 {"joint_noencproj_batched", s.jointNoEncProjBatched != nullptr}} {}
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& [name, there] : models)
            if (there) out.insert(name);
        return out;
    }
};

TEST_F(MultilingualRecogniserTest, AFolderKeepsAtMostOneFusedDecoderInTheOrderArgmaxNoEncProjMerged) {
    struct Case {
        std::set<std::string> files;
        std::set<std::string> loaded;
        std::vector<std::string> lines;
        std::vector<std::string> absentLines;
    };
    const std::vector<Case> cases{
        {{"encoder", "decoder_joint"}, {"decoder_joint"}, {"Loaded decoder_joint \u2014 using merged inner-loop path"}, {}},
        {{"encoder", "decoder_joint_argmax", "decoder_joint"},
         {"decoder_joint_argmax"},
         {"Loaded decoder_joint_argmax \u2014 using triple-fusion inner-loop path"},
         {"Loaded decoder_joint \u2014"}},
        {{"encoder", "decoder_joint_noencproj", "decoder_joint"},
         {"decoder_joint_noencproj"},
         {"Loaded decoder_joint_noencproj \u2014 using B3+B1 inner-loop path"},
         {"Loaded decoder_joint \u2014"}},
        {{"encoder", "decoder", "joint", "joint_noencproj_batched"},
         {"decoder", "joint", "joint_noencproj_batched"},
         {"Loaded joint_noencproj_batched \u2014 smart speculative-blank path available"},
         {}},
        {{"encoder"}, {}, {}, {"Loaded decoder"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        testing::LogCapture fresh;
        Manager recogniser;
        recogniser.loadModels(variant(c.files, {}, "case" + std::to_string(n++)));
        const auto s = recogniser.snapshot();
        EXPECT_EQ(Loaded(s).names(), c.loaded);
        EXPECT_NE(s.encoder, nullptr);
        for (const auto& line : c.lines) EXPECT_EQ(fresh.log->messagesContaining(line).size(), 1u) << line;
        for (const auto& line : c.absentLines) EXPECT_TRUE(fresh.log->messagesContaining(line).empty()) << line;
        EXPECT_EQ(fresh.log->messagesContaining("Nemotron multilingual models loaded successfully (560ms chunks).").size(), 1u);
    }
}

TEST_F(MultilingualRecogniserTest, TheLoadLogsItsStepsInOrder) {
    const fs::path path = variant({"encoder", "decoder_joint"});
    Manager recogniser;
    recogniser.loadModels(path);
    std::vector<std::string> lines;
    for (const auto& e : capture.log->entries()) lines.push_back(e.message);
    const std::vector<std::string> expected{
        "Loading Nemotron multilingual CoreML models from " + path.string() + "...",
        "Loaded multilingual config: 560ms chunks, vocab=40, 4 prompts, default=0",
        "Loaded decoder_joint \u2014 using merged inner-loop path",
        "Speculative blanks: assets missing (joint_noencproj_batched.mlpackage); falling back to legacy inner loop",
        "Model warm-up complete",
        "Nemotron multilingual models loaded successfully (560ms chunks).",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(levelOf("Speculative blanks: assets missing"), LogType::info);
    EXPECT_EQ(recogniser.snapshot().modelDirectory, path);
}

TEST_F(MultilingualRecogniserTest, MissingMetadataOrEncoderFailWithTheirMessages) {
    const fs::path path = folder.path / "empty";
    fs::create_directories(path);
    Manager recogniser;
    try {
        recogniser.loadModels(path);
        FAIL();
    } catch (const ASRError& error) {
        EXPECT_EQ(error.message(), "metadata.json not found at " + (path / "metadata.json").string() +
                                       ". The multilingual variant requires it for prompt_dictionary and lang_tag_token_ids.");
    }
    EXPECT_EQ(recogniser.snapshot().modelDirectory, path);
    const fs::path noEncoder = variant({"decoder", "joint"});
    try {
        recogniser.loadModels(noEncoder);
        FAIL();
    } catch (const ASRError& error) {
        EXPECT_EQ(std::string(error.what()), "ASR processing failed: Could not find encoder.mlmodelc or encoder.mlpackage in " + noEncoder.string());
    }
    EXPECT_EQ(recogniser.snapshot().config.chunkMelFrames, 56);  // the metadata was already in
}

TEST_F(MultilingualRecogniserTest, MetadataTheRecogniserCannotRunIsRefusedBeforeAnythingChanges) {
    Manager recogniser;
    const fs::path good = variant(barePair, {}, "good");
    recogniser.loadModels(good);
    const auto before = recogniser.snapshot();
    for (const char* extra : {R"(, "blank_idx": 2147483648)", R"(, "default_prompt_id": -2147483649)", R"(, "chunk_mel_frames": 0)"}) {
        SCOPED_TRACE(extra);
        Models::Options options;
        options.metadata = Models::metadata(extra);
        const fs::path bad = variant(barePair, options, "bad");
        EXPECT_THROW(recogniser.loadModels(bad), ASRError);
        const auto after = recogniser.snapshot();
        EXPECT_EQ(after.modelDirectory, good);
        EXPECT_EQ(after.config, before.config);
        EXPECT_EQ(after.encoder, before.encoder);
        EXPECT_EQ(after.lastToken, before.lastToken);
    }
}

TEST_F(MultilingualRecogniserTest, ASecondLoadKeepsNothingOfTheFirstFoldersModels) {
    Manager recogniser;
    recogniser.loadModels(
        variant({"encoder", "decoder", "joint", "decoder_joint_argmax", "joint_noencproj_batched"}, Models::stateful(), "a"));
    auto s = recogniser.snapshot();
    ASSERT_NE(s.encoderState, nullptr);
    EXPECT_EQ(s.jointNoEncProjBatchedK, 4);
    recogniser.loadModels(variant({"encoder", "decoder_joint"}, Models::batchedProj({1, 4, 640}), "b"));
    s = recogniser.snapshot();
    EXPECT_EQ(Loaded(s).names(), std::set<std::string>{"decoder_joint"});  // no longer barred by the old argmax model
    EXPECT_EQ(s.encoderState, nullptr);
    EXPECT_EQ(s.jointNoEncProjBatchedK, 8);
    EXPECT_FALSE(s.decoderPredictionOptions);
}

TEST_F(MultilingualRecogniserTest, ComputeUnitOverridesApplyOnlyToTheModelsTheFolderHas) {
    env.set("TEGLOAUDIO_ENCODER_CU", "cpu_and_gpu");
    env.set("TEGLOAUDIO_DECODER_CU", "gpu");
    env.set("TEGLOAUDIO_DECODERJOINT_CU", "cpu");
    env.set("TEGLOAUDIO_JOINT_BATCHED_CU", "all");
    Manager recogniser;
    recogniser.loadModels(variant({"encoder", "decoder", "decoder_joint"}));
    const auto s = recogniser.snapshot();
    MLModelConfiguration gpu;
    gpu.computeUnits = MLComputeUnits::cpuAndGPU;
    EXPECT_EQ(s.encoder->configuration(), gpu);
    EXPECT_EQ(s.decoder->configuration(), recogniser.mlConfiguration());
    EXPECT_EQ(s.decoderJoint->configuration(), recogniser.mlConfiguration());
    EXPECT_EQ(logged("TEGLOAUDIO_ENCODER_CU=CPU_AND_GPU \u2192 MLComputeUnits.1").size(), 1u);
    EXPECT_EQ(logged("Unknown value for TEGLOAUDIO_DECODER_CU: GPU; ignoring").size(), 1u);
    EXPECT_TRUE(logged("TEGLOAUDIO_DECODERJOINT_CU").empty());
    EXPECT_TRUE(logged("TEGLOAUDIO_JOINT_BATCHED_CU").empty());
}

TEST_F(MultilingualRecogniserTest, KComesFromTheBatchedJointsInputAndTheSpeculativeSwitchIsLoggedOnce) {
    struct Case {
        std::vector<int64_t> projShape;
        const char* switchValue;
        bool batched;
        int64_t k;
        std::string line;
        LogType level;
    };
    const std::string enabled4 = "Speculative blanks: enabled (default-on; assets present; K=4)";
    const std::vector<Case> cases{
        {{1, 4, 640}, nullptr, true, 4, enabled4, LogType::info},
        {{640}, nullptr, true, 8, "Speculative blanks: enabled (default-on; assets present; K=8)", LogType::info},
        {{1, 4, 640}, "False", true, 4, "Speculative blanks: explicitly disabled via TEGLOAUDIO_ENABLE_SMART_SPECULATIVE=False", LogType::info},
        {{1, 4, 640}, "off", true, 4, enabled4, LogType::info},
        {{1, 4, 640}, "", true, 4, enabled4, LogType::info},
        {{1, 4, 640}, "1", false, 8, "Speculative blanks: assets missing (joint_noencproj_batched.mlpackage); falling back to legacy inner loop",
         LogType::error},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        testing::LogCapture fresh;
        env.set("TEGLOAUDIO_ENABLE_SMART_SPECULATIVE", c.switchValue);
        std::set<std::string> files = barePair;
        if (c.batched) files.insert("joint_noencproj_batched");
        Manager recogniser;
        recogniser.loadModels(variant(files, Models::batchedProj(c.projShape), "k" + std::to_string(n++)));
        EXPECT_EQ(recogniser.snapshot().jointNoEncProjBatchedK, c.k);
        const auto kLines = fresh.log->messagesContaining("Speculative blanks K = ");
        if (c.batched && c.k == 4) {
            ASSERT_EQ(kLines.size(), 1u);
            EXPECT_EQ(kLines[0], "Speculative blanks K = 4 (from joint_noencproj_batched encoder_proj input shape)");
        } else {
            EXPECT_TRUE(kLines.empty());
        }
        EXPECT_EQ(fresh.log->messagesContaining("Speculative blanks: "), std::vector<std::string>{c.line});
        EXPECT_EQ(levelOf(fresh, c.line), c.level);
    }
}

TEST_F(MultilingualRecogniserTest, ALoadPreparesOptionsAndStepBuffersForEveryModel) {
    Manager recogniser;
    recogniser.loadModels(variant({"encoder", "decoder", "joint", "decoder_joint_noencproj", "joint_noencproj_batched"}));
    const auto s = recogniser.snapshot();
    ASSERT_TRUE(s.encoderPredictionOptions);
    std::set<std::string> encoderOutputs;
    for (const auto& [name, array] : s.encoderPredictionOptions->outputBackings) encoderOutputs.insert(name);
    EXPECT_EQ(encoderOutputs, (std::set<std::string>{"encoded", "encoder_proj"}));
    EXPECT_TRUE(s.decoderPredictionOptions);
    EXPECT_TRUE(s.jointPredictionOptions);
    EXPECT_TRUE(s.decoderJointNoEncProjPredictionOptions);
    EXPECT_TRUE(s.jointNoEncProjBatchedPredictionOptions);
    EXPECT_FALSE(s.decoderJointPredictionOptions);
    EXPECT_FALSE(s.decoderJointArgmaxPredictionOptions);
    EXPECT_EQ(s.encoderStepBuf->shape(), (std::vector<int64_t>{1, Models::encoderDim, 1}));
    EXPECT_EQ(s.encoderProjStepBuf->shape(), (std::vector<int64_t>{1, 1, 640}));
    EXPECT_EQ(s.tokenInputBuf->shape(), (std::vector<int64_t>{1, 1}));
    EXPECT_EQ(s.tokenInputBuf->dataType(), DT::int32);
    EXPECT_EQ(values(s.tokenLenBuf), std::vector<double>{1});
    ASSERT_TRUE(s.melExtractor && s.prefetchMelExtractor);
    EXPECT_NE(s.melExtractor->mel, s.prefetchMelExtractor->mel);
    EXPECT_EQ(s.melExtractor->nMels, Models::mels);
    EXPECT_EQ(s.melExtractor->hopLength, 160);
}

TEST_F(MultilingualRecogniserTest, AFolderOfPackagesCompilesOnceAndLoadsFromTheCachedBundlesNextTime) {
    const std::set<std::string> all{"encoder", "decoder", "joint", "decoder_joint", "joint_noencproj_batched"};
    const fs::path path = variant(all, Models::packaged(all));
    Manager().loadModels(path);
    EXPECT_EQ(logged("Compiling ").size(), all.size());
    for (const auto& name : all) EXPECT_TRUE(fs::exists(path / (name + ".mlmodelc"))) << name;
    Manager second;
    second.loadModels(path);
    EXPECT_EQ(logged("Compiling ").size(), all.size());
    EXPECT_EQ(Loaded(second.snapshot()).names(), (std::set<std::string>{"decoder", "joint", "decoder_joint", "joint_noencproj_batched"}));
}

// MARK: - Warm-up

TEST_F(MultilingualRecogniserTest, WarmUpRunsTheEncoderAndOneDecoderPathAndLeavesTheResetState) {
    Manager recogniser;
    recogniser.loadModels(variant(barePair));
    EXPECT_EQ(models.calls("encoder"), 1);
    EXPECT_EQ(models.calls("decoder"), 1);
    EXPECT_EQ(models.calls("joint"), 1);
    EXPECT_EQ(logged("Model warm-up complete").size(), 1u);
    const auto encoderIn = models.lastInputs("encoder");
    EXPECT_EQ(values(encoderIn.at("mel_length")), std::vector<double>{65});
    EXPECT_EQ(values(encoderIn.at("prompt_id")), std::vector<double>{0});
    EXPECT_EQ(values(models.lastInputs("decoder").at("token")), std::vector<double>{Models::blank});
    const auto s = recogniser.snapshot();
    EXPECT_TRUE(allZero(s.hState));
    EXPECT_TRUE(allZero(s.cState));
    EXPECT_TRUE(allZero(s.cacheChannel));
    EXPECT_EQ(values(s.cacheLen), std::vector<double>{1});
    EXPECT_EQ(s.lastToken, Models::blank);
}

TEST_F(MultilingualRecogniserTest, WarmUpPrefersTheArgmaxModelAndRunsTheBatchedJointOnce) {
    Manager recogniser;
    // A vocabulary set before the load brings in decoder_joint beside the argmax model.
    recogniser.setCustomVocabulary({CustomVocabularyTerm("New York")});
    recogniser.loadModels(variant({"encoder", "decoder_joint_argmax", "decoder_joint", "joint_noencproj_batched"}));
    ASSERT_NE(recogniser.snapshot().decoderJoint, nullptr);
    EXPECT_EQ(models.calls("decoder_joint_argmax"), 1);
    EXPECT_EQ(models.calls("decoder_joint"), 0);
    EXPECT_EQ(models.calls("joint_noencproj_batched"), 1);
    EXPECT_EQ(models.lastInputs("joint_noencproj_batched").at("encoder_proj")->shape(), (std::vector<int64_t>{1, 4, 640}));
}

TEST_F(MultilingualRecogniserTest, AStatefulEncoderThatRefusesTheWarmUpStopsNeitherTheDecoderNorTheLogLine) {
    Manager recogniser;
    recogniser.loadModels(variant({"encoder", "decoder_joint"}, Models::stateful()));
    EXPECT_EQ(models.calls("encoder"), 0);
    EXPECT_EQ(models.calls("decoder_joint"), 1);
    EXPECT_EQ(logged("Model warm-up complete").size(), 1u);
    EXPECT_EQ(logged("Loaded stateful encoder (MLState cache) \u2014 using ANE-resident cache path").size(), 1u);
    EXPECT_NE(recogniser.snapshot().encoderState, nullptr);
}

// MARK: - Vocabulary bias in decoding

std::shared_ptr<MLMultiArray> logits(const std::map<int64_t, float>& set, int64_t n = Models::vocab + 1) {
    auto array = MLMultiArray::make({1, 1, 1, n}, DT::float32);
    for (const auto& [id, v] : set) (*array)[id] = v;
    return array;
}

TEST_F(MultilingualRecogniserTest, WithoutABiasTheFirstLargestLogitIsChosen) {
    Manager recogniser;
    EXPECT_EQ(recogniser.selectToken(*logits({{7, 2.0f}, {9, 2.0f}})), 7);
    EXPECT_EQ(recogniser.selectToken(*logits({{0, -1.0f}, {40, 3.0f}})), 40);
    recogniser.loadModels(variant(barePair));
    recogniser.setCustomVocabulary({CustomVocabularyTerm("New York")});
    ASSERT_NE(recogniser.snapshot().vocabularyBias, nullptr);
    recogniser.setCustomVocabulary({});
    EXPECT_EQ(recogniser.snapshot().vocabularyBias, nullptr);
    EXPECT_EQ(recogniser.selectToken(*logits({{4, 1.0f}, {40, 5.0f}})), 40);
}

TEST_F(MultilingualRecogniserTest, ABoostedCandidateWinsOnlyWhenStrictlyAboveTheBest) {
    Manager recogniser;
    recogniser.loadModels(variant(barePair));
    recogniser.setCustomVocabulary({CustomVocabularyTerm("New York")});  // fresh starts ▁ne (3) and ▁new (4), boost 4.5
    struct Case {
        std::map<int64_t, float> logits;
        int64_t chosen;
    };
    const std::vector<Case> cases{
        {{{40, 5.0f}, {4, 1.0f}}, 4},             // 5.5 beats the blank's 5.0
        {{{40, 5.5f}, {4, 1.0f}}, 40},            // a tie does not win
        {{{40, 9.0f}, {4, 1.0f}}, 40},
        {{{4, 2.0f}, {3, 2.0f}}, 3},              // the argmax 3 is itself boosted to 6.5; 4 only ties it
        {{{4, 2.0f}, {3, 1.9f}, {12, 6.0f}}, 4},  // 6.5 beats 12's raw 6.0 and 3's 6.4
    };
    for (const auto& [l, chosen] : cases) EXPECT_EQ(recogniser.selectToken(*logits(l)), chosen);
}

TEST_F(MultilingualRecogniserTest, TheBiasTraceFlagIsOnForAnyValueButEmptyZeroAndFalse) {
    struct Case {
        const char* value;
        bool on;
    };
    for (const auto& [value, on] : std::vector<Case>{{nullptr, false}, {"", false}, {"0", false}, {"false", false}, {"FALSE", false},
                                                     {"1", true}, {"yes", true}, {"true", true}, {"no", true}})
        EXPECT_EQ(Manager::biasLogFlag(value ? std::optional<std::string>(value) : std::nullopt), on) << (value ? value : "(unset)");
}

TEST_F(MultilingualRecogniserTest, TheBiasTraceNamesBothTokensWithTheirRawLogits) {
    env.set("TEGLOAUDIO_BIAS_LOG", "1");
    // The flag is read once per process: this test sees it only when it runs first.
    if (!Manager::nemotronBiasLogEnabled()) GTEST_SKIP() << "the trace flag was read before this test set it";
    Manager recogniser;
    recogniser.loadModels(variant(barePair));
    recogniser.setCustomVocabulary({CustomVocabularyTerm("New York")});
    EXPECT_EQ(recogniser.selectToken(*logits({{40, 5.0f}, {4, 1.0f}})), 4);
    EXPECT_EQ(recogniser.selectToken(*logits({{12, 5.0f}, {4, 1.0f}})), 4);
    EXPECT_EQ(recogniser.selectToken(*logits({{40, 5.0f}, {4, -3.25f}})), 40);
    EXPECT_EQ(recogniser.selectToken(*logits({{40, 5.0f}, {4, 0.75f}})), 4);
    std::vector<std::string> traces;
    for (const auto& write : capture.log->standardErrorWrites())
        if (write.rfind("bias-flip", 0) == 0) traces.push_back(write);
    EXPECT_EQ(traces,
              (std::vector<std::string>{"bias-flip: '<blank>'(5.0) -> '\u2581new'(1.0)\n", "bias-flip: '\u2581w12'(5.0) -> '\u2581new'(1.0)\n",
                                        "bias-flip: '<blank>'(5.0) -> '\u2581new'(0.75)\n"}));
}

TEST_F(MultilingualRecogniserTest, OnlyAnArgmaxStepModelDisablesBiasingUntilDecoderJointCanBeLoaded) {
    Manager recogniser;
    recogniser.setCustomVocabulary({CustomVocabularyTerm("New York")});
    EXPECT_EQ(recogniser.snapshot().vocabularyBias, nullptr);  // no tokenizer yet
    const fs::path path = variant({"encoder", "decoder_joint_argmax"});
    recogniser.loadModels(path);
    EXPECT_EQ(recogniser.snapshot().vocabularyBias, nullptr);
    EXPECT_EQ(recogniser.snapshot().vocabularyTerms.size(), 1u);
    EXPECT_EQ(logged("Vocabulary biasing is DISABLED.").size(), 1u);
    EXPECT_EQ(levelOf("Vocabulary biasing is DISABLED."), LogType::error);
    EXPECT_FALSE(recogniser.vocabularyBiasPrefersLogits());

    // With decoder_joint shipped as a package, the next load compiles and loads it for the bias.
    models.write(path, {"decoder_joint"}, Models::packaged({"decoder_joint"}));
    recogniser.loadModels(path);
    const auto s = recogniser.snapshot();
    EXPECT_NE(s.vocabularyBias, nullptr);
    EXPECT_NE(s.decoderJoint, nullptr);
    EXPECT_TRUE(s.decoderJointPredictionOptions);
    EXPECT_TRUE(recogniser.vocabularyBiasPrefersLogits());
    EXPECT_EQ(logged("Compiling decoder_joint.mlpackage").size(), 1u);
    EXPECT_EQ(logged("Loaded decoder_joint for custom vocabulary \u2014 the fused-argmax (B2) path exposes no logits, so biased decoding uses B1")
                  .size(),
              1u);
    EXPECT_EQ(logged("Custom vocabulary active: preferring the logits-producing step decoder over the fused-argmax").size(), 1u);
}

TEST_F(MultilingualRecogniserTest, HeavyWeightsAreCountedAndTermsWithoutUsableSurfacesAreReported) {
    Manager recogniser;
    recogniser.loadModels(variant(barePair));
    std::vector<CustomVocabularyTerm> terms;
    for (int i = 0; i < 8; ++i) terms.emplace_back("term" + std::to_string(i));
    terms.emplace_back("heavy one", 8.0f);
    terms.emplace_back("heavy two", 12.0f);
    recogniser.setCustomVocabulary(terms);
    EXPECT_EQ(logged("Custom vocabulary: 2 term(s) with weight > 6.0 use the 4.5 default instead (a weight that large is a CTC rescoring "
                     "value, not a per-token logit bonus)")
                  .size(),
              1u);
    recogniser.setCustomVocabulary({CustomVocabularyTerm("AI"), CustomVocabularyTerm("Acme", 0.0f)});
    EXPECT_EQ(recogniser.snapshot().vocabularyBias, nullptr);
    EXPECT_EQ(logged("Custom vocabulary: no usable terms after length/weight guards").size(), 1u);
}

// MARK: - Shared preloaded model set

TEST_F(MultilingualRecogniserTest, APreloadRefusesFoldersWithoutADecodePathOrWithAHalfSpeculativeSet) {
    struct Case {
        std::set<std::string> files;
        std::optional<std::string> error;  // the message, or success
        bool lean;
    };
    const std::string batchedError =
        "Speculative-blank asset joint_noencproj_batched present but bare decoder/joint missing \u2014 K=4 needs both. Either add them or remove "
        "the speculative-blank asset.";
    const std::vector<Case> cases{
        {{"encoder", "decoder_joint"}, std::nullopt, true},
        {{"encoder", "decoder", "joint"}, std::nullopt, false},
        {{"encoder", "decoder_joint_argmax", "decoder"}, std::nullopt, false},
        {{"encoder", "decoder"}, "No decode path in %: provide a fused decoder_joint (B1/B3) or both bare decoder.mlmodelc + joint.mlmodelc.", false},
        {{"encoder", "decoder_joint", "joint_noencproj_batched"}, batchedError, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        testing::LogCapture fresh;
        const fs::path path = variant(c.files, {}, "shared" + std::to_string(n++));
        if (c.error) {
            std::string expected = *c.error;
            if (auto at = expected.find('%'); at != std::string::npos) expected.replace(at, 1, path.string());
            try {
                Manager::preloadShared(path);
                ADD_FAILURE() << "preloaded";
            } catch (const ASRError& error) {
                EXPECT_EQ(error.message(), expected);
            }
            continue;
        }
        const auto set = Manager::preloadShared(path);
        EXPECT_EQ(fresh.log->messagesContaining("Lean B1 ship: bare decoder/joint omitted; using fused decode path only.").size(), c.lean ? 1u : 0u);
        EXPECT_EQ(fresh.log->messagesContaining("Shared models preload complete \u2014 ready for N consumers").size(), 1u);
        EXPECT_EQ(set.mlConfiguration, MLModelConfigurationUtils::defaultConfiguration(MLComputeUnits::cpuAndNeuralEngine));
    }
}

TEST_F(MultilingualRecogniserTest, APreloadLoadsEveryFusedModelAndPrefersCompiledBundlesOverPackages) {
    const fs::path path = variant({"encoder", "decoder_joint", "decoder_joint_argmax", "decoder_joint_noencproj"});
    models.write(path, {"decoder_joint", "joint"}, Models::packaged({"decoder_joint", "joint"}));
    const auto set = Manager::preloadShared(path);
    EXPECT_TRUE(set.decoderJoint && set.decoderJointArgmax && set.decoderJointNoEncProj && set.joint);
    EXPECT_EQ(logged("Loaded shared decoder_joint.mlmodelc").size(), 1u);
    EXPECT_EQ(logged("Compiled + loaded shared joint.mlpackage").size(), 1u);
    EXPECT_TRUE(logged("decoder_joint.mlpackage").empty());
    // Packages compile afresh for every preload and leave nothing in the folder.
    EXPECT_FALSE(fs::exists(path / "joint.mlmodelc"));
    Manager::preloadShared(path);
    EXPECT_EQ(logged("Compiled + loaded shared joint.mlpackage").size(), 2u);
    const fs::path missing = folder.path / "nothing";
    fs::create_directories(missing);
    try {
        Manager::preloadShared(missing);
        FAIL();
    } catch (const ASRError& error) {
        EXPECT_EQ(error.message(), "metadata.json not found at " + (missing / "metadata.json").string() + ".");
    }
    testing::writeFile(missing / "metadata.json", "{}");
    try {
        Manager::preloadShared(missing);
        FAIL();
    } catch (const ASRError& error) {
        EXPECT_EQ(error.message(), "Neither encoder.mlmodelc nor encoder.mlpackage found in " + missing.string());
    }
}

TEST_F(MultilingualRecogniserTest, APreloadHonoursOnlyTheBatchedJointsComputeUnits) {
    env.set("TEGLOAUDIO_ENCODER_CU", "cpu");
    env.set("TEGLOAUDIO_JOINT_BATCHED_CU", "cpu_and_gpu");
    const auto set = Manager::preloadShared(variant({"encoder", "decoder", "joint", "joint_noencproj_batched"}));
    EXPECT_EQ(set.encoder->configuration(), set.mlConfiguration);
    EXPECT_EQ(set.jointNoEncProjBatched->configuration().computeUnits, MLComputeUnits::cpuAndGPU);
    EXPECT_TRUE(logged("TEGLOAUDIO_ENCODER_CU").empty());
    // The variable is read before the files are looked for: logged even without a batched joint.
    testing::LogCapture fresh;
    env.set("TEGLOAUDIO_JOINT_BATCHED_CU", "vpu");
    Manager::preloadShared(variant({"encoder", "decoder_joint"}, {}, "lean"));
    EXPECT_EQ(fresh.log->messagesContaining("Unknown value for TEGLOAUDIO_JOINT_BATCHED_CU: VPU; ignoring").size(), 1u);
}

TEST_F(MultilingualRecogniserTest, RecognisersAdoptingOneSetShareItsModelsAndKeepTheirOwnStreamState) {
    const auto set = Manager::preloadShared(variant({"encoder", "decoder", "joint", "decoder_joint", "joint_noencproj_batched"},
                                                    Models::stateful()));
    EXPECT_TRUE(set.encoderIsStateful);
    EXPECT_EQ(logged("Encoder has MLState \u2014 per-stream state will be allocated on consumer init").size(), 1u);
    Manager a, b;
    a.setLanguage("de");
    a.loadFromShared(set);
    b.loadFromShared(set);
    const auto sa = a.snapshot(), sb = b.snapshot();
    EXPECT_EQ(sa.encoder, set.encoder);
    EXPECT_EQ(sb.encoder, set.encoder);
    EXPECT_EQ(sa.tokenizer, sb.tokenizer);
    EXPECT_EQ(sa.jointNoEncProjBatchedK, 4);
    EXPECT_EQ(sa.currentLanguageCode, "de");
    EXPECT_EQ(sa.currentPromptId, 0);
    EXPECT_EQ(sa.modelDirectory, std::nullopt);
    ASSERT_TRUE(sa.encoderState && sb.encoderState);
    EXPECT_NE(sa.encoderState, sb.encoderState);
    EXPECT_NE(sa.hState, sb.hState);
    EXPECT_NE(sa.melExtractor->mel, sb.melExtractor->mel);
    ASSERT_TRUE(sa.decoderJointPredictionOptions && sb.decoderJointPredictionOptions);
    EXPECT_NE(sa.decoderJointPredictionOptions->outputBackings.at("logits"), sb.decoderJointPredictionOptions->outputBackings.at("logits"));
    EXPECT_EQ(values(sa.tokenLenBuf), std::vector<double>{1});

    // A prediction on one stream's state leaves the other's untouched.
    const MLDictionaryFeatureProvider input(MLArrayMap{{"mel", MLMultiArray::make({1, Models::mels, 65}, DT::float32)},
                                                       {"mel_length", testing::scalarArray(65)},
                                                       {"prompt_id", testing::scalarArray(0)}});
    set.encoder->prediction(input, *sa.encoderState);
    EXPECT_EQ(values(sa.encoderState->tensor("cache_time_state")), std::vector<double>(2 * 16 * 2, 1));
    EXPECT_TRUE(allZero(sb.encoderState->tensor("cache_time_state")));

    // Adoption warms nothing up and rebuilds no bias.
    EXPECT_TRUE(logged("Model warm-up complete").empty());
    EXPECT_EQ(models.totalCalls(), 1);
    EXPECT_EQ(logged("Nemotron multilingual manager initialized from shared models (560ms chunks).").size(), 2u);
}

TEST_F(MultilingualRecogniserTest, ASetWhoseIdsDoNotFitIsRefusedBeforeTheRecogniserChanges) {
    auto set = Manager::preloadShared(variant({"encoder", "decoder_joint"}));
    Manager recogniser;
    recogniser.loadFromShared(set);
    auto bad = set;
    bad.config.blankIdx = int64_t{1} << 40;
    EXPECT_THROW(recogniser.loadFromShared(bad), ASRError);
    EXPECT_EQ(recogniser.snapshot().config, set.config);
    Models::Options zeroChunk;
    zeroChunk.metadata = Models::metadata(R"(, "chunk_mel_frames": 0)");
    EXPECT_THROW(Manager::preloadShared(variant({"encoder", "decoder_joint"}, zeroChunk, "zero")), ASRError);
}

TEST_F(MultilingualRecogniserTest, AdoptingASecondSetReplacesModelsAndStateButKeepsTheTranscript) {
    const auto stateful = Manager::preloadShared(variant({"encoder", "decoder", "joint"}, Models::stateful(), "one"));
    const auto plain = Manager::preloadShared(variant({"encoder", "decoder_joint"}, {}, "two"));
    Manager recogniser;
    recogniser.loadFromShared(stateful);
    recogniser.loadFromShared(plain);
    const auto s = recogniser.snapshot();
    EXPECT_EQ(s.encoder, plain.encoder);
    EXPECT_EQ(s.decoder, nullptr);
    EXPECT_EQ(s.encoderState, nullptr);  // a state of the other encoder cannot serve this one
}

}  // namespace
}  // namespace teglo::multilingual_recogniser_tests
