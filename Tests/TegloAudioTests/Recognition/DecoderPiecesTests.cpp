#include <gtest/gtest.h>

#include <cmath>

#include "../Support/ScriptedTdt.hpp"
#include "../Support/TestAudio.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderState.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderV3.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtModelInference.hpp"

namespace teglo {
namespace {

using DT = MLMultiArrayDataType;
using testing::elements;
using testing::makeArray;

std::string failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const ASRError& e) {
        EXPECT_EQ(e.kind(), ASRError::Kind::processingFailed);
        return e.message();
    }
    return "(no failure)";
}

TEST(TdtDecoderStateTest, FreshCopiesAndUpdates) {
    TdtDecoderState state(2);
    EXPECT_EQ(state.hiddenState->shape(), (std::vector<int64_t>{2, 1, 640}));
    EXPECT_EQ(state.cellState->shape(), (std::vector<int64_t>{2, 1, 640}));
    EXPECT_EQ(elements(*state.hiddenState), std::vector<double>(1280, 0.0));
    EXPECT_EQ(elements(*state.cellState), std::vector<double>(1280, 0.0));
    EXPECT_FALSE(state.lastToken || state.predictorOutput || state.timeJump);

    state.lastToken = 42;
    state.timeJump = -3;
    state.predictorOutput = MLMultiArray::make({1, 640, 1}, DT::float32);
    (*state.hiddenState)[0] = 7;
    TdtDecoderState copy = TdtDecoderState::copyOf(state);
    EXPECT_EQ(copy.lastToken, 42);
    EXPECT_EQ(copy.timeJump, -3);
    EXPECT_EQ(copy.predictorOutput, nullptr);
    EXPECT_EQ((*copy.hiddenState)[0], 7.0);
    (*copy.hiddenState)[0] = 9;
    EXPECT_EQ((*state.hiddenState)[0], 7.0);
    TdtDecoderState shared = state;
    (*shared.hiddenState)[1] = 5;
    EXPECT_EQ((*state.hiddenState)[1], 5.0);

    auto h = MLMultiArray::make({2, 1, 640}, DT::float32);
    auto oldCell = state.cellState;
    state.update(MLDictionaryFeatureProvider(MLArrayMap{{"h_out", h}}));
    EXPECT_EQ(state.hiddenState, h);
    EXPECT_EQ(state.cellState, oldCell);
}

TEST(TdtDecoderStateTest, DurationBinsAndTheSmallVocabularyConfiguration) {
    const std::vector<int64_t> bins{0, 1, 2, 3, 4};
    EXPECT_EQ(TdtDurationMapping::mapDurationBin(4, bins), 4);
    EXPECT_EQ(failureOf([&] { TdtDurationMapping::mapDurationBin(-1, bins); }), "Duration bin index out of range: -1");
    EXPECT_EQ(failureOf([&] { TdtDurationMapping::mapDurationBin(5, bins); }), "Duration bin index out of range: 5");
    EXPECT_EQ(failureOf([&] { TdtDurationMapping::mapDurationBin(0, {}); }), "Duration bin index out of range: 0");

    ASRConfig given(16000, TdtConfig{}, 1024, 3, false, 100, false, true, false, 4.0);
    TdtDecoderV2 v2(given);
    EXPECT_EQ(v2.config.tdtConfig.blankId, 1024);
    EXPECT_TRUE(v2.config.seamGapRepair);
    EXPECT_EQ(v2.config.seamGapRepairMinGapSeconds, 1.5);
    EXPECT_EQ(v2.config.parallelChunkConcurrency, 3);
    EXPECT_EQ(v2.config.melChunkContextOverride, false);
    given.tdtConfig.blankId = 1024;
    EXPECT_EQ(TdtDecoderV2(given).config, given);
}

TEST(EncoderFrameViewTest, LayoutsBoundsAndCopies) {
    auto featuresFirst = MLMultiArray::make({1, 1024, 188}, DT::float32);
    for (int64_t f = 0; f < 188; ++f) (*featuresFirst)[3 * 188 + f] = static_cast<double>(f);  // feature 3
    EncoderFrameView view(featuresFirst, 100, 1024);
    EXPECT_EQ(view.hiddenAxis, 1);
    EXPECT_EQ(view.timeAxis, 2);
    EXPECT_EQ(view.count, 100);
    std::vector<float> frame(1024, -1);
    view.copyFrame(42, frame.data(), 1);
    EXPECT_EQ(frame[3], 42.0f);
    EXPECT_EQ(frame[0], 0.0f);
    EXPECT_EQ(failureOf([&] { view.copyFrame(100, frame.data(), 1); }), "Encoder frame index out of range: 100");

    auto framesFirst = MLMultiArray::make({1, 188, 1024}, DT::float32);
    (*framesFirst)[5 * 1024 + 7] = 3;
    EncoderFrameView rows(framesFirst, 188, 1024);
    EXPECT_EQ(rows.hiddenAxis, 2);
    std::vector<float> strided(2048, -1);
    rows.copyFrame(5, strided.data(), 2);
    EXPECT_EQ(strided[14], 3.0f);
    EXPECT_EQ(strided[1], -1.0f);

    struct Case {
        std::vector<int64_t> shape;
        DT type;
        int64_t valid;
        const char* message;
    } cases[] = {
        {{1, 512, 188}, DT::float32, 10, "Encoder hidden size mismatch: [1, 512, 188], expected 1024"},
        {{1, 1024}, DT::float32, 10, "Invalid encoder output shape: [1, 1024]"},
        {{2, 1024, 4}, DT::float32, 10, "Unsupported batch dimension: 2"},
        {{1, 1024, 4}, DT::float32, 0, "Encoder output has no frames"},
        {{1, 1024, 4}, DT::float16, 4, "Unsupported encoder output type: float16"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureOf([&] { EncoderFrameView(MLMultiArray::make(c.shape, c.type), c.valid, 1024); }), c.message);
}

TEST(TdtModelInferenceTest, DecoderProjectionAndTypedOutputs) {
    auto columns = MLMultiArray::make({1, 640, 1}, DT::float32);
    auto rows = MLMultiArray::make({1, 1, 640}, DT::float32);
    for (int i = 0; i < 640; ++i) (*columns)[i] = (*rows)[i] = i * 0.5;
    auto a = TdtModelInference::normalizeDecoderProjection(*columns, nullptr);
    auto b = TdtModelInference::normalizeDecoderProjection(*rows, MLMultiArray::make({1, 640, 1}, DT::float32));
    EXPECT_EQ(a->shape(), (std::vector<int64_t>{1, 640, 1}));
    EXPECT_EQ(elements(*a), elements(*b));
    EXPECT_EQ(elements(*a)[639], 319.5);

    EXPECT_EQ(failureOf([&] { TdtModelInference::normalizeDecoderProjection(*MLMultiArray::make({1, 2, 640}, DT::float32), nullptr); }),
              "Decoder projection time axis must be 1: [1, 2, 640]");
    EXPECT_EQ(failureOf([&] { TdtModelInference::normalizeDecoderProjection(*MLMultiArray::make({1, 3, 5}, DT::float32), nullptr); }),
              "Decoder projection hidden size mismatch: [1, 3, 5]");
    EXPECT_EQ(failureOf([&] { TdtModelInference::normalizeDecoderProjection(*rows, MLMultiArray::make({1, 1, 640}, DT::float32)); }),
              "Prepared decoder step shape mismatch: 1x1x640");
    EXPECT_EQ(failureOf([&] { TdtModelInference::normalizeDecoderProjection(*MLMultiArray::make({640}, DT::float32), nullptr); }),
              "Invalid decoder projection rank: [640]");

    MLDictionaryFeatureProvider outputs(MLArrayMap{{"ids", makeArray({1, 3}, DT::int32, {4, 5, 6})},
                                                   {"half", makeArray({1, 2}, DT::float16, {1, 2})}});
    EXPECT_EQ(TdtModelInference::extractInt32Array(outputs, "ids"), (std::vector<int64_t>{4, 5, 6}));
    EXPECT_EQ(TdtModelInference::extractInt32Array(outputs, "none"), std::nullopt);
    EXPECT_EQ(failureOf([&] { TdtModelInference::extractInt32Array(outputs, "half"); }), "Expected Int32 for half, got 65552");
    EXPECT_EQ(failureOf([&] { TdtModelInference::extractFloat32Array(outputs, "ids"); }), "Expected Float32 for ids, got 131104");
}

TEST(ScriptFilterTest, OffScriptTokensAndTheFrenchBlocklist) {
    const std::unordered_map<int, std::string> vocabulary{
        {10, "\u2581hello"}, {11, "\u2581\u043f\u0440\u0438"}, {12, "\u2581"}, {506, "\u2581the"}, {1502, "\u2581and"},
        {300, "\u2581le"}, {301, "\u2581\u03b1"}};
    const int64_t blank = 8192;

    int64_t label = 10;
    float score = 0.9f;
    TdtDecoderV3::tokenLanguageFilter(label, score, std::vector<int64_t>{11, 10}, std::vector<float>{3.0f, 4.0f},
                                      Language::russian, &vocabulary, blank);
    EXPECT_EQ(label, 11);
    EXPECT_FLOAT_EQ(score, static_cast<float>(std::exp(-1.0) / (std::exp(-1.0) + 1.0)));

    label = 12;
    score = 0.5f;
    TdtDecoderV3::tokenLanguageFilter(label, score, std::vector<int64_t>{11}, std::vector<float>{3.0f},
                                      Language::russian, &vocabulary, blank);
    EXPECT_EQ(label, 12);
    label = 10;
    TdtDecoderV3::tokenLanguageFilter(label, score, std::vector<int64_t>{11}, std::vector<float>{3.0f}, std::nullopt,
                                      &vocabulary, blank);
    EXPECT_EQ(label, 10);

    EXPECT_EQ(TdtDecoderV3::englishBlocklistIds().size(), 44u);
    struct Case {
        const char* name;
        int64_t label;
        std::vector<int64_t> ids;
        std::vector<float> logits;
        int64_t expectedLabel;
        float expectedScore;
    } cases[] = {
        {"the best Latin candidate outside the list", 506, {506, blank, 1502, 300}, {5, 4, 3, 2}, 300,
         static_cast<float>(std::exp(-3.0) / (1 + std::exp(-1.0) + std::exp(-2.0) + std::exp(-3.0)))},
        {"all alternatives blocked, blank or off-script", 506, {506, blank, 1502, 301}, {5, 4, 3, 2}, 506, 0.7f},
        {"a label outside the list", 300, {506, 10}, {5, 4}, 300, 0.7f},
        {"the shorter list bounds the scan", 506, {506, 1502, 300}, {5, 4}, 506, 0.7f},
    };
    for (const Case& c : cases) {
        label = c.label;
        score = 0.7f;
        TdtDecoderV3::applyEnglishBlocklist(label, score, c.ids, c.logits, vocabulary, blank);
        EXPECT_EQ(label, c.expectedLabel) << c.name;
        EXPECT_FLOAT_EQ(score, c.expectedScore) << c.name;
    }
}

TEST(TdtModelInferenceTest, JointCallReadsTheThreeDecisionsAndChecksTopK) {
    testing::ScriptedTdt models;
    models.setScript([](int frame, int) {
        return testing::JointAnswer{frame + 1, 0.75f, 2, {3, 4, 5}, {1, 2, 3}};
    });
    auto encoder = models.encoderOutput(8);
    EncoderFrameView view(encoder, 8, 1024);
    auto encoderStep = MLMultiArray::make({1, 1024, 1}, DT::float32);
    auto decoderStep = MLMultiArray::make({1, 640, 1}, DT::float32);
    ReusableJointInputProvider provider(encoderStep, decoderStep);
    EXPECT_EQ(provider.featureNames(), (std::set<std::string>{"encoder_step", "decoder_step"}));
    EXPECT_EQ(provider.featureValue("encoder_step")->multiArrayValue(), encoderStep);
    EXPECT_FALSE(provider.featureValue("other").has_value());
    auto tokenId = MLMultiArray::make({1, 1, 1}, DT::int32);
    auto prob = MLMultiArray::make({1, 1, 1}, DT::float32);
    auto duration = MLMultiArray::make({1, 1, 1}, DT::int32);
    TdtModelInference inference;
    auto decision = inference.runJointPrepared(view, 6, *models.joint, static_cast<float*>(encoderStep->dataPointer()),
                                               1, provider, tokenId, prob, duration, true);
    EXPECT_EQ(decision.tokenId, 7);
    EXPECT_EQ(decision.probability, 0.75f);
    EXPECT_EQ(decision.durationBin, 2);
    EXPECT_EQ(decision.topKIds, (std::vector<int64_t>{3, 4, 5, 7}));
    EXPECT_EQ((*tokenId)[0], 7.0);  // written into the caller's buffer
    auto plain = inference.runJointPrepared(view, 1, *models.joint, static_cast<float*>(encoderStep->dataPointer()), 1,
                                            provider, tokenId, prob, duration, false);
    EXPECT_FALSE(plain.topKIds.has_value());
}

TEST(TdtModelInferenceTest, TopKOutputsMustComeAsAnEqualPair) {
    struct Case {
        const char* name;
        bool ids;
        int idCount;
        int logitCount;
        const char* message;
        int64_t tokenIds = 1;
    } cases[] = {
        {"logits alone", false, 0, 4, "Joint decision top-K outputs must be present as a pair (top_k_ids + top_k_logits)"},
        {"five ids, four logits", true, 5, 4, "Joint decision top-K length mismatch: 5 vs 4"},
        {"two token ids", true, 4, 4, "Joint decision returned unexpected tensor shapes", 2},
    };
    testing::TestAudioFolder folder;
    for (const Case& c : cases) {
        std::vector<MLFeatureDescription> outputs{testing::feature("token_id", DT::int32, {1, 1, c.tokenIds}),
                                                  testing::feature("token_prob", DT::float32, {1, 1, 1}),
                                                  testing::feature("duration", DT::int32, {1, 1, 1}),
                                                  testing::feature("top_k_logits", DT::float32, {1, c.logitCount})};
        if (c.ids) outputs.push_back(testing::feature("top_k_ids", DT::int32, {1, c.idCount}));
        MLModelDescription description{{testing::feature("encoder_step", DT::float32, {1, 1024, 1}),
                                        testing::feature("decoder_step", DT::float32, {1, 640, 1})},
                                       outputs};
        const std::string name = std::string("topk-pair-") + (c.ids ? "ids" : "none") + std::to_string(c.tokenIds);
        testing::ScriptedModelRegistration registration(
            name, ScriptedModel{description, [c](const MLArrayMap&) {
                MLArrayMap out{{"token_id", makeArray({1, 1, c.tokenIds}, DT::int32, {3})},
                               {"token_prob", makeArray({1, 1, 1}, DT::float32, {0.5})},
                               {"duration", makeArray({1, 1, 1}, DT::int32, {1})},
                               {"top_k_logits", MLMultiArray::make({1, c.logitCount}, DT::float32)}};
                if (c.ids) out["top_k_ids"] = MLMultiArray::make({1, c.idCount}, DT::int32);
                return out;
            }, {}});
        testing::writeScriptedBundle(folder.path() / (name + ".mlmodelc"), name, description);
        auto joint = MLModel::load(folder.path() / (name + ".mlmodelc"));
        auto encoder = MLMultiArray::make({1, 1024, 4}, DT::float32);
        EncoderFrameView view(encoder, 4, 1024);
        auto encoderStep = MLMultiArray::make({1, 1024, 1}, DT::float32);
        ReusableJointInputProvider provider(encoderStep, MLMultiArray::make({1, 640, 1}, DT::float32));
        TdtModelInference inference;
        EXPECT_EQ(failureOf([&] {
                      inference.runJointPrepared(view, 0, *joint, static_cast<float*>(encoderStep->dataPointer()), 1, provider,
                                                 MLMultiArray::make({1, 1, c.tokenIds}, DT::int32),
                                                 MLMultiArray::make({1, 1, 1}, DT::float32),
                                                 MLMultiArray::make({1, 1, 1}, DT::int32), true);
                  }),
                  c.message)
            << c.name;
    }
}

}  // namespace
}  // namespace teglo
