#include <gtest/gtest.h>

#include <fstream>

#include "../Support/ModelFolder.hpp"
#include "../Support/TestAudio.hpp"
#include "ScriptedStreamingModels.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/EncoderCacheManager.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/RnntDecoder.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/StreamingAsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Tokenizer.hpp"

namespace teglo {
namespace {

namespace V = StreamingModelVariants;
using DT = MLMultiArrayDataType;
using testing::feature;

TEST(StreamingCatalogue, ElevenVariantsInDeclarationOrderWithTheirNamesFamiliesAndRepositories) {
    struct Row {
        const char* raw;
        const char* display;
        V::EngineFamily family;
        Repo repo;
    };
    const std::vector<Row> expected{
        {"parakeet-eou-160ms", "Parakeet EOU 120M (160ms)", V::EngineFamily::parakeetEou, Repo::parakeetEou160},
        {"parakeet-eou-320ms", "Parakeet EOU 120M (320ms)", V::EngineFamily::parakeetEou, Repo::parakeetEou320},
        {"parakeet-eou-1280ms", "Parakeet EOU 120M (1280ms)", V::EngineFamily::parakeetEou, Repo::parakeetEou1280},
        {"nemotron-2240ms", "Nemotron 0.6B (2240ms)", V::EngineFamily::nemotron, Repo::nemotronStreaming2240},
        {"nemotron-1120ms", "Nemotron 0.6B (1120ms)", V::EngineFamily::nemotron, Repo::nemotronStreaming1120},
        {"nemotron-560ms", "Nemotron 0.6B (560ms)", V::EngineFamily::nemotron, Repo::nemotronStreaming560},
        {"parakeet-unified-2080ms", "Parakeet Unified 0.6B (2080ms)", V::EngineFamily::parakeetUnified, Repo::parakeetUnified},
        {"parakeet-unified-1120ms", "Parakeet Unified 0.6B (1120ms)", V::EngineFamily::parakeetUnified, Repo::parakeetUnified},
        {"parakeet-unified-320ms", "Parakeet Unified 0.6B (320ms)", V::EngineFamily::parakeetUnified, Repo::parakeetUnified},
        {"parakeet-unified-640ms", "Parakeet Unified 0.6B (640ms)", V::EngineFamily::parakeetUnified, Repo::parakeetUnified},
        {"parakeet-unified-offline-15s", "Parakeet Unified 0.6B (offline 15s batch)", V::EngineFamily::parakeetUnified,
         Repo::parakeetUnified},
    };
    ASSERT_EQ(V::allCases().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const StreamingModelVariant variant = V::allCases()[i];
        EXPECT_EQ(V::rawValue(variant), expected[i].raw);
        EXPECT_EQ(V::displayName(variant), expected[i].display);
        EXPECT_EQ(V::engineFamily(variant), expected[i].family);
        EXPECT_EQ(V::repo(variant), expected[i].repo);
        EXPECT_EQ(V::variant(expected[i].raw), variant);
    }
    for (const char* notAVariant : {"parakeet-eou-640ms", "", "Parakeet-EOU-160ms", "nemotron-560ms "})
        EXPECT_FALSE(V::variant(notAVariant)) << notAVariant;
    for (auto family : {V::EngineFamily::parakeetEou, V::EngineFamily::nemotron, V::EngineFamily::parakeetUnified})
        EXPECT_EQ(V::engineFamily(V::rawValue(family)), family);
    EXPECT_EQ(V::rawValue(V::EngineFamily::parakeetUnified), "parakeet-unified");
}

TEST(EncoderCaches, InitialCachesAreZerosOfTheirShapesAndTypes) {
    const auto caches = EncoderCacheManager::createInitialCaches({{17, 1, 70, 512}, {17, 1, 512, 8}, {1}});
    ASSERT_TRUE(caches.channel && caches.time && caches.len);
    EXPECT_EQ(caches.channel->shape(), (std::vector<int64_t>{17, 1, 70, 512}));
    EXPECT_EQ(caches.channel->dataType(), DT::float32);
    EXPECT_EQ(caches.time->shape(), (std::vector<int64_t>{17, 1, 512, 8}));
    EXPECT_EQ(caches.time->dataType(), DT::float32);
    EXPECT_EQ(caches.len->shape(), (std::vector<int64_t>{1}));
    EXPECT_EQ(caches.len->dataType(), DT::int32);
    for (const auto& array : {caches.channel, caches.time, caches.len}) {
        const auto values = testing::elements(*array);
        EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](double v) { return v == 0; }));
    }
    EXPECT_EQ(caches.channel->count(), 17 * 70 * 512);
    EXPECT_THROW(EncoderCacheManager::createZeroArray({}, DT::float32), std::invalid_argument);
}

TEST(EncoderCaches, ExtractingFromAnOutputLeavesMissingOrNonArrayFeaturesEmpty) {
    const auto channel = testing::makeArray({1, 2}, DT::float32, {1, 2});
    const auto len = testing::makeArray({1}, DT::int32, {3});
    MLDictionaryFeatureProvider output(MLArrayMap{{"c_out", channel}, {"l_out", len}});
    const auto caches = EncoderCacheManager::extractCachesFromOutput(output, "c_out", "t_out", "l_out");
    EXPECT_EQ(caches.channel, channel);
    EXPECT_EQ(caches.time, nullptr);
    EXPECT_EQ(caches.len, len);
}

class TokenizerTest : public ::testing::Test {
protected:
    Tokenizer tokenizerOf(const std::string& json) {
        testing::writeFile(folder.path() / "vocab.json", json);
        return Tokenizer(folder.path() / "vocab.json");
    }
    testing::TestAudioFolder folder;
};

TEST_F(TokenizerTest, SignedDecimalKeysCountAndOtherKeysAreSkipped) {
    const Tokenizer tokenizer = tokenizerOf(R"({"0": "a", "1": "\u2581b", "-3": "c", "+4": "d", "x": "e", "1.5": "f", "": "g",
                                              "99999999999999999999": "h", " 5": "i", "6 ": "j"})");
    EXPECT_EQ(tokenizer.vocab().size(), 10u);
    std::map<int64_t, std::string> ids(tokenizer.vocabulary().begin(), tokenizer.vocabulary().end());
    EXPECT_EQ(ids, (std::map<int64_t, std::string>{{0, "a"}, {1, "\u2581b"}, {-3, "c"}, {4, "d"}}));
    EXPECT_EQ(tokenizer.piece(-3), "c");
    EXPECT_EQ(tokenizer.rawToken(7), std::nullopt);
}

TEST_F(TokenizerTest, DecodingJoinsKnownPiecesAndTrimsOnlySpacesAndTabs) {
    const Tokenizer tokenizer = tokenizerOf(
        "{\"1\": \"\u2581hello\", \"2\": \"\u2581wor\", \"3\": \"ld\", \"4\": \"\\n\", \"5\": \"\\t\", \"6\": \"\u2581\u2581\","
        " \"7\": \"\u3000\"}");
    const std::vector<std::pair<std::vector<int64_t>, std::string>> cases{
        {{}, ""},
        {{40, 41}, ""},
        {{1, 2, 3}, "hello world"},
        {{1, 99, 2, 3}, "hello world"},
        {{4, 1, 4}, "\n hello\n"},
        {{5, 1, 6, 2, 5}, "hello   wor"},
        {{7, 1, 7}, "hello"},
    };
    for (const auto& [ids, text] : cases) EXPECT_EQ(tokenizer.decode(ids), text);
    EXPECT_EQ(StreamingAsrUtils::decodeTokens({1, 2, 3}, tokenizer), "hello world");
}

TEST_F(TokenizerTest, ATopLevelThatIsNotAnObjectOfTextsFailsToLoad) {
    for (const char* json : {R"(["a", "b"])", R"({"1": 2})", R"({"1": null})", R"("text")", R"({"1": ["a"]})"})
        EXPECT_THROW(tokenizerOf(json), TokenizerFormatError) << json;
    EXPECT_ANY_THROW(tokenizerOf("{not json"));
    EXPECT_ANY_THROW(Tokenizer(folder.path() / "missing.json"));
}

TEST(StreamingUtils, TheRemainingAudioIsPaddedToOneChunkAndTheListEmptied) {
    std::vector<float> pending(100, 0.5f);
    std::vector<std::vector<float>> chunks;
    EXPECT_TRUE(StreamingAsrUtils::processRemainingAudio(pending, 2560, [&](const std::vector<float>& c) { chunks.push_back(c); }));
    ASSERT_EQ(chunks.size(), 1u);
    ASSERT_EQ(chunks[0].size(), 2560u);
    EXPECT_EQ(std::count(chunks[0].begin(), chunks[0].end(), 0.0f), 2460);
    EXPECT_EQ(chunks[0][99], 0.5f);
    EXPECT_TRUE(pending.empty());
    EXPECT_FALSE(StreamingAsrUtils::processRemainingAudio(pending, 2560, [&](const std::vector<float>& c) { chunks.push_back(c); }));
    EXPECT_EQ(chunks.size(), 1u);

    // More than a chunk: the first one is processed and the rest dropped; a failure keeps the list.
    pending.assign(3000, 1.0f);
    EXPECT_THROW(StreamingAsrUtils::processRemainingAudio(pending, 2560, [](const std::vector<float>&) { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(pending.size(), 3000u);
    EXPECT_TRUE(StreamingAsrUtils::processRemainingAudio(pending, 2560, [&](const std::vector<float>& c) { chunks.push_back(c); }));
    EXPECT_EQ(chunks.back().size(), 2560u);
    EXPECT_TRUE(pending.empty());

    std::vector<int64_t> ids{1, 2};
    int64_t processed = 7;
    pending.assign(5, 0);
    StreamingAsrUtils::resetSharedState(pending, ids, processed);
    EXPECT_TRUE(pending.empty() && ids.empty());
    EXPECT_EQ(processed, 0);
}

// A scripted prediction network and joint: the joint answers the token a script gives for
// (frame value, step within the frame); the prediction network counts its calls, echoes its
// token in "decoder" and moves the state by one per call.
class RnntDecoderTest : public ::testing::Test {
protected:
    using Script = std::function<int(int frame, int32_t lastToken)>;

    void build(Script script, std::vector<int64_t> decoderShape = {1, 640, 1}, std::vector<std::string> dropped = {},
               bool fused = false) {
        script_ = std::move(script);
        auto prune = [dropped](MLArrayMap out) {
            for (const auto& name : dropped) out.erase(name);
            return out;
        };
        const MLModelDescription decoderDescription{
            {feature("targets", DT::int32, {1, 1}), feature("target_length", DT::int32, {1}), feature("h_in", DT::float32, {1, 1, 640}),
             feature("c_in", DT::float32, {1, 1, 640})},
            {feature("decoder", DT::float32, {1, 640, -1}), feature("h_out", DT::float32, {1, 1, 640}),
             feature("c_out", DT::float32, {1, 1, 640})}};
        auto nextState = [](const MLMultiArray& in) {
            auto out = MLMultiArray::make({1, 1, 640}, DT::float32);
            (*out)[0] = in[0] + 1;
            return out;
        };
        decoder_ = models_.load(folder_.path(), "decoder.mlmodelc", testing::withoutOutputs(decoderDescription, dropped), [=, this](const MLArrayMap& in) {
            ++predictionCalls_;
            auto decoded = MLMultiArray::make(decoderShape, DT::float32);
            // The last step carries the token; earlier steps carry a marker the joint rejects.
            const int64_t steps = decoderShape[2];
            for (int64_t u = 0; u < steps; ++u) (*decoded)[u] = u + 1 == steps ? in.at("targets")->operator[](0) : -777;
            return prune({{"decoder", decoded}, {"h_out", nextState(*in.at("h_in"))}, {"c_out", nextState(*in.at("c_in"))}});
        });
        const MLModelDescription jointDescription{
            {feature("encoder_step", DT::float32, {1, 4, 1}), feature("decoder_step", DT::float32, {1, 640, 1})},
            {feature("token_id", DT::int32, {1, 1, 1})}};
        joint_ = models_.load(folder_.path(), "joint_decision.mlmodelc", testing::withoutOutputs(jointDescription, dropped), [=, this](const MLArrayMap& in) {
            const double last = (*in.at("decoder_step"))[0];
            if (last == -777) throw std::runtime_error("stale decoder step");
            return prune({{"token_id", testing::scalarArray(script_(int((*in.at("encoder_step"))[0]), int32_t(last)), DT::int32, {1, 1, 1})}});
        });
        if (fused) {
            const MLModelDescription fusedDescription{
                {feature("targets", DT::int32, {1, 1}), feature("h_in", DT::float32, {1, 1, 640}), feature("c_in", DT::float32, {1, 1, 640}),
                 feature("encoder_step", DT::float32, {1, 4, 1})},
                {feature("token_id", DT::int32, {1, 1, 1}), feature("h_out", DT::float32, {1, 1, 640}),
                 feature("c_out", DT::float32, {1, 1, 640})}};
            fused_ = models_.load(folder_.path(), "decoder_joint_decision_fused.mlmodelc", testing::withoutOutputs(fusedDescription, dropped), [=, this](const MLArrayMap& in) {
                ++predictionCalls_;
                const int token = script_(int((*in.at("encoder_step"))[0]), int32_t((*in.at("targets"))[0]));
                return prune({{"token_id", testing::scalarArray(token, DT::int32, {1, 1, 1})},
                              {"h_out", nextState(*in.at("h_in"))},
                              {"c_out", nextState(*in.at("c_in"))}});
            });
        }
        decoder = std::make_unique<RnntDecoder>(decoder_, joint_, fused_);
    }

    /// Encoder output [1, 4, frames]: feature 0 of frame t holds `values[t]`, read through a
    /// transposed (non-contiguous) layout.
    std::shared_ptr<MLMultiArray> encoded(const std::vector<int>& values) {
        const auto frames = static_cast<int64_t>(values.size());
        storage_ = std::make_shared<std::vector<float>>(static_cast<size_t>(4 * frames), 0.0f);
        for (int64_t t = 0; t < frames; ++t) (*storage_)[static_cast<size_t>(t * 4)] = float(values[static_cast<size_t>(t)]);
        return std::make_shared<MLMultiArray>(storage_->data(), std::vector<int64_t>{1, 4, frames}, DT::float32,
                                              std::vector<int64_t>{4 * frames, 1, 4});
    }

    testing::TestAudioFolder folder_;
    testing::ScriptedModelSet models_;
    Script script_;
    std::shared_ptr<MLModel> decoder_, joint_, fused_;
    std::unique_ptr<RnntDecoder> decoder;
    std::shared_ptr<std::vector<float>> storage_;
    std::atomic<int> predictionCalls_{0};
};

// Frame value v > 0 emits token v once (then blank, since the last token is v); 0 is blank;
// -1 is the end-of-utterance token; -2 emits 5 forever (never blank).
int frameScript(int frame, int32_t lastToken) {
    if (frame == -1) return RnntDecoder::eouId;
    if (frame == -2) return 5;
    if (frame == 0 || frame == lastToken) return RnntDecoder::blankId;
    return frame;
}

TEST_F(RnntDecoderTest, FramesAreLimitedByTheValidLengthAndTheSkip) {
    build(frameScript);
    struct Case {
        int64_t timeOffset;
        int64_t skip;
        std::optional<int64_t> valid;
        std::vector<int64_t> ids;
        std::vector<int64_t> frames;
    };
    const std::vector<Case> cases{
        {0, 0, 2, {7, 8}, {0, 1}},
        {0, 0, std::nullopt, {7, 8, 9, 10, 11}, {0, 1, 2, 3, 4}},
        {0, 5, std::nullopt, {}, {}},
        {999, 3, 10, {10, 11}, {3, 4}},
        {0, 1, 3, {8, 9}, {1, 2}},
    };
    for (const Case& c : cases) {
        decoder->resetState();
        const auto r = decoder->decodeWithEOU(*encoded({7, 8, 9, 10, 11}), c.timeOffset, c.skip, c.valid);
        EXPECT_EQ(r.tokenIds, c.ids) << c.skip;
        EXPECT_EQ(r.tokenFrames, c.frames) << c.skip;
        EXPECT_FALSE(r.eouDetected);
    }
}

TEST_F(RnntDecoderTest, AtMostTwoSymbolsPerFrameAndThePredictionNetworkRunsOnEveryStep) {
    build(frameScript);
    const auto r = decoder->decodeWithEOU(*encoded({-2, 0, 3}));
    EXPECT_EQ(r.tokenIds, (std::vector<int64_t>{5, 5, 3}));
    EXPECT_EQ(r.tokenFrames, (std::vector<int64_t>{0, 0, 2}));
    // Two emitting steps, one blank step at frame 1, an emitting and a blank step at frame 2.
    EXPECT_EQ(predictionCalls_.load(), 5);
    EXPECT_EQ(decoder->modelCalls(), 10);
    EXPECT_EQ(decoder->lastToken(), 3);
    // Only emitted tokens move the state: three tokens, three steps.
    EXPECT_EQ((*decoder->hState())[0], 3);
    EXPECT_EQ((*decoder->cState())[0], 3);
}

TEST_F(RnntDecoderTest, TheEndOfUtteranceTokenStopsTheChunkWithoutMovingTheState) {
    build(frameScript);
    const auto first = decoder->decodeWithEOU(*encoded({-1, 4}));
    EXPECT_TRUE(first.eouDetected);
    EXPECT_TRUE(first.tokenIds.empty());
    EXPECT_EQ(decoder->lastToken(), RnntDecoder::blankId);
    EXPECT_EQ((*decoder->hState())[0], 0);

    const auto second = decoder->decodeWithEOU(*encoded({4, -1, 6}));
    EXPECT_TRUE(second.eouDetected);
    EXPECT_EQ(second.tokenIds, (std::vector<int64_t>{4}));
    EXPECT_EQ(decoder->lastToken(), 4);
    // The state carries over: token 4 again is blank in the next chunk.
    const auto third = decoder->decodeWithEOU(*encoded({4, 6}));
    EXPECT_EQ(third.tokenIds, (std::vector<int64_t>{6}));
    decoder->resetState();
    EXPECT_EQ(decoder->lastToken(), RnntDecoder::blankId);
    EXPECT_EQ(decoder->decodeWithEOU(*encoded({4})).tokenIds, (std::vector<int64_t>{4}));
}

TEST_F(RnntDecoderTest, ADecoderOutputOfSeveralStepsContributesOnlyItsLastStep) {
    for (const std::vector<int64_t>& shape : {std::vector<int64_t>{1, 640, 1}, std::vector<int64_t>{1, 640, 3}}) {
        build(frameScript, shape);
        EXPECT_EQ(decoder->decodeWithEOU(*encoded({2, 2, 3})).tokenIds, (std::vector<int64_t>{2, 3})) << shape[2];
    }
}

TEST_F(RnntDecoderTest, MissingOutputsAreNamedInReadingOrder) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"decoder"}, "decoder"},
        {{"token_id", "h_out", "c_out"}, "token_id"},
        {{"h_out", "c_out"}, "h_out"},
        {{"c_out"}, "c_out"},
    };
    for (bool fused : {false, true})
        for (const auto& [dropped, expected] : cases) {
            if (fused && expected == "decoder") continue;
            build(frameScript, {1, 640, 1}, dropped, fused);
            try {
                decoder->decodeWithEOU(*encoded({3}));
                ADD_FAILURE() << expected;
            } catch (const RnntDecoderError& e) {
                EXPECT_EQ(e.featureName(), expected);
                EXPECT_EQ(std::string(e.what()), "RNNT decoder missing expected output: " + expected);
            }
        }
}

TEST_F(RnntDecoderTest, TheFusedModelMakesOneCallPerStepAndDecodesTheSame) {
    build(frameScript, {1, 640, 1}, {}, true);
    EXPECT_TRUE(decoder->usesFusedModel());
    const auto r = decoder->decodeWithEOU(*encoded({-2, 0, 3}));
    EXPECT_EQ(r.tokenIds, (std::vector<int64_t>{5, 5, 3}));
    EXPECT_EQ(decoder->modelCalls(), 5);
    EXPECT_EQ((*decoder->hState())[0], 3);
}

}  // namespace
}  // namespace teglo
