#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "../Streaming/ScriptedStreamingModels.hpp"
#include "../Support/LogCapture.hpp"
#include "../Support/ModelFolder.hpp"
#include "../Support/ModelHubFixture.hpp"
#include "../Support/TestAudio.hpp"
#include "TegloAudio/ASR/Paraformer/ParaformerManager.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using Rows = std::vector<std::vector<float>>;
using testing::feature;

// Ids 10 and 13 have empty texts; 14 is past the table.
const char* const paraformerTestVocabulary =
    "[\"<blank>\", \"<s>\", \"</s>\", \"\xE4\xBD\xA0\", \"\xE5\xA5\xBD\", \"\xE2\x96\x81" "ab@@\", \"\xE2\x96\x81" "cd\", \"e@@\", \"f@@\", \"g\", "
    "\"\", \"h@@\", \"\xE2\x96\x81\xE4\xB8\x96\xE7\x95\x8C\", \"\"]";
constexpr int64_t paraformerTestVocabularySize = 15;

// A preprocessor giving one frame per 160 samples (`frameCount` overrides it) whose first feature
// is the frame's first sample × 32768 rounded; an encoder (half precision) copying that value
// into its row's first entry and the frame index into the second; weights 1 for a frame of a
// non-zero value (so each fires its own token), 0 otherwise; a decoder scoring each embedding's
// first entry as the token of its position (blank after `tn`).
class ParaformerModelSet {
public:
    explicit ParaformerModelSet(const fs::path& folder, std::string suffix = ".mlmodelc", const std::string& variant = "") {
        models_.write(folder, "ParaformerPreprocessor" + suffix,
                      {{feature("waveform", DT::float32, {1, -1})}, {feature("features", DT::float32, {1, -1, 560})}},
                      [this](const MLArrayMap& in) {
                          const auto& wave = *in.at("waveform");
                          const int64_t n = wave.shape()[1];
                          const int64_t frames = frameCount >= 0 ? frameCount : n / 160;
                          auto out = MLMultiArray::make({1, frames, 560}, DT::float32);
                          // Frames past the audio are silent but for a token at frame 550.
                          for (int64_t t = 0; t < frames; ++t) (*out)[t * 560] = t * 160 < n ? std::round(wave[t * 160]) : (t == 550 ? 3 : 0);
                          return MLArrayMap{{"features", out}};
                      });
        models_.write(folder, "ParaformerEncoder" + variant + suffix,
                      {{feature("speech", DT::float32, {1, -1, 560}), feature("speech_lengths", DT::int32, {1})},
                       {feature("enc_out", DT::float16, {1, -1, 512})}},
                      [this](const MLArrayMap& in) {
                          const auto& speech = *in.at("speech");
                          const int64_t bucket = speech.shape()[1];
                          encoderCalls.push_back({bucket, static_cast<int64_t>((*in.at("speech_lengths"))[0])});
                          auto out = MLMultiArray::make({1, encoderRows >= 0 ? encoderRows : bucket, 512}, DT::float16);
                          for (int64_t t = 0; t < out->shape()[1]; ++t) {
                              (*out)[t * 512] = t < bucket ? speech[t * 560] : 0;
                              (*out)[t * 512 + 1] = static_cast<double>(t);
                          }
                          return MLArrayMap{{"enc_out", out}};
                      });
        models_.write(folder, "ParaformerCifAlphas" + suffix,
                      {{feature("enc_out", DT::float16, {1, -1, 512})}, {feature("alphas", DT::float32, {1, -1})}}, [this](const MLArrayMap& in) {
                          const auto& enc = *in.at("enc_out");
                          const int64_t frames = alphaCount >= 0 ? alphaCount : enc.shape()[1];
                          auto out = MLMultiArray::make({1, frames}, DT::float32);
                          for (int64_t t = 0; t < frames; ++t) (*out)[t] = enc[t * 512] > 0 ? 1.0 : 0.0;
                          return MLArrayMap{{"alphas", out}};
                      });
        models_.write(folder, "ParaformerDecoder" + variant + suffix,
                      {{feature("enc", DT::float32, {1, 512, 512}), feature("elen", DT::int32, {1}), feature("ac", DT::float32, {1, 128, 512}),
                        feature("tn", DT::int32, {1})},
                       {feature("logits", DT::float16, {1, 128, paraformerTestVocabularySize})}},
                      [this](const MLArrayMap& in) {
                          const auto& enc = *in.at("enc");
                          const auto& ac = *in.at("ac");
                          const auto elen = static_cast<int64_t>((*in.at("elen"))[0]);
                          const auto tn = static_cast<int64_t>((*in.at("tn"))[0]);
                          // The padding past the valid rows must be zeros; the valid rows carry the frame index.
                          bool clean = true;
                          for (int64_t i = 0; i < 512 * 512; ++i)
                              if (i / 512 >= elen ? enc[i] != 0 : (i % 512 == 1 && enc[i] != static_cast<double>(i / 512))) clean = false;
                          for (int64_t i = tn * 512; i < 128 * 512; ++i)
                              if (ac[i] != 0) clean = false;
                          decoderCalls.push_back({elen, tn, clean ? 1 : 0});
                          auto out = MLMultiArray::make({1, 128, paraformerTestVocabularySize}, DT::float16);
                          for (int64_t k = 0; k < 128; ++k) {
                              const auto value = k < tn ? static_cast<int64_t>(std::lround(ac[k * 512])) : 0;
                              (*out)[k * paraformerTestVocabularySize + (value >= 0 && value < paraformerTestVocabularySize ? value : 0)] = 1.0;
                          }
                          return MLArrayMap{{"logits", out}};
                      });
        testing::writeFile(folder / "vocab.json", paraformerTestVocabulary);
    }
    int64_t frameCount = -1;
    int64_t encoderRows = -1;
    int64_t alphaCount = -1;
    std::vector<std::array<int64_t, 2>> encoderCalls;
    std::vector<std::array<int64_t, 3>> decoderCalls;  // elen, tn, padding clean

private:
    testing::ScriptedModelSet models_;
};

/// Decoder scores choosing `ids` in order.
std::shared_ptr<MLMultiArray> oneHotLogits(const std::vector<int64_t>& ids) {
    auto logits = MLMultiArray::make({1, static_cast<int64_t>(ids.size()), paraformerTestVocabularySize}, DT::float32);
    for (size_t k = 0; k < ids.size(); ++k) (*logits)[static_cast<int64_t>(k) * paraformerTestVocabularySize + ids[k]] = 1.0;
    return logits;
}

std::map<int64_t, std::string> paraformerVocabulary() {
    testing::TestAudioFolder folder;
    ParaformerModelSet set(folder.path());
    return ParaformerModels::load(folder.path(), ParaformerPrecision::fp16).vocabulary;
}

void expectRows(const Rows& actual, const Rows& expected, const std::string& label) {
    ASSERT_EQ(actual.size(), expected.size()) << label;
    for (size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i].size(), expected[i].size()) << label << " row " << i;
        for (size_t k = 0; k < actual[i].size(); ++k) EXPECT_NEAR(actual[i][k], expected[i][k], 1e-6) << label << " row " << i << " entry " << k;
    }
}

void expectSegments(const std::vector<TimestampedSegment>& actual, const std::vector<TimestampedSegment>& expected, const std::string& label) {
    ASSERT_EQ(actual.size(), expected.size()) << label;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].text, expected[i].text) << label << " " << i;
        EXPECT_NEAR(actual[i].startTime, expected[i].startTime, 1e-9) << label << " " << i;
        EXPECT_NEAR(actual[i].endTime, expected[i].endTime, 1e-9) << label << " " << i;
    }
}

TEST(ParaformerCif, IntegratesAndFires) {
    const Rows three{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    struct Case {
        const char* label;
        Rows rows;
        std::vector<float> alphas;
        std::vector<int64_t> fireFrames;
        Rows embeds;
    };
    const std::vector<Case> cases{
        // The second frame crosses (1.2: 0.4 used, 0.2 carried), the tail fires the rest.
        {"0.6 each", three, {0.6f, 0.6f, 0.6f}, {1, 3}, {{0.6f, 0.4f, 0}, {0, 0.2f, 0.6f}}},
        {"sum 0.5, tail short", three, {0.2f, 0.2f, 0.1f}, {}, {}},
        {"no rows", {}, {}, {}, {}},
        {"exact ones, tail short", {{1, 2}, {3, 4}}, {1, 1}, {0, 1}, {{1, 2}, {3, 4}}},
        // A frame fires once however far its weight carries; the carried 1.5 fires on the tail.
        {"one heavy frame", {{2, 4}}, {2.5f}, {0, 1}, {{2, 4}, {3, 6}}},
        {"weights beyond the rows are unused", {{1}}, {0.6f, 0.9f}, {1}, {{0.6f}}},
        {"empty rows", {{}, {}, {}}, {0.6f, 0.6f, 0.6f}, {1, 3}, {{}, {}}},
    };
    for (const auto& c : cases) {
        const auto fired = ParaformerCif::integrateAndFireWithFireFrames(c.rows, c.alphas);
        EXPECT_EQ(fired.fireFrames, c.fireFrames) << c.label;
        expectRows(fired.embeds, c.embeds, c.label);
    }
    EXPECT_THROW(ParaformerCif::integrateAndFireWithFireFrames(three, std::vector<float>{1, 1}), std::invalid_argument);
}

TEST(ParaformerManager, TimingHelpers) {
    struct FireCase {
        std::vector<float> alphas;
        float threshold;
        std::vector<int64_t> indices;
    };
    for (const auto& c : std::vector<FireCase>{{{}, 1.0f, {}},
                                               {{0.5f, 0.5f, 0.5f, 0.5f}, 1.0f, {1, 3}},
                                               {{0.6f, 0.6f, 0.6f}, 0.9999f, {1}},
                                               {{2.5f, 0, 0}, 1.0f, {0, 1}},  // one per index, 1 taken each time
                                               {{0.99995f}, 0.9999f, {0}}})
        EXPECT_EQ(ParaformerManager::cifWoHiddenFireIndices(c.alphas, c.threshold), c.indices) << c.alphas.size();

    // Whole hops of 160 samples only.
    struct EnvelopeCase {
        size_t samples;
        size_t values;
    };
    for (const auto& c : std::vector<EnvelopeCase>{{0, 0}, {100, 0}, {160, 0}, {161, 1}, {320, 2}, {479, 2}})
        EXPECT_EQ(ParaformerManager::energyEnvelope(std::vector<float>(c.samples, 0.5f), 16000, 0.01).size(), c.values) << c.samples;
    std::vector<float> twoLevels(320, 0.5f);
    std::fill(twoLevels.begin() + 160, twoLevels.end(), -0.25f);
    EXPECT_EQ(ParaformerManager::energyEnvelope(twoLevels, 16000, 0.01), (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(ParaformerManager::energyEnvelope(std::vector<float>(5, 1.0f), 16000, 0.00001).size(), 5u);  // a hop of at least one

    EXPECT_EQ(ParaformerManager::smooth({3, 0, 0, 6}, 3), (std::vector<float>{1.5f, 1, 2, 3}));
    EXPECT_EQ(ParaformerManager::smooth({3, 0, 6}, 3), (std::vector<float>{3, 0, 6}));
    EXPECT_EQ(ParaformerManager::smooth({3, 0, 6}, 1), (std::vector<float>{3, 0, 6}));

    struct PercentileCase {
        std::vector<float> values;
        double q;
        float result;
    };
    for (const auto& c : std::vector<PercentileCase>{{{}, 0.5, 0}, {{4, 1, 3, 2}, 0.5, 2}, {{4, 1, 3, 2}, 0.1, 1}, {{4, 1, 3, 2}, 1.0, 4},
                                                     {{4, 1}, 7.0, 4}, {{4, 1}, -1.0, 1}})
        EXPECT_EQ(ParaformerManager::percentile(c.values, c.q), c.result) << c.q;
}

TEST(ParaformerManager, PlainAndTimedTextOfWordPieces) {
    const auto vocabulary = paraformerVocabulary();
    struct Case {
        std::vector<int64_t> ids;
        std::string text;
        std::vector<std::string> segments;
    };
    const std::vector<Case> cases{
        {{3, 4}, "\xE4\xBD\xA0\xE5\xA5\xBD", {"\xE4\xBD\xA0", "\xE5\xA5\xBD"}},
        // Plain text keeps "@@" and spaces at "▁"; timed text joins the pieces.
        {{5, 6}, "ab@@ cd", {"abcd"}},
        {{7, 8, 9, 3}, "e@@f@@g\xE4\xBD\xA0", {"efg", "\xE4\xBD\xA0"}},
        {{3, 11}, "\xE4\xBD\xA0h@@", {"\xE4\xBD\xA0", "h"}},
        {{12, 3}, "\xE4\xB8\x96\xE7\x95\x8C\xE4\xBD\xA0", {"\xE4\xB8\x96\xE7\x95\x8C", "\xE4\xBD\xA0"}},
        // Special, unknown and empty tokens are dropped.
        {{0, 1, 3, 2, 14, 10, 4}, "\xE4\xBD\xA0\xE5\xA5\xBD", {"\xE4\xBD\xA0", "\xE5\xA5\xBD"}},
        {{0, 10, 13}, "", {}},
    };
    for (const auto& c : cases) {
        const auto logits = oneHotLogits(c.ids);
        EXPECT_EQ(ParaformerManager::decode(*logits, static_cast<int64_t>(c.ids.size()), vocabulary), c.text);
        std::vector<float> alphas(c.ids.size() * 2, 0.5f);
        std::vector<std::string> texts;
        for (const auto& segment : ParaformerManager::decodeWithTimestamps(*logits, static_cast<int64_t>(c.ids.size()), alphas,
                                                                           std::vector<float>(16000, 0.0f), vocabulary))
            texts.push_back(segment.text);
        EXPECT_EQ(texts, c.segments) << c.text;
    }
    // Only the first rows count.
    EXPECT_EQ(ParaformerManager::decode(*oneHotLogits({3, 4}), 1, vocabulary), "\xE4\xBD\xA0");

    // A joined segment runs from its first piece's start to its last piece's end.
    const std::vector<float> alphas{0.34f, 0, 0, 0.34f, 0, 0, 0.34f};
    const std::vector<float> silence(16000, 0.0f);
    const auto apart = ParaformerManager::decodeWithTimestamps(*oneHotLogits({3, 4, 12}), 3, alphas, silence, vocabulary);
    const auto joined = ParaformerManager::decodeWithTimestamps(*oneHotLogits({5, 6, 12}), 3, alphas, silence, vocabulary);
    ASSERT_EQ(apart.size(), 3u);
    expectSegments(joined, {{apart[0].startTime, apart[1].endTime, "abcd"}, {apart[2].startTime, apart[2].endTime, "\xE4\xB8\x96\xE7\x95\x8C"}},
                   "joined");
}

TEST(ParaformerManager, TimedPlacement) {
    const auto vocabulary = paraformerVocabulary();
    // Fires at 0.04, 0.22 and 0.38 s (and 0.42 s after the tail): gaps 0.18 and 0.16, so the last
    // token lasts min(remaining audio, 0.4).
    const std::vector<float> alphas{0.34f, 0, 0, 0.34f, 0, 0, 0.34f};
    const auto logits = oneHotLogits({3, 4, 12});
    const auto burst = [](std::vector<float> audio, size_t firstHop, size_t hops) {
        std::fill(audio.begin() + static_cast<std::ptrdiff_t>(firstHop * 160), audio.begin() + static_cast<std::ptrdiff_t>((firstHop + hops) * 160),
                  0.5f);
        return audio;
    };
    const std::string a = "\xE4\xBD\xA0", b = "\xE5\xA5\xBD", c = "\xE4\xB8\x96\xE7\x95\x8C";
    struct Case {
        const char* label;
        std::vector<float> audio;
        std::vector<TimestampedSegment> segments;
    };
    const std::vector<Case> cases{
        // Silence: end to end from 0, each as long as the gap to the next fire.
        {"silence 1 s", std::vector<float>(16000, 0.0f), {{0, 0.18, a}, {0.18, 0.34, b}, {0.34, 0.74, c}}},
        {"silence 0.5 s", std::vector<float>(8000, 0.0f), {{0, 0.18, a}, {0.18, 0.34, b}, {0.34, 0.46, c}}},
        // Under 0.1 s left: the last token takes 0.1 s, cut at the audio's end.
        {"silence 0.4 s", std::vector<float>(6400, 0.0f), {{0, 0.18, a}, {0.18, 0.34, b}, {0.34, 0.4, c}}},
        // No envelope: all fall back, never past the end.
        {"160 samples", std::vector<float>(160, 0.5f), {{0, 0.01, a}, {0.01, 0.01, b}, {0.01, 0.01, c}}},
        // Speech in hops 10-19 (smoothed: 9-20) holds the first token; the others follow it.
        {"one burst", burst(std::vector<float>(16000, 0.0f), 10, 10), {{0.09, 0.20, a}, {0.20, 0.36, b}, {0.36, 0.76, c}}},
        // A second burst (29-40) holds the second token, the gap before it skipped.
        {"two bursts", burst(burst(std::vector<float>(16000, 0.0f), 10, 10), 30, 10), {{0.09, 0.20, a}, {0.29, 0.40, b}, {0.40, 0.80, c}}},
    };
    for (const auto& k : cases) {
        const auto segments = ParaformerManager::decodeWithTimestamps(*logits, 3, alphas, k.audio, vocabulary);
        expectSegments(segments, k.segments, k.label);
        for (size_t i = 1; i < segments.size(); ++i) EXPECT_GT(segments[i].startTime, segments[i - 1].endTime - 0.01) << k.label;
    }
    // Of two runs the one centred nearest the fire (0.26 s) wins over the earlier one.
    const auto nearest = ParaformerManager::decodeWithTimestamps(*oneHotLogits({3}), 1, std::vector<float>{0, 0, 0, 0, 0.6f},
                                                                 burst(burst(std::vector<float>(16000, 0.0f), 2, 4), 22, 8), vocabulary);
    expectSegments(nearest, {{0.21, 0.30, a}}, "nearest run");
    // No weights: too few fires even after scaling.
    EXPECT_TRUE(ParaformerManager::decodeWithTimestamps(*logits, 3, std::vector<float>{}, std::vector<float>(16000, 0.0f), vocabulary).empty());
}

TEST(ParaformerManager, TranscribesThroughTheModels) {
    testing::LogCapture capture;
    testing::TestAudioFolder folder;
    ParaformerModelSet set(folder.path());
    ParaformerManager manager(ParaformerModels::load(folder.path(), ParaformerPrecision::fp16));
    const auto audio = testing::idFrames({3, 0, 4, 0, 0, 12, 5, 0, 6});
    EXPECT_EQ(manager.transcribe(audio), "\xE4\xBD\xA0\xE5\xA5\xBD \xE4\xB8\x96\xE7\x95\x8C ab@@ cd");
    EXPECT_EQ(set.encoderCalls, (std::vector<std::array<int64_t, 2>>{{128, 9}}));
    EXPECT_EQ(set.decoderCalls, (std::vector<std::array<int64_t, 3>>{{9, 5, 1}}));

    const auto segments = manager.transcribeWithTimestamps(audio);
    std::vector<std::string> texts;
    for (const auto& segment : segments) texts.push_back(segment.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"\xE4\xBD\xA0", "\xE5\xA5\xBD", "\xE4\xB8\x96\xE7\x95\x8C", "abcd"}));
    for (const auto& segment : segments) {
        EXPECT_GE(segment.startTime, 0);
        EXPECT_LE(segment.endTime, static_cast<double>(audio.size()) / 16000.0 + 1e-9);
    }

    // Nothing fires: no decoder call.
    set.decoderCalls.clear();
    EXPECT_EQ(manager.transcribe(testing::idFrames({0, 0, 0})), "");
    EXPECT_TRUE(manager.transcribeWithTimestamps(testing::idFrames({0, 0})).empty());
    EXPECT_TRUE(set.decoderCalls.empty());

    // A recorded file goes through the converter unchanged.
    std::ofstream(folder.path() / "ids.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(audio.data()), static_cast<std::streamsize>(audio.size() * sizeof(float)));
    folder.run("sox -t raw -r 16000 -e floating-point -b 32 -c 1 ids.raw ids.wav");
    EXPECT_EQ(manager.transcribe(folder.path() / "ids.wav"), "\xE4\xBD\xA0\xE5\xA5\xBD \xE4\xB8\x96\xE7\x95\x8C ab@@ cd");
    EXPECT_EQ(manager.transcribeWithTimestamps(folder.path() / "ids.wav").size(), 4u);
    EXPECT_ANY_THROW(manager.transcribe(folder.path() / "missing.wav"));
}

TEST(ParaformerManager, LongAudioIsCutAndTokensAreLimited) {
    testing::LogCapture capture;
    testing::TestAudioFolder folder;
    ParaformerModelSet set(folder.path());
    ParaformerManager manager(ParaformerModels::load(folder.path(), ParaformerPrecision::fp16));

    // 600 frames (frame 550 holds a token): the encoder sees 512, the token never appears.
    set.frameCount = 600;
    EXPECT_EQ(manager.transcribe(testing::idFrames({4})), "\xE5\xA5\xBD");
    EXPECT_EQ(set.encoderCalls, (std::vector<std::array<int64_t, 2>>{{512, 512}}));
    EXPECT_EQ(capture.log->messagesContaining("audio too long (600 frames); truncating to 512").size(), 1u);

    // 140 frames that each fire: the decoder gets the first 128.
    set.frameCount = -1;
    set.decoderCalls.clear();
    std::vector<int> ids(140, 3);
    ids[127] = 4;
    ids[128] = 9;
    const auto text = manager.transcribe(testing::idFrames(ids));
    EXPECT_EQ(set.decoderCalls, (std::vector<std::array<int64_t, 3>>{{140, 128, 1}}));
    std::string expected;
    for (int i = 0; i < 127; ++i) expected += "\xE4\xBD\xA0";
    EXPECT_EQ(text, expected + "\xE5\xA5\xBD");
}

TEST(ParaformerManager, MissingAndShortOutputsFail) {
    testing::TestAudioFolder folder;
    ParaformerModelSet set(folder.path());
    ParaformerManager manager(ParaformerModels::load(folder.path(), ParaformerPrecision::fp16));
    const auto expectFailure = [&](const std::string& message, const std::string& label) {
        try {
            manager.transcribe(testing::idFrames({3, 4}));
            ADD_FAILURE() << label;
        } catch (const ASRError& error) {
            EXPECT_EQ(error.message(), message) << label;
        }
    };
    set.alphaCount = 1;
    expectFailure("Paraformer CifAlphas produced `alphas` of shape [1, 1] for 2 frames", "short alphas");
    set.alphaCount = -1;
    set.encoderRows = 1;
    expectFailure("Paraformer encoder produced `enc_out` of shape [1, 1, 512] for 2 frames", "short enc_out");

    // Each model in turn without its output.
    struct Case {
        const char* bundle;
        MLModelDescription description;
        const char* message;
    };
    const std::vector<Case> cases{
        {"ParaformerPreprocessor", {{feature("waveform", DT::float32, {1, -1})}, {}}, "Paraformer preprocessor produced no `features`"},
        {"ParaformerEncoder", {{feature("speech", DT::float32, {1, -1, 560}), feature("speech_lengths", DT::int32, {1})}, {}},
         "Paraformer encoder produced no `enc_out`"},
        {"ParaformerCifAlphas", {{feature("enc_out", DT::float16, {1, -1, 512})}, {}}, "Paraformer CifAlphas produced no `alphas`"},
        {"ParaformerDecoder",
         {{feature("enc", DT::float32, {1, 512, 512}), feature("elen", DT::int32, {1}), feature("ac", DT::float32, {1, 128, 512}),
           feature("tn", DT::int32, {1})},
          {}},
         "Paraformer decoder produced no `logits`"},
    };
    for (const auto& c : cases) {
        testing::TestAudioFolder broken;
        ParaformerModelSet good(broken.path());
        testing::ScriptedModelSet empty;
        empty.write(broken.path(), std::string(c.bundle) + ".mlmodelc", c.description, [](const MLArrayMap&) { return MLArrayMap{}; });
        ParaformerManager failing(ParaformerModels::load(broken.path(), ParaformerPrecision::fp16));
        try {
            failing.transcribe(testing::idFrames({3, 4}));
            ADD_FAILURE() << c.bundle;
        } catch (const ASRError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

TEST(ParaformerManager, LoadsFromTheHubOrFromPackages) {
    testing::ModelHubFixture f;
    f.hub.env.set("XDG_DATA_HOME", f.local.path().c_str());
    ParaformerModelSet set(f.hubRepository(Repo::paraformerLargeZh));
    ParaformerModelSet int8(f.hubRepository(Repo::paraformerLargeZh), ".mlmodelc", "_int8");
    const auto manager = f.run([&] { return ParaformerManager::load(ParaformerPrecision::int8, f.recorder(), f.options()); });
    EXPECT_EQ(manager->models().vocabulary.size(), 14u);
    EXPECT_EQ(manager->transcribe(testing::idFrames({12, 4})), "\xE4\xB8\x96\xE7\x95\x8C\xE5\xA5\xBD");

    testing::TestAudioFolder folder;
    ParaformerModelSet packages(folder.path(), ".mlpackage");
    ParaformerManager fromPackages(ParaformerModels::load(folder.path(), ParaformerPrecision::fp16));
    EXPECT_EQ(fromPackages.transcribe(testing::idFrames({4, 0, 3})), "\xE5\xA5\xBD\xE4\xBD\xA0");
}

}  // namespace
}  // namespace teglo
