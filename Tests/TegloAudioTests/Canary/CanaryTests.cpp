#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../Streaming/ScriptedStreamingModels.hpp"
#include "../Support/LogCapture.hpp"
#include "../Support/ModelFolder.hpp"
#include "../Support/ModelHubFixture.hpp"
#include "../Support/TestAudio.hpp"
#include "TegloAudio/ASR/Canary/CanaryManager.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloPlatform/ModelRuntime/MLModelError.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::feature;

constexpr int64_t vocabularySize = 200;
const std::vector<int32_t> englishPrompt(CanaryConfig::promptEnTranscribePnc.begin(), CanaryConfig::promptEnTranscribePnc.end());

// A scripted Canary set. A window whose first sample is v decodes the ids 100 + 3v, 101 + 3v,
// 102 + 3v, then the end id (after `tokensPerWindow` ids). The preprocessor hands v on as
// feature 0; the encoder writes it at channel 0 of frame 0 and 1.0 at channel 1 of frame 5, so a
// decoder that sees the context untransposed (frame 5, channel 1) decodes id 0 instead. The
// decoder's hidden state at position k holds v and the count of set mask positions; the
// projection turns the count into the step.
class CanaryModelSet {
public:
    explicit CanaryModelSet(const fs::path& folder, CanaryPrecision precision = CanaryPrecision::int4, std::string suffix = ".mlmodelc",
                            int64_t decoderLength = 128, bool withEncoderLength = true) {
        models_.write(folder, "Preprocessor" + suffix,
                      {{feature("audio_signal", DT::float32, {1, 240000}), feature("audio_length", DT::int32, {1})},
                       {feature("processed", DT::float32, {1, 128, 4}), feature("processed_length", DT::int32, {1})}},
                      [this](const MLArrayMap& in) {
                          audioLengths.push_back(static_cast<int64_t>((*in.at("audio_length"))[0]));
                          auto processed = MLMultiArray::make({1, 128, 4}, DT::float32);
                          (*processed)[0] = (*in.at("audio_signal"))[0];
                          return MLArrayMap{{"processed", processed}, {"processed_length", testing::makeArray({1}, DT::int32, {4})}};
                      });
        models_.write(folder, canaryEncoderName(precision) + suffix,
                      {{feature("features", DT::float32, {1, 128, -1}), feature("features_length", DT::int32, {1})},
                       withEncoderLength ? std::vector{feature("encoder", DT::float32, {1, 1024, -1}), feature("encoder_length", DT::int32, {1})}
                                         : std::vector{feature("encoder", DT::float32, {1, 1024, -1})}},
                      [this, withEncoderLength](const MLArrayMap& in) {
                          auto encoder = MLMultiArray::make({1, 1024, encoderFrames}, DT::float32);
                          (*encoder)[0] = (*in.at("features"))[0];
                          if (encoderFrames > 5) (*encoder)[1 * encoderFrames + 5] = 1.0;
                          MLArrayMap out{{"encoder", encoder}};
                          if (withEncoderLength) out["encoder_length"] = testing::makeArray({1}, DT::int32, {double(encoderLength)});
                          return out;
                      });
        models_.write(folder, canaryDecoderName(precision) + suffix,
                      {{feature("input_ids", DT::int32, {1, decoderLength}), feature("decoder_mask", DT::float32, {1, decoderLength}),
                        feature("encoder_embeddings", DT::float32, {1, 188, 1024}), feature("encoder_mask", DT::float32, {1, 188})},
                       {feature("decoder", DT::float32, {1, -1, 1024})}},
                      [this](const MLArrayMap& in) {
                          const auto& ids = *in.at("input_ids");
                          const auto& mask = *in.at("decoder_mask");
                          const auto& embeddings = *in.at("encoder_embeddings");
                          const auto& encoderMask = *in.at("encoder_mask");
                          const int64_t length = ids.shape()[1];
                          int64_t k = 0;
                          while (k < length && mask[k] == 1.0) ++k;
                          double maskSum = 0;
                          for (int64_t t = 0; t < 188; ++t) maskSum += encoderMask[t];
                          encoderMaskSums.push_back(static_cast<int64_t>(maskSum));
                          seenIds.clear();
                          for (int64_t i = 0; i < k; ++i) seenIds.push_back(static_cast<int32_t>(ids[i]));
                          const int64_t positions = decoderPositions >= 0 ? decoderPositions : length;
                          auto out = MLMultiArray::make({1, positions, 1024}, DT::float32);
                          const bool transposed = embeddings[5 * 1024 + 1] == 1.0;
                          if (k >= 1 && k - 1 < positions) {
                              (*out)[(k - 1) * 1024] = transposed ? embeddings[0] : -1.0;
                              (*out)[(k - 1) * 1024 + 1] = double(k);
                          }
                          return MLArrayMap{{"decoder", out}};
                      });
        models_.write(folder, "Projection" + suffix, {{feature("hidden", DT::float32, {1, 1024})}, {feature("logits", DT::float32, {1, vocabularySize})}},
                      [this](const MLArrayMap& in) {
                          const auto& hidden = *in.at("hidden");
                          ++projections;
                          const double v = hidden[0];
                          const int64_t step = static_cast<int64_t>(hidden[1]) - 10;
                          int64_t token = CanaryConfig::eosId;
                          if (v < 0) token = 0;
                          else if (step < tokensPerWindow) token = 100 + 3 * static_cast<int64_t>(v) + step % 3;
                          auto logits = MLMultiArray::make({1, vocabularySize}, DT::float32);
                          (*logits)[token] = 1.0;
                          return MLArrayMap{{"logits", logits}};
                      });
        std::string vocab = "{\"0\": \"<|bad|>\", \"3\": \"<|endoftext|>\", \"7\": \"<|en|>\"";
        for (int id = 100; id < vocabularySize; ++id) vocab += ", \"" + std::to_string(id) + "\": \"\xE2\x96\x81w" + std::to_string(id) + "\"";
        testing::writeFile(folder / "vocab.json", vocab + ", \"x1\": \"skipped\"}");
    }

    int64_t encoderFrames = 188;
    int64_t encoderLength = 50;
    int64_t decoderPositions = -1;
    int64_t tokensPerWindow = 3;
    int projections = 0;
    std::vector<int64_t> audioLengths;
    std::vector<int64_t> encoderMaskSums;
    std::vector<int32_t> seenIds;

private:
    testing::ScriptedModelSet models_;
};

std::vector<float> windowAudio(std::vector<std::pair<int64_t, float>> spans) {
    std::vector<float> audio;
    for (const auto& [count, value] : spans) audio.insert(audio.end(), static_cast<size_t>(count), value);
    return audio;
}

TEST(CanaryPrecision, RawValuesAndBundles) {
    EXPECT_EQ(daxel::allCases<CanaryPrecision>(), (std::vector{CanaryPrecision::int4, CanaryPrecision::fp16, CanaryPrecision::int8}));
    for (const char* text : {"INT4", "fp32", ""}) EXPECT_FALSE(daxel::parseEnum<CanaryPrecision>(text).has_value()) << text;
    EXPECT_EQ(canaryEncoderName(CanaryPrecision::fp16), "Encoder");
    EXPECT_EQ(canaryDecoderName(CanaryPrecision::fp16), "Decoder");
    EXPECT_EQ(canaryEncoderName(CanaryPrecision::int8), "EncoderInt8");
    EXPECT_EQ(canaryDecoderName(CanaryPrecision::int4), "DecoderInt4");
}

TEST(CanaryManager, WindowsStartEvery192000SamplesUntilOneReachesTheEnd) {
    struct Case {
        int64_t samples;
        std::vector<int64_t> starts;
    };
    const std::vector<Case> cases{
        {0, {0}}, {240000, {0}}, {240001, {0, 192000}}, {432000, {0, 192000}}, {432001, {0, 192000, 384000}},
    };
    for (const auto& c : cases) EXPECT_EQ(CanaryManager::windowStarts(c.samples), c.starts) << c.samples;
}

TEST(CanaryManager, MergeTokenStreamsJoinsOnTheLongestCommonRun) {
    struct Case {
        const char* name;
        std::vector<int32_t> prefix, suffix, expected;
    };
    std::vector<int32_t> longPrefix;
    for (int32_t i = 0; i < 40; ++i) longPrefix.push_back(i);
    std::vector<int32_t> longExpected = longPrefix;
    longExpected.insert(longExpected.end(), {1, 2, 3, 4, 50});
    const std::vector<Case> cases{
        {"run of four", {1, 2, 3, 4, 5, 6}, {3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}},
        {"run of two is too short", {1, 2, 3}, {2, 3, 9}, {1, 2, 3, 2, 3, 9}},
        {"empty prefix", {}, {5, 6}, {5, 6}},
        {"empty suffix", {5, 6}, {}, {5, 6}},
        {"prefix ids after the run stay", {1, 2, 3, 4, 8, 9}, {0, 1, 2, 3, 4, 7}, {1, 2, 3, 4, 8, 9, 7}},
        {"the first of two equal runs wins", {1, 2, 3, 4, 1, 2, 3, 4}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 1, 2, 3, 4, 5}},
        // Only the last 32 ids of the prefix are searched: 1-4 lie before them.
        {"a run outside the prefix's last 32 ids", longPrefix, {1, 2, 3, 4, 50}, longExpected},
    };
    for (const auto& c : cases) EXPECT_EQ(CanaryManager::mergeTokenStreams(c.prefix, c.suffix, 32, 4), c.expected) << c.name;
}

TEST(CanaryManager, ArgmaxAndFloatReaderAcrossElementTypes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        DT type;
        std::vector<double> values;
        int64_t expected;
    };
    const std::vector<Case> cases{
        {"two equal maxima give the lower index", DT::float32, {0.1, 0.7, 0.7, 0.2}, 1},
        {"not-a-number never wins", DT::float32, {nan, -5, nan}, 1},
        {"only not-a-number gives 0", DT::float32, {nan, nan}, 0},
        {"float16", DT::float16, {-1, 0.5, 0.25}, 1},
        {"int32", DT::int32, {3, 9, 9}, 1},
    };
    for (const auto& c : cases) {
        auto array = MLMultiArray::make({static_cast<int64_t>(c.values.size())}, c.type);
        for (size_t i = 0; i < c.values.size(); ++i) (*array)[static_cast<int64_t>(i)] = c.values[i];
        EXPECT_EQ(CanaryManager::argmax(*array), c.expected) << c.name;
    }
    // Half-precision values widen exactly: normal, subnormal, signed zero, infinity, NaN.
    const std::vector<double> halves{0.5, -0.99951171875, 65504, 5.960464477539063e-08, -0.0, INFINITY};
    auto half = MLMultiArray::make({static_cast<int64_t>(halves.size()) + 1}, DT::float16);
    for (size_t i = 0; i < halves.size(); ++i) (*half)[static_cast<int64_t>(i)] = halves[i];
    static_cast<uint16_t*>(half->dataPointer())[halves.size()] = 0x7E00;
    const auto read = CanaryManager::floatReader(*half);
    for (size_t i = 0; i < halves.size(); ++i) EXPECT_EQ(read(static_cast<int64_t>(i)), static_cast<float>(halves[i])) << i;
    EXPECT_TRUE(std::signbit(read(4)));
    EXPECT_TRUE(std::isnan(read(static_cast<int64_t>(halves.size()))));
}

TEST(CanaryManager, DetokenizeJoinsPiecesAndStripsSpecialTokens) {
    testing::TestAudioFolder folder;
    testing::writeFile(folder.path() / "vocab.json",
                       "{\"1\": \"\xE2\x96\x81Hello\", \"2\": \"\xE2\x96\x81world\", \"3\": \"<|en|>\", \"4\": \"\xE2\x96\x81<|pnc|>\xE2\x96\x81\"}");
    const Tokenizer tokenizer(folder.path() / "vocab.json");
    struct Case {
        std::vector<int32_t> ids;
        std::string text;
    };
    const std::vector<Case> cases{
        {{1, 2, 3}, "Hello world"}, {{1, 99, 2}, "Hello world"}, {{3, 1}, "Hello"}, {{1, 4, 2}, "Hello   world"}, {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CanaryManager::detokenize(c.ids, tokenizer), c.text);
}

TEST(CanaryManager, TranscribesOneWindowThroughTheFourModels) {
    testing::TestAudioFolder folder;
    CanaryModelSet set(folder.path());
    CanaryManager manager(CanaryModels::load(folder.path(), CanaryPrecision::int4), englishPrompt);
    EXPECT_EQ(manager.transcribe(windowAudio({{1000, 2.0f}})), "w106 w107 w108");
    EXPECT_EQ(set.audioLengths, (std::vector<int64_t>{1000}));
    // Four decoder steps (three ids, then the end id), each seeing the 50 valid encoder frames.
    EXPECT_EQ(set.encoderMaskSums, (std::vector<int64_t>(4, 50)));
    std::vector<int32_t> lastSeen = englishPrompt;
    lastSeen.insert(lastSeen.end(), {106, 107, 108});
    EXPECT_EQ(set.seenIds, lastSeen);

    // Encoder lengths outside 1...188 are clamped.
    struct Case {
        int64_t encoderLength, maskSum;
    };
    for (const auto& c : std::vector<Case>{{0, 1}, {500, 188}}) {
        set.encoderLength = c.encoderLength;
        set.encoderMaskSums.clear();
        manager.transcribe(windowAudio({{10, 1.0f}}));
        EXPECT_EQ(set.encoderMaskSums.front(), c.maskSum) << c.encoderLength;
    }

    // An empty recording is one window of zeros with length 0; an immediate end id gives no text.
    set.audioLengths.clear();
    set.tokensPerWindow = 0;
    EXPECT_EQ(manager.transcribe(std::vector<float>{}), "");
    EXPECT_EQ(set.audioLengths, (std::vector<int64_t>{0}));

    // An encoder without a length output means every frame is valid.
    testing::TestAudioFolder bare;
    CanaryModelSet bareSet(bare.path(), CanaryPrecision::int4, ".mlmodelc", 128, false);
    EXPECT_EQ(CanaryManager(CanaryModels::load(bare.path(), CanaryPrecision::int4), englishPrompt).transcribe(windowAudio({{10, 1.0f}})),
              "w103 w104 w105");
    EXPECT_EQ(bareSet.encoderMaskSums.front(), 188);
}

TEST(CanaryManager, LongAudioWalksOverlappingWindowsAndJoinsTheirIds) {
    testing::TestAudioFolder folder;
    CanaryModelSet set(folder.path());
    CanaryManager manager(CanaryModels::load(folder.path(), CanaryPrecision::int4), englishPrompt);
    // Three windows starting at 0, 192000 and 384000 (first samples 1, 4 and 5).
    const auto audio = windowAudio({{192000, 1.0f}, {192000, 4.0f}, {48001, 5.0f}});
    EXPECT_EQ(manager.transcribe(audio), "w103 w104 w105 w112 w113 w114 w115 w116 w117");
    EXPECT_EQ(set.audioLengths, (std::vector<int64_t>{240000, 240000, 48001}));
}

TEST(CanaryManager, DecoderLengthBoundsTheIdsOfAWindow) {
    struct Case {
        int64_t length;
        int64_t tokensPerWindow;
        std::string text;
        int projections;
    };
    // A prompt as long as the decoder decodes nothing; one spare position gives one id; 118 ids
    // at most with the standard length.
    const std::vector<Case> cases{{10, 3, "", 0}, {11, 3, "w100", 1}, {128, 1000, "", 118}};
    for (const auto& c : cases) {
        testing::TestAudioFolder folder;
        CanaryModelSet set(folder.path(), CanaryPrecision::int4, ".mlmodelc", c.length);
        set.tokensPerWindow = c.tokensPerWindow;
        CanaryManager manager(CanaryModels::load(folder.path(), CanaryPrecision::int4), englishPrompt);
        const auto text = manager.transcribe(windowAudio({{10, 0.0f}}));
        if (!c.text.empty()) {
            EXPECT_EQ(text, c.text) << c.length;
        }
        EXPECT_EQ(set.projections, c.projections) << c.length;
    }
}

TEST(CanaryManager, MissingOrShortOutputsFailAndAnEmptyPromptIsRefused) {
    testing::TestAudioFolder folder;
    CanaryModelSet set(folder.path());
    const auto models = CanaryModels::load(folder.path(), CanaryPrecision::int4);
    CanaryManager manager(models, englishPrompt);
    struct Case {
        const char* name;
        int64_t encoderFrames, decoderPositions;
        std::string message;
    };
    const std::vector<Case> cases{
        {"fewer than 188 encoder frames", 100, -1, "Canary encoder produced `encoder` of shape [1, 1024, 100], expected [1, 1024, 188]"},
        {"fewer decoder positions than its length", 188, 64, "Canary decoder produced `decoder` of shape [1, 64, 1024], expected [1, 128, 1024]"},
    };
    for (const auto& c : cases) {
        set.encoderFrames = c.encoderFrames;
        set.decoderPositions = c.decoderPositions;
        try {
            manager.transcribe(windowAudio({{10, 1.0f}}));
            ADD_FAILURE() << c.name;
        } catch (const ASRError& error) {
            EXPECT_EQ(error.kind(), ASRError::Kind::processingFailed) << c.name;
            EXPECT_EQ(error.message(), c.message) << c.name;
        }
    }
    try {
        CanaryManager empty(models, {});
        ADD_FAILURE() << "an empty prompt was accepted";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.kind(), ASRError::Kind::processingFailed);
    }
}

TEST(CanaryModels, LoadsCompiledBundlesOrPackagesAndNamesAMissingOne) {
    testing::LogCapture capture;
    testing::TestAudioFolder compiled;
    CanaryModelSet compiledSet(compiled.path(), CanaryPrecision::int8);
    EXPECT_TRUE(CanaryModels::modelsExist(compiled.path(), CanaryPrecision::int8));
    EXPECT_FALSE(CanaryModels::modelsExist(compiled.path(), CanaryPrecision::fp16));
    const auto int8 = CanaryModels::load(compiled.path(), CanaryPrecision::int8);
    EXPECT_EQ(int8.preprocessor->configuration().computeUnits, MLComputeUnits::cpuOnly);
    EXPECT_EQ(int8.encoder->configuration().computeUnits, MLComputeUnits::cpuOnly);
    EXPECT_EQ(int8.decoder->configuration().computeUnits, MLComputeUnits::cpuOnly);
    EXPECT_EQ(int8.projection->configuration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(capture.log->messagesContaining("Loaded Canary (encoder/decoder: int8)").size(), 1u);

    testing::TestAudioFolder packages;
    CanaryModelSet packageSet(packages.path(), CanaryPrecision::fp16, ".mlpackage");
    EXPECT_FALSE(CanaryModels::modelsExist(packages.path(), CanaryPrecision::fp16));
    const auto fp16 = CanaryModels::load(packages.path(), CanaryPrecision::fp16);
    EXPECT_EQ(fp16.encoder->configuration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(CanaryManager(fp16, englishPrompt).transcribe(windowAudio({{10, 3.0f}})), "w109 w110 w111");
    EXPECT_FALSE(fs::exists(packages.path() / "Encoder.mlmodelc"));

    testing::TestAudioFolder empty;
    try {
        CanaryModels::load(empty.path(), CanaryPrecision::int4);
        ADD_FAILURE() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.message(), "Canary model not found: Preprocessor");
        EXPECT_EQ(std::string(error.what()), "ASR processing failed: Canary model not found: Preprocessor");
    }
}

TEST(CanaryModels, DownloadFetchesOnceBelowTheModelsRoot) {
    testing::ModelHubFixture f;
    f.hub.env.set("XDG_DATA_HOME", f.local.path().c_str());
    CanaryModelSet set(f.hubRepository(Repo::canary1bV2));
    const auto manager = f.run([&] { return CanaryManager::load(CanaryPrecision::int4, f.recorder(), f.options()); });
    const fs::path folder = f.local.path() / "TegloAudio" / "Models" / "canary-1b-v2";
    EXPECT_TRUE(CanaryModels::modelsExist(folder, CanaryPrecision::int4));
    const auto downloads = f.fileTargets().size();
    EXPECT_GT(downloads, 0u);
    const auto reports = f.progress().size();
    EXPECT_EQ(f.run([&] { return CanaryModels::download(CanaryPrecision::int4, false, f.recorder(), f.options()); }), folder);
    EXPECT_EQ(f.fileTargets().size(), downloads);
    EXPECT_EQ(f.progress().size(), reports);
    EXPECT_EQ(f.logged("Canary models already present at: ").size(), 1u);
    f.run([&] { return CanaryModels::download(CanaryPrecision::int4, true, {}, f.options()); });
    EXPECT_GT(f.fileTargets().size(), downloads);
    EXPECT_EQ(manager->transcribe(windowAudio({{10, 0.0f}})), "w100 w101 w102");
}

}  // namespace
}  // namespace teglo
