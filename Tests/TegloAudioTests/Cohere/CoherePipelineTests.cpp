#include <gtest/gtest.h>

#include "../Streaming/ScriptedStreamingModels.hpp"
#include "../Support/ModelFolder.hpp"
#include "../Support/TestAudio.hpp"
#include "TegloAudio/ASR/Cohere/CoherePipeline.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using Language = CohereAsrConfig::Language;
using testing::feature;

constexpr int64_t cohereTestVocabulary = 120;

std::shared_ptr<const CohereMelFrontEnd> modelFrontEnd() {
    return std::make_shared<CohereMelFrontEnd>(CohereMelFrontEnd::Config{16000, 400, 160, 128, 0, 8000, 0.97f, 2, 5.96e-08f, 1e-5f});
}

// A scripted cache-external decoder: it speaks the end id during the prompt (to be ignored),
// then `script` and the end id. Every step marks its position in "k_cache_0_out" with step + 1
// and checks that the caches it is handed carry the marks of every earlier step.
class CohereModelSet {
public:
    CohereModelSet(const fs::path& folder, CoherePipeline::DecoderVariant variant = CoherePipeline::DecoderVariant::v2, bool cacheExternal = true) {
        models_.write(folder, "cohere_encoder.mlmodelc",
                      {{feature("input_features", DT::float32, {1, 128, 3500}), feature("feature_length", DT::int32, {1})},
                       {feature("hidden_states", DT::float32, {1, 438, 4})}},
                      [this](const MLArrayMap& in) {
                          featureLengths.push_back(static_cast<int64_t>((*in.at("feature_length"))[0]));
                          return MLArrayMap{{"hidden_states", MLMultiArray::make({1, 438, 4}, DT::float32)}};
                      });
        MLModelDescription decoder;
        for (const char* name : {"input_id", "position_id"}) decoder.inputs.push_back(feature(name, DT::int32, {1, 1}));
        decoder.inputs.push_back(feature("encoder_hidden_states", DT::float32, {1, -1, 4}));
        decoder.inputs.push_back(feature("cross_attention_mask", DT::float16, {1, 1, 1, -1}));
        decoder.inputs.push_back(feature("attention_mask", DT::float16, {1, 1, 1, -1}));
        decoder.outputs.push_back(feature("logits", DT::float16, {1, 1, cohereTestVocabulary}));
        for (int i = 0; i < 8; ++i)
            for (const char* kind : {"k_cache_", "v_cache_"}) {
                if (cacheExternal) decoder.inputs.push_back(feature(kind + std::to_string(i), DT::float16, {1, 8, 108, 128}));
                decoder.outputs.push_back(feature(kind + std::to_string(i) + "_out", DT::float16, {1, 8, 108, 128}));
            }
        models_.write(folder, CoherePipeline::compiledFileName(variant), decoder, [this](const MLArrayMap& in) {
            const auto step = static_cast<int64_t>((*in.at("position_id"))[0]);
            inputIds.push_back(static_cast<int64_t>((*in.at("input_id"))[0]));
            const auto& cache = *in.at("k_cache_0");
            for (int64_t s = 0; s < step; ++s)
                if (cache[s] != double(s + 1)) cachesHandedOver = false;
            const auto zeros = [](const MLMultiArray& mask) {
                int64_t n = 0;
                for (int64_t i = 0; i < mask.count(); ++i) n += mask[i] == 0.0 ? 1 : 0;
                return n;
            };
            const auto& self = *in.at("attention_mask");
            selfMasks.push_back({self.count(), zeros(self)});
            crossOpen.push_back(zeros(*in.at("cross_attention_mask")));
            MLArrayMap out;
            for (const auto& [name, array] : in)
                if (name.find("_cache_") != std::string::npos) {
                    auto copy = MLMultiArray::make(array->shape(), array->dataType());
                    array->transfer(*copy);
                    out[name + "_out"] = copy;
                }
            (*out.at("k_cache_0_out"))[step] = double(step + 1);
            auto logits = MLMultiArray::make({1, 1, cohereTestVocabulary}, DT::float16);
            const int64_t index = step - 9;
            int64_t token = 3;
            if (index >= 0 && index < static_cast<int64_t>(script.size())) token = script[static_cast<size_t>(index)];
            else if (index >= 0 && endless) token = 110 + index % 2;
            (*logits)[token] = 1.0;
            out["logits"] = logits;
            return out;
        });
        testing::writeFile(folder / "vocab.json",
                           "{\"3\": \"<|endoftext|>\", \"100\": \"\xE2\x96\x81hello\", \"101\": \"\xE2\x96\x81world\", \"102\": \"<0xE2>\", "
                           "\"103\": \"<0x96>\", \"104\": \"<0x81>\", \"105\": \"<|en|>\", \"106\": \"!\", \"107\": \"<0xG1>\", \"110\": \"a\", "
                           "\"111\": \"b\", \"-2\": \"neg\", \"x\": \"skipped\"}");
    }

    std::vector<int64_t> script{100, 101};
    bool endless = false;
    bool cachesHandedOver = true;
    std::vector<int64_t> featureLengths, inputIds, crossOpen;
    std::vector<std::pair<int64_t, int64_t>> selfMasks;

private:
    testing::ScriptedModelSet models_;
};

std::vector<float> speechLike(size_t count) {
    std::vector<float> audio(count);
    for (size_t i = 0; i < count; ++i) audio[i] = 0.2f * std::sin(0.05f * float(i % 997)) + 0.05f * std::sin(0.9f * float(i % 311));
    return audio;
}

CoherePipeline::LoadedModels loadFrom(const fs::path& folder, CoherePipeline::DecoderVariant variant = CoherePipeline::DecoderVariant::v2) {
    return CoherePipeline::loadModels(folder, folder, folder, variant, MLComputeUnits::cpuOnly);
}

TEST(CoherePipeline, ScoreRules) {
    struct Case {
        const char* name;
        std::vector<float> scores;
        std::vector<int64_t> history;
        float penalty;
        int64_t ngram;
        std::vector<float> expected;
    };
    const std::vector<Case> cases{
        {"penalty once per distinct id", {2, -2, 1, 4}, {0, 1, 0, 9}, 2, 0, {1, -4, 1, 4}},
        {"penalty 1 changes nothing", {2, -2}, {0, 1}, 1, 0, {2, -2}},
        {"empty history", {2, -2}, {}, 2, 1, {2, -2}},
        {"unigram bans the history", {1, 1, 1}, {2, 0}, 1, 1, {-1e9f, 1, -1e9f}},
        {"trigram bans what followed the last pair", {1, 1, 1, 1, 1, 1, 1, 1}, {5, 6, 7, 1, 5, 6}, 1, 3, {1, 1, 1, 1, 1, 1, 1, -1e9f}},
        {"history shorter than n - 1", {1, 1}, {1}, 1, 3, {1, 1}},
    };
    for (const auto& c : cases) {
        auto scores = c.scores;
        CoherePipeline::applyRepetitionPenalty(scores, c.history, c.penalty);
        CoherePipeline::applyNoRepeatNgram(scores, c.history, c.ngram);
        EXPECT_EQ(scores, c.expected) << c.name;
    }
}

TEST(CoherePipeline, MasksValidFramesAndWindows) {
    const auto cross = CoherePipeline::buildCrossAttentionMask(6, 4, DT::float16);
    EXPECT_EQ(testing::elements(*cross), (std::vector<double>{0, 0, 0, 0, -10000, -10000}));
    EXPECT_EQ(testing::elements(*CoherePipeline::buildCrossAttentionMask(3, 7, DT::float32)), (std::vector<double>{0, 0, 0}));
    const auto staticMask = testing::elements(*CoherePipeline::buildSelfAttentionMask(2, true, DT::float32));
    ASSERT_EQ(staticMask.size(), 108u);
    EXPECT_EQ(staticMask[2], 0);
    EXPECT_EQ(staticMask[3], -10000);
    EXPECT_EQ(testing::elements(*CoherePipeline::buildSelfAttentionMask(107, true, DT::float16)), std::vector<double>(108, 0));
    EXPECT_EQ(testing::elements(*CoherePipeline::buildSelfAttentionMask(2, false, DT::float16)), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(CoherePipeline::encoderValidFrames(100, 438, 3500), 13);
    EXPECT_EQ(CoherePipeline::encoderValidFrames(0, 438, 3500), 1);
    EXPECT_EQ(CoherePipeline::encoderValidFrames(3500, 438, 3500), 438);
    struct Case {
        int64_t samples;
        std::vector<int64_t> starts;
    };
    for (const auto& c : std::vector<Case>{{600000, {0, 480000}}, {1040000, {0, 480000}}, {1040001, {0, 480000, 960000}}, {1040000 + 80000, {0, 480000, 960000}}})
        EXPECT_EQ(CoherePipeline::windowStarts(c.samples), c.starts) << c.samples;
    EXPECT_EQ(CoherePipeline::mergeTokenStreams({1, 2, 3, 4, 5, 6}, {3, 4, 5, 6, 7}, 32, 4), (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(CoherePipeline::mergeTokenStreams({1, 2, 3}, {1, 2, 3, 9}, 32, 4), (std::vector<int64_t>{1, 2, 3, 1, 2, 3, 9}));
}

TEST(CoherePipeline, TokensToTextWithByteFallback) {
    const std::map<int64_t, std::string> vocabulary{{3, "x"}, {100, "\xE2\x96\x81hello"}, {101, "\xE2\x96\x81world"}, {102, "<0xE2>"}, {103, "<0x96>"},
                                                    {104, "<0x81>"}, {105, "<|en|>"}, {106, "<0xFF>"}, {107, "<0xG1>"}, {108, "<0x411>"}, {109, ""}};
    struct Case {
        std::vector<int64_t> ids;
        std::string text;
    };
    const std::vector<Case> cases{
        {{}, ""},
        {{100, 101}, "hello world"},
        {{102, 103, 104, 100}, "hello"},
        {{100, 102, 103, 104, 101}, "hello  world"},
        {{3, 105, 109, 99, 100}, "hello"},
        {{100, 106}, "hello\xEF\xBF\xBD"},
        {{107, 108}, "<0xG1><0x411>"},
    };
    for (const auto& c : cases) EXPECT_EQ(CoherePipeline::convertTokensToText(c.ids, vocabulary), c.text);
    EXPECT_EQ(CoherePipeline::parseByteFallback("<0x4a>"), 0x4A);
    EXPECT_FALSE(CoherePipeline::parseByteFallback("<0x4a> ").has_value());
}

TEST(CoherePipeline, TranscribesThroughTheCacheExternalDecoder) {
    testing::TestAudioFolder folder;
    CohereModelSet set(folder.path());
    const auto models = loadFrom(folder.path());
    EXPECT_EQ(models.vocabulary.size(), 12u);
    EXPECT_EQ(models.vocabulary.at(-2), "neg");
    const CoherePipeline pipeline(modelFrontEnd());
    const auto result = pipeline.transcribe(speechLike(16000), models, Language::english, 20, 1.0f, 0);
    EXPECT_EQ(result.text, "hello world");
    EXPECT_EQ(result.tokenIds, (std::vector<int64_t>{100, 101}));
    EXPECT_EQ(set.featureLengths, (std::vector<int64_t>{100}));
    // The prompt is fed whatever the decoder says, then its own choices; the end id stops it.
    std::vector<int64_t> fed{13764, 7, 4, 16, 62, 62, 5, 9, 11, 13, 100, 101};
    EXPECT_EQ(set.inputIds, fed);
    EXPECT_TRUE(set.cachesHandedOver);
    ASSERT_EQ(set.selfMasks.size(), 12u);
    for (size_t s = 0; s < set.selfMasks.size(); ++s) EXPECT_EQ(set.selfMasks[s], (std::pair<int64_t, int64_t>{108, int64_t(s) + 1}));
    EXPECT_EQ(set.crossOpen, std::vector<int64_t>(12, 13));
}

TEST(CoherePipeline, TokenLimitsAndInvalidInput) {
    testing::TestAudioFolder folder;
    CohereModelSet set(folder.path(), CoherePipeline::DecoderVariant::v1);
    const auto models = loadFrom(folder.path(), CoherePipeline::DecoderVariant::v1);
    const CoherePipeline pipeline(modelFrontEnd());
    set.endless = true;
    struct Case {
        int64_t maxNewTokens;
        size_t steps, tokens;
    };
    for (const auto& c : std::vector<Case>{{0, 10, 1}, {5, 15, 6}, {200, 108, 99}}) {
        set.inputIds.clear();
        set.selfMasks.clear();
        const auto result = pipeline.transcribe(speechLike(16000), models, Language::german, c.maxNewTokens, 1.0f, 0);
        EXPECT_EQ(set.inputIds.size(), c.steps) << c.maxNewTokens;
        EXPECT_EQ(result.tokenIds.size(), c.tokens) << c.maxNewTokens;
        // The growing mask of the first decoder form: step + 1 open positions.
        EXPECT_EQ(set.selfMasks.back(), (std::pair<int64_t, int64_t>{int64_t(c.steps), int64_t(c.steps)}));
    }
    EXPECT_EQ(set.inputIds[4], 76);
    struct Failure {
        const char* name;
        size_t samples;
        int64_t maxNewTokens;
        std::string what;
    };
    for (const auto& f : std::vector<Failure>{{"under one hop", 159, 5, "Invalid input: Audio too short to extract mel features"},
                                              {"negative token budget", 16000, -1, "Invalid input: maxNewTokens must not be negative, not -1"}}) {
        try {
            pipeline.transcribe(speechLike(f.samples), models, Language::english, f.maxNewTokens, 1.0f, 0);
            ADD_FAILURE() << f.name;
        } catch (const CohereAsrError& error) {
            EXPECT_EQ(error.kind(), CohereAsrError::Kind::invalidInput) << f.name;
            EXPECT_EQ(std::string(error.what()), f.what) << f.name;
        }
    }
}

TEST(CoherePipeline, LongAudioIsWalkedInWindowsAndJoined) {
    testing::TestAudioFolder folder;
    CohereModelSet set(folder.path());
    const CoherePipeline pipeline(modelFrontEnd());
    const auto result = pipeline.transcribeLong(speechLike(600000), loadFrom(folder.path()), Language::english, 20, 1.0f, 0);
    EXPECT_EQ(set.featureLengths, (std::vector<int64_t>{3500, 750}));
    // Two ids per window, too few to overlap by four: both kept.
    EXPECT_EQ(result.tokenIds, (std::vector<int64_t>{100, 101, 100, 101}));
    EXPECT_EQ(result.text, "hello world hello world");
}

TEST(CoherePipeline, LoadingFailuresNameTheProblem) {
    testing::TestAudioFolder folder;
    CohereModelSet set(folder.path());
    const auto v1Path = (folder.path() / "cohere_decoder_cache_external.mlmodelc").string();
    try {
        loadFrom(folder.path(), CoherePipeline::DecoderVariant::v1);
        ADD_FAILURE() << "no error";
    } catch (const CohereAsrError& error) {
        EXPECT_EQ(error.kind(), CohereAsrError::Kind::modelNotFound);
        EXPECT_EQ(error.message(), "Decoder not found at " + v1Path + " (variant: v1).");
    }
    testing::TestAudioFolder plain;
    CohereModelSet plainSet(plain.path(), CoherePipeline::DecoderVariant::v2, false);
    try {
        loadFrom(plain.path());
        ADD_FAILURE() << "no error";
    } catch (const CohereAsrError& error) {
        EXPECT_EQ(error.kind(), CohereAsrError::Kind::decodingFailed);
        EXPECT_EQ(error.message(), "Decoder at " + (plain.path() / "cohere_decoder_cache_external_v2.mlmodelc").string() +
                                       " is not cache-external (missing k_cache_0).");
    }
    testing::writeFile(folder.path() / "vocab.json", "{\"1\": 5}");
    try {
        loadFrom(folder.path());
        ADD_FAILURE() << "no error";
    } catch (const CohereAsrError& error) {
        EXPECT_EQ(std::string(error.what()), "Model not found: Invalid vocab.json format");
    }
}

}  // namespace
}  // namespace teglo
