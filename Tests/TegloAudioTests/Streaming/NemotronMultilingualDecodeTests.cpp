#include <gtest/gtest.h>

#include "ScriptedMultilingualRecogniser.hpp"

namespace teglo::multilingual_decode_tests {
namespace {

namespace fs = std::filesystem;
using Manager = StreamingNemotronMultilingualAsrManager;
using Models = testing::ScriptedMultilingualModels;
using DT = MLMultiArrayDataType;

/// Frame codes of `Models::tokenRule` as "encoded" [1, D, T] and "encoder_proj" [1, T, 640].
struct EncoderOutput {
    std::shared_ptr<MLMultiArray> encoded, projected;
};
EncoderOutput frames(const std::vector<double>& codes) {
    const auto t = static_cast<int64_t>(codes.size());
    EncoderOutput out{MLMultiArray::make({1, Models::encoderDim, t}, DT::float32), MLMultiArray::make({1, t, 640}, DT::float32)};
    for (int64_t i = 0; i < t; ++i) {
        (*out.encoded)[i] = codes[static_cast<size_t>(i)];
        (*out.projected)[i * 640] = codes[static_cast<size_t>(i)];
        (*out.projected)[i * 640 + 1] = static_cast<double>(i + 1);  // which frame a window row holds
    }
    return out;
}
/// Token a once at a frame, or a then b.
double once(int64_t a) { return static_cast<double>(1 + a); }
double twice(int64_t a, int64_t b) { return static_cast<double>(1 + a + 100 * (1 + b)); }

class MultilingualDecodeTest : public testing::ScriptedMultilingualTest {
protected:
    int decodeCalls() const {
        return models.calls("decoder") + models.calls("joint") + models.calls("decoder_joint") + models.calls("decoder_joint_argmax") +
               models.calls("decoder_joint_noencproj");
    }
};

// MARK: - Token timings

TEST_F(MultilingualDecodeTest, EveryTokenButALanguageTagGetsItsFramesTimeAndTheBiasSeesIt) {
    auto recogniser = load({"decoder", "joint"});
    recogniser->setCustomVocabulary({CustomVocabularyTerm("new york")});
    const auto tokenizer = recogniser->snapshot().tokenizer;
    recogniser->appendTokenTiming(5, 0, *tokenizer);
    recogniser->appendTokenTiming(Models::tagFr, 1, *tokenizer);
    recogniser->appendTokenTiming(4, 3, *tokenizer);
    recogniser->appendTokenTiming(6, 3, *tokenizer);
    recogniser->appendTokenTiming(35, 7, *tokenizer);  // no piece
    const auto state = recogniser->snapshot();
    const std::vector<TokenTiming> expected{{"\u2581yo", 5, 0.0, 0.08, 1.0f},
                                            {"\u2581new", 4, 3 * 0.08, 3 * 0.08 + 0.08, 1.0f},
                                            {"rk", 6, 3 * 0.08, 3 * 0.08 + 0.08, 1.0f},
                                            {"", 35, 7 * 0.08, 7 * 0.08 + 0.08, 1.0f}};
    EXPECT_EQ(state.accumulatedTokenTimings, expected);
    ASSERT_TRUE(state.vocabularyBias);
    EXPECT_EQ(state.vocabularyBias->tail(), U"\u2581yo\u2581newrk");
}

TEST_F(MultilingualDecodeTest, ALanguageTagsPieceIsItsCodeInBracketsAndAnEmptyDecodingIsNothing) {
    auto recogniser = load({"decoder", "joint"});
    const auto tokenizer = recogniser->snapshot().tokenizer;
    EXPECT_EQ(Manager::tokenizerPiece(Models::tagDe, *tokenizer), "<de>");
    EXPECT_EQ(Manager::tokenizerPiece(4, *tokenizer), "new");
    EXPECT_EQ(Manager::tokenizerPiece(35, *tokenizer), std::nullopt);
}

// MARK: - Per-frame decoding

TEST_F(MultilingualDecodeTest, EveryDecodePathGivesTheSameTokensLanguageAndTimings) {
    // A tag, a blank frame, one token, two tokens in one frame, a token repeated on the next frame.
    const auto output = frames({once(Models::tagFr), 0, once(5), twice(4, 6), once(7), 0});
    const std::vector<int64_t> expected{Models::tagFr, 5, 4, 6, 7};
    struct Path {
        const char* name;
        std::set<std::string> models;
        bool projected;
        std::string model;
    };
    const std::vector<Path> paths{{"B3+B1", {"decoder_joint_noencproj"}, true, "decoder_joint_noencproj"},
                                  {"B2", {"decoder_joint_argmax"}, false, "decoder_joint_argmax"},
                                  {"B1", {"decoder_joint"}, false, "decoder_joint"},
                                  {"bare pair", {"decoder", "joint"}, false, "joint"},
                                  {"B3+B1 without a projection", {"decoder_joint_noencproj", "decoder", "joint"}, false, "joint"}};
    for (const auto& path : paths) {
        auto recogniser = load(path.models);
        const auto before = recogniser->snapshot();
        const int callsBefore = models.calls(path.model);
        const auto work = recogniser->decodeChunkFrames(output.encoded, path.projected ? output.projected : nullptr);
        const auto state = recogniser->snapshot();
        EXPECT_EQ(work.newTokens, expected) << path.name;
        EXPECT_EQ(state.accumulatedTokenIds, expected) << path.name;
        EXPECT_EQ(work.currentToken, 7) << path.name;
        // One call per symbol step: 5 tokens and a closing blank on each of 6 frames.
        EXPECT_EQ(models.calls(path.model) - callsBefore, 11) << path.name;
        EXPECT_EQ(state.firstDetectedLanguage, "fr") << path.name;
        std::vector<double> starts;
        for (const auto& timing : state.accumulatedTokenTimings) starts.push_back(timing.startTime);
        EXPECT_EQ(starts, (std::vector<double>{2 * 0.08, 3 * 0.08, 3 * 0.08, 4 * 0.08})) << path.name;
        // The working state is handed back, not stored.
        EXPECT_EQ(state.hState, before.hState) << path.name;
        EXPECT_EQ(state.lastToken, before.lastToken) << path.name;
        EXPECT_NE(work.currentH, before.hState) << path.name;
    }
}

TEST_F(MultilingualDecodeTest, AFrameEndsOnItsFirstBlankOrAfterItsTenthSymbol) {
    struct Case {
        const char* name;
        std::vector<double> codes;
        std::set<std::string> models;
        std::string model;
        size_t tokens;
        int calls;
    };
    const std::vector<Case> cases{
        {"no frames", {}, {"decoder_joint"}, "decoder_joint", 0, 0},
        {"all blank", {0, 0, 0}, {"decoder_joint"}, "decoder_joint", 0, 3},
        {"all blank, bare pair", {0, 0, 0}, {"decoder", "joint"}, "decoder", 0, 3},
        {"a token forever", {-6, 0}, {"decoder_joint"}, "decoder_joint", 10, 11},
        {"a token forever, argmax", {-6, once(2)}, {"decoder_joint_argmax"}, "decoder_joint_argmax", 11, 12},
    };
    for (const auto& c : cases) {
        auto recogniser = load(c.models);
        const int before = models.calls(c.model), jointBefore = models.calls("joint");
        const auto work = recogniser->decodeChunkFrames(frames(c.codes).encoded, nullptr);
        EXPECT_EQ(work.newTokens.size(), c.tokens) << c.name;
        EXPECT_EQ(models.calls(c.model) - before, c.calls) << c.name;
        if (c.model == "decoder") {
            EXPECT_EQ(models.calls("joint") - jointBefore, c.calls) << c.name;
        }
    }
}

TEST_F(MultilingualDecodeTest, WithABiasThePathMustGiveLogitsWhereOneCan) {
    struct Case {
        const char* name;
        std::set<std::string> models;
        std::string used;
    };
    const std::vector<Case> cases{{"argmax and merged", {"decoder_joint_argmax", "decoder_joint"}, "decoder_joint"},
                                  {"argmax and bare pair", {"decoder_joint_argmax", "decoder", "joint"}, "joint"},
                                  {"argmax alone", {"decoder_joint_argmax"}, "decoder_joint_argmax"},
                                  {"projected path first", {"decoder_joint_noencproj", "decoder", "joint"}, "decoder_joint_noencproj"}};
    for (const auto& c : cases) {
        auto recogniser = load(c.models);
        // A term no piece begins, so the bias changes no choice here.
        recogniser->setCustomVocabulary({CustomVocabularyTerm("zzzz")});
        const auto output = frames({once(3)});
        const int before = models.calls(c.used), total = decodeCalls();
        const auto work = recogniser->decodeChunkFrames(output.encoded, output.projected);
        EXPECT_EQ(work.newTokens, (std::vector<int64_t>{3})) << c.name;
        EXPECT_EQ(models.calls(c.used) - before, 2) << c.name;
        EXPECT_EQ(decodeCalls() - total, c.used == "joint" ? 4 : 2) << c.name;
    }
}

TEST_F(MultilingualDecodeTest, AMissingOutputFailsWithItsPathsMessageAndCommitsNoState) {
    struct Case {
        std::set<std::string> models;
        std::string model;
        std::string output;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"decoder_joint_noencproj"}, "decoder_joint_noencproj", "c_out", "B3+B1 fused decoder_joint_noencproj failed"},
        {{"decoder_joint_argmax"}, "decoder_joint_argmax", "token_id", "Triple-fused decoder_joint_argmax failed"},
        {{"decoder_joint"}, "decoder_joint", "c_out", "Fused decoder_joint failed"},
        {{"decoder", "joint"}, "decoder", "decoder_out", "Decoder failed"},
        {{"decoder", "joint"}, "joint", "logits", "Joint failed"},
        {{"decoder"}, "", "", Manager::noDecodePathMessage},
    };
    for (const auto& c : cases) {
        Models::Options options;
        if (!c.model.empty()) options.droppedOutputs[c.model] = {c.output};
        auto recogniser = load(c.models, options);
        const auto before = recogniser->snapshot();
        const int joints = models.calls("joint");
        const auto output = frames({once(1)});
        try {
            recogniser->decodeChunkFrames(output.encoded, output.projected);
            ADD_FAILURE() << c.message << ": no error";
        } catch (const ASRError& error) {
            EXPECT_EQ(error.kind(), ASRError::Kind::processingFailed);
            EXPECT_EQ(std::string(error.what()), "ASR processing failed: " + c.message);
        }
        EXPECT_EQ(recogniser->snapshot().hState, before.hState) << c.message;
        if (c.output == "decoder_out") {
            EXPECT_EQ(models.calls("joint"), joints) << "the joint ran after a failed decoder";
        }
    }
}

TEST_F(MultilingualDecodeTest, TheReusableTokenInputsGiveWayToFreshOnesWhileTheSwitchIsPresent) {
    auto recogniser = load({"decoder_joint"});
    const auto state = recogniser->snapshot();
    const auto output = frames({once(2)});
    for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("0")}) {
        env.set("TEGLOAUDIO_DISABLE_TOKEN_PREALLOC", value ? value->c_str() : nullptr);
        recogniser->decodeChunkFrames(output.encoded, nullptr);
        const auto inputs = models.lastInputs("decoder_joint");
        EXPECT_EQ(inputs.at("token") == state.tokenInputBuf, !value) << value.value_or("<unset>");
        EXPECT_EQ(inputs.at("token_length") == state.tokenLenBuf, !value) << value.value_or("<unset>");
        EXPECT_EQ((*inputs.at("token"))[0], 2);
    }
}

// MARK: - Speculative blank decoding

const std::set<std::string> speculative{"decoder", "joint", "joint_noencproj_batched"};

std::set<std::string> with(std::set<std::string> names, const std::string& extra) {
    names.insert(extra);
    return names;
}

TEST_F(MultilingualDecodeTest, BlankWindowsAreAcceptedWholeAndAHitRestartsAfterItsFrame) {
    struct Case {
        const char* name;
        std::vector<double> codes;
        std::vector<int64_t> tokens;
        int64_t windows, allBlank;
        int decoderCalls;
    };
    const std::vector<Case> cases{
        {"no frames", {}, {}, 0, 0, 0},
        {"ten blank frames: windows of 4, 4 and 2", std::vector<double>(10, 0), {}, 3, 3, 3},
        {"a hit at window frame 2", {0, 0, once(5), 0, 0, 0, 0}, {5}, 2, 1, 3},
        {"frame 3 scored again after the hit", {0, 0, once(5), once(6), 0}, {5, 6}, 3, 1, 5},
        {"a token at the chunk's last frame", {0, 0, 0, 0, 0, once(8)}, {8}, 2, 1, 3},
        {"a frame that never ends", {-6, 0}, std::vector<int64_t>(10, 6), 2, 1, 11},
    };
    for (const auto& c : cases) {
        auto recogniser = load(speculative);
        const auto before = recogniser->snapshot();
        const int decoderBefore = models.calls("decoder");
        const auto output = frames(c.codes);
        const auto work = recogniser->decodeChunkSpeculatively(output.encoded, output.projected);
        const auto state = recogniser->snapshot();
        EXPECT_EQ(work.newTokens, c.tokens) << c.name;
        EXPECT_EQ(state.specWindowsTotal - before.specWindowsTotal, c.windows) << c.name;
        EXPECT_EQ(state.specWindowsAllBlank - before.specWindowsAllBlank, c.allBlank) << c.name;
        EXPECT_EQ(state.specWindowsHitNonBlank - before.specWindowsHitNonBlank, c.windows - c.allBlank) << c.name;
        EXPECT_EQ(models.calls("decoder") - decoderBefore, c.decoderCalls) << c.name;
        // Every token of a case is emitted at the first frame that has one.
        const auto first = std::find_if(c.codes.begin(), c.codes.end(), [](double code) { return code != 0; }) - c.codes.begin();
        if (!c.tokens.empty()) {
            EXPECT_EQ(state.accumulatedTokenTimings.front().startTime, static_cast<double>(first) * 0.08) << c.name;
        }
    }
    // The last window of ten frames holds frames 8 and 9 and two zero rows.
    auto recogniser = load(speculative);
    const auto output = frames(std::vector<double>(10, 0));
    recogniser->decodeChunkSpeculatively(output.encoded, output.projected);
    const auto batch = models.lastInputs("joint_noencproj_batched").at("encoder_proj");
    ASSERT_EQ(batch->shape(), (std::vector<int64_t>{1, 4, 640}));
    EXPECT_EQ((*batch)[1], 9);
    EXPECT_EQ((*batch)[640 + 1], 10);
    for (int64_t i = 2 * 640; i < 4 * 640; ++i) ASSERT_EQ((*batch)[i], 0) << i;
}

TEST_F(MultilingualDecodeTest, SpeculativeDecodingDrainsOnEveryStepPathToThePerFrameTokens) {
    const auto output = frames({once(Models::tagDe), 0, once(5), twice(4, 6), once(7), 0, 0, 0, 0, once(9)});
    const std::vector<int64_t> expected{Models::tagDe, 5, 4, 6, 7, 9};
    for (const char* drain : {"", "decoder_joint", "decoder_joint_argmax", "decoder_joint_noencproj"}) {
        auto recogniser = load(*drain ? with(speculative, drain) : speculative);
        const auto work = recogniser->decodeChunkSpeculatively(output.encoded, output.projected);
        EXPECT_EQ(work.newTokens, expected) << drain;
        EXPECT_EQ(work.currentToken, 9) << drain;
        const auto state = recogniser->snapshot();
        EXPECT_EQ(state.firstDetectedLanguage, "de") << drain;
        EXPECT_EQ(state.accumulatedTokenTimings.size(), 5u) << drain;
        EXPECT_EQ(state.accumulatedTokenTimings.back().startTime, 9 * 0.08) << drain;
        if (*drain) {
            EXPECT_EQ(models.calls(drain) > 0, true) << drain;
        }
        // The per-frame loop on the same folder agrees.
        recogniser->reset();
        EXPECT_EQ(recogniser->decodeChunkFrames(output.encoded, output.projected).newTokens, expected) << drain;
    }
}

TEST_F(MultilingualDecodeTest, ABoostedCandidateBeatingABlankWindowFrameIsAHit) {
    auto recogniser = load(speculative);
    const auto output = frames({0, 0});
    EXPECT_TRUE(recogniser->decodeChunkSpeculatively(output.encoded, output.projected).newTokens.empty());
    EXPECT_EQ(recogniser->snapshot().specWindowsAllBlank, 1);
    // Blank scores 1 and every other token 0: a fresh start boosted by 4.5 wins each frame.
    recogniser->setCustomVocabulary({CustomVocabularyTerm("new york")});
    const auto work = recogniser->decodeChunkSpeculatively(output.encoded, output.projected);
    ASSERT_FALSE(work.newTokens.empty());
    EXPECT_EQ(work.newTokens.front(), 3);  // "▁ne", the first candidate scoring above the blank
    const auto state = recogniser->snapshot();
    EXPECT_EQ(state.specWindowsHitNonBlank, 2);
    EXPECT_EQ(state.specWindowsAllBlank, 1);
}

TEST_F(MultilingualDecodeTest, SpeculativeFailuresNameTheCallThatFailed) {
    struct Case {
        std::set<std::string> models;
        std::string model, output, message;
    };
    const std::vector<Case> cases{
        {speculative, "decoder", "h_out", "Speculative decoder failed"},
        {speculative, "joint_noencproj_batched", "logits", "Speculative joint_noencproj_batched failed"},
        {with(speculative, "decoder_joint"), "decoder_joint", "c_out", "Drain B1 failed"},
        {with(speculative, "decoder_joint_argmax"), "decoder_joint_argmax", "token_id", "Drain B2 failed"},
        {with(speculative, "decoder_joint_noencproj"), "decoder_joint_noencproj", "logits", "Drain B3+B1 failed"},
        {speculative, "joint", "logits", "Drain joint failed"},
        {{"decoder", "joint_noencproj_batched"}, "", "", Manager::noDecodePathMessage},
    };
    for (const auto& c : cases) {
        Models::Options options;
        if (!c.model.empty()) options.droppedOutputs[c.model] = {c.output};
        auto recogniser = load(c.models, options);
        const auto output = frames({once(1), 0});
        try {
            recogniser->decodeChunkSpeculatively(output.encoded, output.projected);
            ADD_FAILURE() << c.message << ": no error";
        } catch (const ASRError& error) {
            EXPECT_EQ(std::string(error.what()), "ASR processing failed: " + c.message);
        }
    }
}

}  // namespace
}  // namespace teglo::multilingual_decode_tests
