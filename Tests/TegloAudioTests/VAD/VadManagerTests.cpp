#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

#include "../Streaming/ScriptedStreamingModels.hpp"
#include "../Support/LogCapture.hpp"
#include "../Support/ModelHubFixture.hpp"
#include "../Support/TestAudio.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/VAD/VadManager.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::feature;

// A scripted detector: the probability is the first new sample of the block (so a block filled
// with p scores p), the next hidden state is the given one plus one in every element (a call
// counter), the next cell state holds the 64 context samples the model saw. It records every
// audio input.
class VadModel {
public:
    explicit VadModel(const fs::path& folder, std::vector<std::string> dropped = {}, std::string probabilityName = "vad_output") {
        const MLModelDescription description{
            {feature("audio_input", DT::float32, {1, 4160}), feature("hidden_state", DT::float32, {1, 128}),
             feature("cell_state", DT::float32, {1, 128})},
            {feature(probabilityName, DT::float32, {1, 1}), feature("new_hidden_state", DT::float32, {1, 128}),
             feature("new_cell_state", DT::float32, {1, 128})}};
        models_.write(folder, ModelNames::VAD::sileroVadFile, testing::withoutOutputs(description, dropped),
                      [this, probabilityName](const MLArrayMap& in) {
                          const auto& audio = *in.at("audio_input");
                          {
                              std::lock_guard lock(mutex_);
                              audioInputs_.push_back(testing::elements(audio));
                              hiddenInputs_.push_back(testing::elements(*in.at("hidden_state")));
                          }
                          auto probability = MLMultiArray::make({1, 1}, DT::float32);
                          (*probability)[0] = audio[64];
                          auto hidden = MLMultiArray::make({1, 128}, DT::float32);
                          auto cell = MLMultiArray::make({1, 128}, DT::float32);
                          for (int i = 0; i < 128; ++i) (*hidden)[i] = (*in.at("hidden_state"))[i] + 1;
                          for (int i = 0; i < 64; ++i) (*cell)[i] = audio[i];
                          return MLArrayMap{{probabilityName, probability}, {"new_hidden_state", hidden}, {"new_cell_state", cell}};
                      });
        bundle_ = folder / ModelNames::VAD::sileroVadFile;
    }
    std::shared_ptr<MLModel> load() const { return MLModel::load(bundle_); }
    std::vector<std::vector<double>> audioInputs() {
        std::lock_guard lock(mutex_);
        return audioInputs_;
    }
    std::vector<std::vector<double>> hiddenInputs() {
        std::lock_guard lock(mutex_);
        return hiddenInputs_;
    }

private:
    testing::ScriptedModelSet models_;
    fs::path bundle_;
    std::mutex mutex_;
    std::vector<std::vector<double>> audioInputs_;
    std::vector<std::vector<double>> hiddenInputs_;
};

std::vector<float> ramp(size_t n) {
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(i + 1) / 8192.0f;
    return out;
}

TEST(VadManager, BlocksAreBroughtTo4096SamplesAndTheContextIsTheirTail) {
    testing::LogCapture capture;
    testing::TestAudioFolder folder;
    VadModel model(folder.path());
    VadManager vad(VadConfig::default_(), model.load());
    EXPECT_EQ(capture.log->messagesContaining("VAD initialized with provided model").size(), 1u);
    struct Case {
        size_t length;
        float expectedLast;  // sample 4095 of the block the model sees
    };
    for (const auto& c : {Case{4000, 4000.0f / 8192}, Case{5000, 4096.0f / 8192}, Case{0, 0.0f}, Case{4096, 4096.0f / 8192}}) {
        SCOPED_TRACE(c.length);
        const auto samples = ramp(c.length);
        const auto before = model.audioInputs().size();
        const auto result = vad.processChunk(samples);
        const auto input = model.audioInputs().at(before);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(input[static_cast<size_t>(i)], 0.0);  // initial context
        for (size_t i = 0; i < 4096; ++i) {
            const float expected = i < c.length ? samples[i] : (c.length == 0 ? 0.0f : samples.back());
            ASSERT_FLOAT_EQ(static_cast<float>(input[64 + i]), expected) << i;
        }
        EXPECT_FLOAT_EQ(static_cast<float>(input[64 + 4095]), c.expectedLast);
        ASSERT_EQ(result.outputState.context.size(), 64u);
        for (size_t i = 0; i < 64; ++i) EXPECT_FLOAT_EQ(result.outputState.context[i], static_cast<float>(input[64 + 4032 + i]));
    }
}

TEST(VadManager, BatchHandsEachBlocksStateToTheNext) {
    testing::TestAudioFolder folder;
    VadModel model(folder.path());
    VadManager vad(VadConfig::default_(), model.load());
    const auto samples = ramp(10000);
    const auto results = vad.processAudioSamples(samples);
    ASSERT_EQ(results.size(), 3u);
    const auto hidden = model.hiddenInputs();
    ASSERT_EQ(hidden.size(), 3u);
    for (size_t call = 0; call < 3; ++call) EXPECT_EQ(hidden[call][0], static_cast<double>(call)) << call;
    const auto audio = model.audioInputs();
    // The second and third blocks begin with the tail of the block before.
    for (size_t i = 0; i < 64; ++i) {
        EXPECT_FLOAT_EQ(static_cast<float>(audio[1][i]), samples[4032 + i]);
        EXPECT_FLOAT_EQ(static_cast<float>(audio[2][i]), samples[8128 + i]);
    }
    // The last block of 1808 samples is padded with its last sample.
    EXPECT_FLOAT_EQ(static_cast<float>(audio[2][64 + 4095]), samples.back());
    EXPECT_EQ(results[2].outputState.hiddenState[0], 3.0f);
    EXPECT_TRUE(vad.processAudioSamples({}).empty());
}

TEST(VadManager, ShortStatesLeaveZerosAndTheThresholdCountsAsVoice) {
    testing::TestAudioFolder folder;
    VadModel model(folder.path());
    VadManager vad(VadConfig{0.5f, false, MLComputeUnits::cpuOnly}, model.load());
    const VadState shortState{{5.0f, 6.0f}, std::vector<float>(300, 1.0f), {0.25f}};
    const auto result = vad.processChunk(std::vector<float>(4096, 0.5f), shortState);
    EXPECT_TRUE(result.isVoiceActive);
    EXPECT_FLOAT_EQ(result.probability, 0.5f);
    const auto hidden = model.hiddenInputs().back();
    EXPECT_EQ(hidden[0], 5.0);
    EXPECT_EQ(hidden[1], 6.0);
    for (size_t i = 2; i < 128; ++i) ASSERT_EQ(hidden[i], 0.0);
    const auto audio = model.audioInputs().back();
    EXPECT_EQ(audio[0], 0.25);
    for (size_t i = 1; i < 64; ++i) ASSERT_EQ(audio[i], 0.0);
    EXPECT_FALSE(vad.processChunk(std::vector<float>(4096, 0.49f)).isVoiceActive);
}

TEST(VadManager, OutputsAreFoundByNameInAnyCaseAndMissingOnesFail) {
    struct Case {
        std::vector<std::string> dropped;
        std::string probabilityName;
        std::string log;      // empty: the call succeeds
        std::string message;  // the error's payload
    };
    const std::vector<Case> cases{
        {{}, "Model_VAD_Output_0", "", ""},
        {{"vad_output"}, "vad_output", "No vad output found", "No VAD output"},
        {{"new_hidden_state"}, "vad_output", "No new hidden state output found", "No new hidden state output"},
        {{"new_cell_state"}, "vad_output", "No new cell state output found", "No new cell state output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.probabilityName + (c.dropped.empty() ? "" : " without " + c.dropped[0]));
        testing::LogCapture capture;
        testing::TestAudioFolder folder;
        VadModel model(folder.path(), c.dropped, c.probabilityName);
        VadManager vad(VadConfig::default_(), model.load());
        if (c.log.empty()) {
            EXPECT_FLOAT_EQ(vad.processChunk(std::vector<float>(4096, 0.9f)).probability, 0.9f);
            continue;
        }
        try {
            vad.processChunk(std::vector<float>(4096, 0.9f));
            ADD_FAILURE() << "no error";
        } catch (const VadError& error) {
            EXPECT_EQ(error.kind(), VadError::Kind::modelProcessingFailed);
            EXPECT_EQ(error.message(), c.message);
            EXPECT_EQ(std::string(error.what()), "Model processing failed: " + c.message);
        }
        EXPECT_EQ(capture.log->messagesContaining(c.log).size(), 1u);
        // A batch stops at the failing block with the same error.
        EXPECT_THROW(vad.processAudioSamples(std::vector<float>(9000, 0.9f)), VadError);
    }
}

TEST(VadManager, WithoutAModelEveryCallFailsAsNotInitialized) {
    VadManager vad(VadConfig::default_(), std::shared_ptr<MLModel>());
    EXPECT_FALSE(vad.isAvailable());
    const std::vector<float> block(4096, 0.0f);
    try {
        vad.processChunk(block);
        ADD_FAILURE() << "no error";
    } catch (const VadError& error) {
        EXPECT_EQ(error.kind(), VadError::Kind::notInitialized);
        EXPECT_STREQ(error.what(), "VAD system not initialized");
    }
    EXPECT_THROW(vad.processStreamingChunk(block, vad.makeStreamState()), VadError);
    EXPECT_THROW(vad.segmentSpeech(std::span<const float>(block)), VadError);
    EXPECT_STREQ(VadError::modelLoadingFailed().what(), "Failed to load VAD model");
}

TEST(VadManager, FilesAreConvertedTo16kHzMonoFirst) {
    testing::TestAudioFolder folder;
    VadModel model(folder.path());
    VadManager vad(VadConfig::default_(), model.load());
    const auto file = folder.fromSpeech("stereo441.wav", "-r 44100 -c 2");
    const auto samples = AudioConverter().resampleAudioFile(file);
    ASSERT_GT(samples.size(), 16000u);
    EXPECT_EQ(vad.process(fs::path(file)).size(), (samples.size() + 4095) / 4096);
    EXPECT_EQ(vad.process(testing::monoBuffer(std::vector<float>(8192, 0.9f))).size(), 2u);
}

TEST(VadManagerHub, LoadsFromTheHubOnceAndRecoversADamagedBundle) {
    testing::ModelHubFixture f;
    VadModel model(f.hubRepository(Repo::vad));
    const fs::path base = f.local.path() / "TegloAudio";
    const auto make = [&] {
        return f.run([&] { return std::make_unique<VadManager>(VadConfig::default_(), base, f.recorder(), f.options()); });
    };
    auto vad = make();
    EXPECT_TRUE(vad->isAvailable());
    const fs::path bundle = base / "Models" / "silero-vad" / ModelNames::VAD::sileroVadFile;
    EXPECT_TRUE(fs::exists(bundle / "coremldata.bin"));
    EXPECT_EQ(f.logged("VAD model loaded successfully").size(), 1u);
    EXPECT_EQ(f.logged("VAD system initialized in ").size(), 1u);
    const auto downloads = f.fileTargets().size();
    EXPECT_GT(downloads, 0u);
    vad = make();
    EXPECT_EQ(f.fileTargets().size(), downloads);

    testing::writeFile(bundle / "coremldata.bin", "not a manifest");
    vad = make();
    EXPECT_EQ(f.logged("First load failed: ").size(), 1u);
    EXPECT_GT(f.fileTargets().size(), downloads);
    EXPECT_FLOAT_EQ(vad->processChunk(std::vector<float>(4096, 0.9f)).probability, 0.9f);
}

}  // namespace
}  // namespace teglo
