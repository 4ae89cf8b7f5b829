#include <gtest/gtest.h>

#include "../Streaming/ScriptedStreamingModels.hpp"
#include "../Support/LogCapture.hpp"
#include "../Support/ModelFolder.hpp"
#include "../Support/ModelHubFixture.hpp"
#include "../Support/TestAudio.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/SenseVoice/SenseVoiceManager.hpp"
#include "TegloAudio/ASR/Shared/LogitsArgmax.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::feature;

constexpr int64_t senseVoiceTestVocabulary = 12;

// A preprocessor giving one frame per 160 samples (`frameCount` overrides it) whose first
// feature is the frame's first sample × 32768 rounded, and an encoder that scores that value as
// the frame's token (0, blank, when out of the vocabulary) over bucket + 4 output frames.
class SenseVoiceModelSet {
public:
    explicit SenseVoiceModelSet(const fs::path& folder, SenseVoiceEncoderPrecision precision = SenseVoiceEncoderPrecision::fp16,
                                std::string suffix = ".mlmodelc") {
        models_.write(folder, "SenseVoicePreprocessor" + suffix,
                      {{feature("waveform", DT::float32, {1, -1})}, {feature("features", DT::float32, {1, -1, 560})}},
                      [this](const MLArrayMap& in) {
                          const auto& wave = *in.at("waveform");
                          const int64_t n = wave.shape()[1];
                          const int64_t frames = frameCount >= 0 ? frameCount : n / 160;
                          auto out = MLMultiArray::make({1, frames, 560}, DT::float32);
                          for (int64_t t = 0; t < frames && t * 160 < n; ++t) (*out)[t * 560] = std::round(wave[t * 160]);
                          return MLArrayMap{{"features", out}};
                      });
        models_.write(folder, senseVoiceEncoderName(precision) + suffix,
                      {{feature("speech", DT::float32, {1, -1, 560}), feature("speech_lengths", DT::int32, {1}), feature("language", DT::int32, {1}),
                        feature("textnorm", DT::int32, {1})},
                       {feature("ctc_logits", DT::float16, {1, -1, senseVoiceTestVocabulary})}},
                      [this](const MLArrayMap& in) {
                          const auto& speech = *in.at("speech");
                          const int64_t bucket = speech.shape()[1];
                          calls.push_back({bucket, static_cast<int64_t>((*in.at("speech_lengths"))[0]), static_cast<int64_t>((*in.at("language"))[0]),
                                           static_cast<int64_t>((*in.at("textnorm"))[0])});
                          auto out = MLMultiArray::make({1, bucket + 4, senseVoiceTestVocabulary}, DT::float16);
                          for (int64_t t = 0; t < bucket + 4; ++t) {
                              const double v = t < bucket ? speech[t * 560] : 0;
                              const auto token = v >= 0 && v < senseVoiceTestVocabulary ? static_cast<int64_t>(v) : 0;
                              (*out)[t * senseVoiceTestVocabulary + token] = 1.0;
                          }
                          return MLArrayMap{{"ctc_logits", out}};
                      });
        testing::writeFile(folder / "vocab.json",
                           "[\"<blank>\", \"<|en|>\", \"<|NEUTRAL|>\", \"<|Speech|>\", \"<|withitn|>\", \"\xE2\x96\x81hello\", \"\xE2\x96\x81world\", "
                           "\"<|ko|>\", \"!\", \"<||>\", \"a\", \"b\"]");
    }
    int64_t frameCount = -1;
    std::vector<std::array<int64_t, 4>> calls;

private:
    testing::ScriptedModelSet models_;
};

TEST(SenseVoice, BucketsAndGreedyCtc) {
    struct Case {
        int64_t frames, bucket;
    };
    for (const auto& c : std::vector<Case>{{0, 128}, {100, 128}, {128, 128}, {129, 256}, {1500, 1800}, {2500, 1800}})
        EXPECT_EQ(SenseVoiceConfig::pickBucket(c.frames), c.bucket) << c.frames;
    EXPECT_EQ(SenseVoiceManager::collapseFrames({0, 5, 5, 0, 5, 7, 7, 0}), (std::vector<int>{5, 5, 7}));
    EXPECT_TRUE(SenseVoiceManager::collapseFrames({}).empty());
}

TEST(SenseVoice, TagsWordsAndLanguage) {
    using T = SenseVoiceTranscription;
    struct Case {
        std::string raw;
        T expected;
    };
    const std::vector<Case> cases{
        {"<|en|><|NEUTRAL|><|Speech|><|withitn|>hello world", {"hello world", "en", {"en", "NEUTRAL", "Speech", "withitn"}}},
        {"<|HAPPY|><|ko|>an  nyeong", {"an  nyeong", "ko", {"HAPPY", "ko"}}},
        {"<|HAPPY|><|Speech|> words", {"words", "HAPPY", {"HAPPY", "Speech"}}},
        {"plain text", {"plain text", std::nullopt, {}}},
        {"a<||>b", {"ab", "", {""}}},
    };
    for (const auto& c : cases) EXPECT_EQ(SenseVoiceManager::splitTags(c.raw), c.expected) << c.raw;
}

TEST(SenseVoice, ArgmaxPerFrameInSingleAndHalfPrecision) {
    for (DT type : {DT::float32, DT::float16}) {
        auto logits = MLMultiArray::make({1, 3, 4}, type);
        const std::vector<double> values{0.5, 2, 2, 1, -1, -3, -0.5, -2, 0, 0, 0, 0};
        for (size_t i = 0; i < values.size(); ++i) (*logits)[static_cast<int64_t>(i)] = values[i];
        EXPECT_EQ(LogitsArgmax::argmaxPerFrame(*logits, 3), (std::vector<int64_t>{1, 2, 0}));
        EXPECT_EQ(LogitsArgmax::argmaxPerFrame(*logits, 0), std::vector<int64_t>{});
        EXPECT_EQ(LogitsArgmax::argmaxPerFrame(*logits, 10).size(), 3u);
    }
    EXPECT_EQ(LogitsArgmax::widenHalf(0x3800), 0.5f);
    EXPECT_EQ(LogitsArgmax::widenHalf(0x0001), 5.960464477539063e-08f);
}

TEST(SenseVoiceManager, TranscribesThroughBucketsAndTags) {
    testing::LogCapture capture;
    testing::TestAudioFolder folder;
    SenseVoiceModelSet set(folder.path());
    SenseVoiceManager manager(SenseVoiceModels::load(folder.path(), SenseVoiceEncoderPrecision::fp16), 3, 14);
    const auto result = manager.transcribeDetailed(testing::idFrames({1, 2, 3, 4, 0, 5, 5, 0, 5, 6, 8}));
    EXPECT_EQ(result, (SenseVoiceTranscription{"hello hello world!", "en", {"en", "NEUTRAL", "Speech", "withitn"}}));
    EXPECT_EQ(set.calls, (std::vector<std::array<int64_t, 4>>{{128, 11, 3, 14}}));
    EXPECT_EQ(capture.log->messagesContaining("Loaded SenseVoice (encoder: fp16, vocab: 12)").size(), 1u);

    // Beyond 1800 frames the features are cut, with a warning; the last bucket is used.
    set.frameCount = 2500;
    set.calls.clear();
    manager.transcribe(testing::idFrames({7}));
    EXPECT_EQ(set.calls, (std::vector<std::array<int64_t, 4>>{{1800, 1800, 3, 14}}));
    EXPECT_EQ(capture.log->messagesContaining("Audio exceeds max length; truncating 2500 \xE2\x86\x92 1800 frames").size(), 1u);
}

TEST(SenseVoiceModels, VocabularyFormsPackagesAndMissingBundles) {
    testing::TestAudioFolder folder;
    SenseVoiceModelSet set(folder.path(), SenseVoiceEncoderPrecision::fp32, ".mlpackage");
    testing::writeFile(folder.path() / "vocab.json", "{\"12\": \"x\", \"+3\": \"y\", \"name\": \"z\", \"\": \"e\"}");
    const auto models = SenseVoiceModels::load(folder.path(), SenseVoiceEncoderPrecision::fp32);
    EXPECT_EQ(models.vocabulary, (std::unordered_map<int, std::string>{{12, "x"}, {3, "y"}}));
    EXPECT_EQ(models.encoder->configuration().computeUnits, MLComputeUnits::all);
    EXPECT_EQ(models.preprocessor->configuration().computeUnits, MLComputeUnits::cpuOnly);
    for (const char* bad : {"[1, 2]", "{\"1\": 2}", "not json", "\"text\""}) {
        testing::writeFile(folder.path() / "vocab.json", bad);
        try {
            SenseVoiceModels::load(folder.path(), SenseVoiceEncoderPrecision::fp32);
            ADD_FAILURE() << bad;
        } catch (const ASRError& error) {
            EXPECT_EQ(error.message(), "Failed to parse vocab.json (expected array or dict)") << bad;
        }
    }
    try {
        SenseVoiceModels::load(folder.path(), SenseVoiceEncoderPrecision::int8);
        ADD_FAILURE() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.message(), "SenseVoice model not found: SenseVoiceSmall_int8");
    }
}

TEST(SenseVoiceModels, DownloadAndLoadFromTheHub) {
    testing::ModelHubFixture f;
    f.hub.env.set("XDG_DATA_HOME", f.local.path().c_str());
    SenseVoiceModelSet set(f.hubRepository(Repo::senseVoiceSmall), SenseVoiceEncoderPrecision::int8);
    const auto manager = f.run([&] { return SenseVoiceManager::load(SenseVoiceEncoderPrecision::int8, f.recorder(), f.options()); });
    const fs::path folder = f.local.path() / "TegloAudio" / "Models" / "sensevoice-small";
    EXPECT_TRUE(SenseVoiceModels::modelsExist(folder, SenseVoiceEncoderPrecision::int8));
    const auto downloads = f.fileTargets().size();
    EXPECT_GT(downloads, 0u);
    EXPECT_EQ(f.run([&] { return SenseVoiceModels::download(SenseVoiceEncoderPrecision::int8, false, {}, f.options()); }), folder);
    EXPECT_EQ(f.fileTargets().size(), downloads);
    f.run([&] { return SenseVoiceModels::download(SenseVoiceEncoderPrecision::int8, true, {}, f.options()); });
    EXPECT_GT(f.fileTargets().size(), downloads);
    EXPECT_EQ(manager->transcribe(testing::idFrames({7, 10, 11})), "ab");
    EXPECT_EQ(set.calls.front()[2], 0);
    EXPECT_EQ(set.calls.front()[3], 15);
}

}  // namespace
}  // namespace teglo
