#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/CTC/CtcDecoder.hpp"
#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo {
namespace {

constexpr float negInf = -std::numeric_limits<float>::infinity();
const CtcVocabulary vocab = {{1, "\xE2\x96\x81hel"}, {2, "lo"}, {3, "\xE2\x96\x81world"}, {4, "\xE2\x96\x81"}};

/// Frames whose best id is the given one (0 the blank) over ids 0...4.
std::vector<std::vector<float>> bestIds(const std::vector<int>& ids) {
    std::vector<std::vector<float>> lp;
    for (int id : ids) {
        std::vector<float> frame(5, std::log(0.05f));
        frame[static_cast<size_t>(id)] = std::log(0.8f);
        lp.push_back(frame);
    }
    return lp;
}

std::vector<std::vector<float>> logs(const std::vector<std::vector<float>>& probs) {
    auto out = probs;
    for (auto& f : out)
        for (auto& v : f) v = std::log(v);
    return out;
}

TEST(CtcDecoder, TokenIdsBecomeWordsWithSingleSpaces) {
    struct Case {
        std::vector<int> ids;
        std::string text;
    };
    const Case cases[] = {
        {{1, 2, 3}, "hello world"},
        {{9, 8}, ""},
        {{1, 9, 2}, "hello"},
        {{4, 4, 1}, "hel"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeCtcTokenIds(c.ids, vocab), c.text);
    EXPECT_EQ(decodeCtcTokenIds({1, 2}, {{1, "\t\xC2\xA0x"}, {2, "\n"}}), "x\n");  // line breaks stay
}

TEST(CtcDecoder, GreedyMergesDirectRepeatsOnly) {
    EXPECT_EQ(ctcGreedyDecode(bestIds({1, 1, 0, 1, 2}), {{1, "a"}, {2, "b"}}, 0), "aab");
    EXPECT_EQ(ctcGreedyDecode(bestIds({0, 0}), vocab, 0), "");
    // Ties pick the lower id; an empty frame is skipped and keeps the previous id.
    EXPECT_EQ(ctcGreedyDecode({{-1, -0.5f, -0.5f}, {}, {-1, -0.5f, -0.5f}}, {{1, "a"}, {2, "b"}}, 0), "a");

    auto array = MLMultiArray::make({1, 3, 3}, MLMultiArrayDataType::float32);
    const float values[] = {-1, -0.5f, -2, negInf, negInf, negInf, -1, -3, -0.2f};
    std::copy(std::begin(values), std::end(values), static_cast<float*>(array->dataPointer()));
    // The middle frame of −∞ gives id 0, the blank, which separates nothing here.
    EXPECT_EQ(ctcGreedyDecode(*array, {{1, "a"}, {2, "b"}}, 0), "ab");
    EXPECT_EQ(ctcGreedyDecode(*array, {{0, "z"}, {1, "a"}, {2, "b"}}, 7), "azb");
}

TEST(CtcDecoder, BeamSearchMergesAlignmentsOfTheSamePrefix) {
    const auto lp = logs({{0.6f, 0.3f, 0.1f}, {0.5f, 0.4f, 0.1f}});
    const CtcVocabulary v = {{1, "a"}, {2, "b"}};
    const auto beams = ctcBeamSearchBeams(lp, v, nullptr, 2, 0, 0, 0, 2);
    ASSERT_EQ(beams.size(), 2u);
    EXPECT_EQ(beams[0].prefix, std::vector<int>{1});
    EXPECT_NEAR(std::exp(beams[0].pBlank), 0.15, 1e-6);
    EXPECT_NEAR(std::exp(beams[0].pNonBlank), 0.36, 1e-6);
    EXPECT_NEAR(std::exp(beams[0].total()), 0.51, 1e-6);
    EXPECT_TRUE(beams[1].prefix.empty());
    EXPECT_NEAR(std::exp(beams[1].total()), 0.3, 1e-6);
    EXPECT_EQ(ctcBeamSearch(lp, v, nullptr, 2, 0, 0, 0, 2), "a");
    // With three beams the empty prefix's extension by 2 (0.06) is the third.
    const auto three = ctcBeamSearchBeams(lp, v, nullptr, 3, 0, 0, 0, 2);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[2].prefix, std::vector<int>{2});
}

TEST(CtcDecoder, BeamSearchDegenerateInputsGiveEmptyText) {
    const auto lp = bestIds({1, 2});
    struct Case {
        std::vector<std::vector<float>> lp;
        int beamWidth;
        int tokenCandidates;
    };
    const Case cases[] = {
        {lp, 0, 3}, {lp, 3, 0}, {{}, 3, 3}, {{{}, {0.f, -1.f}}, 3, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ctcBeamSearch(c.lp, vocab, nullptr, c.beamWidth, 0, 0, 0, c.tokenCandidates), "");
    EXPECT_EQ(ctcBeamSearch(lp, vocab, nullptr, 3, 0, 0, 0, 3), "hello");
    // A blank outside the frame never scores: every frame emits a token.
    EXPECT_EQ(ctcBeamSearch(bestIds({0, 1}), {{0, "x"}, {1, "y"}}, nullptr, 4, 0, 0, -1, 5), "xy");
}

TEST(CtcDecoder, BeamSearchScoresWordsWithTheLanguageModel) {
    // Two readings of equal sound: "▁hel lo" and "▁world"; the model likes "world".
    ARPALanguageModel lm;
    lm.unigrams["hello"] = {-10, 0};
    lm.unigrams["world"] = {-0.1f, 0};
    std::vector<std::vector<float>> lp = {{negInf, std::log(0.5f), negInf, std::log(0.5f), negInf},
                                          {std::log(0.5f), negInf, std::log(0.5f), negInf, negInf}};
    EXPECT_EQ(ctcBeamSearch(lp, vocab, &lm, 8, 1.0f, 0, 0, 4), "world");
    lm.unigrams["hello"] = {-0.1f, 0};
    lm.unigrams["world"] = {-10, 0};
    EXPECT_EQ(ctcBeamSearch(lp, vocab, &lm, 8, 1.0f, 0, 0, 4), "hello");

    // The last word is scored once at the end; with weight 0 each word still earns its bonus.
    const auto one = ctcBeamSearchBeams(bestIds({1, 2}), vocab, &lm, 1, 0, 2.5f, 0, 4);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FLOAT_EQ(one[0].lmScore, 2.5f);
    const auto two = ctcBeamSearchBeams(bestIds({1, 2, 3}), vocab, &lm, 1, 1.0f, 1.0f, 0, 4);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].prevWord, "hello");
    EXPECT_FLOAT_EQ(two[0].lmScore, (1.0f - 0.1f) + (1.0f - 10.0f));
}

TEST(CtcDecoder, TheMultiArrayBeamSearchReadsTheSameMatrix) {
    const auto lp = bestIds({1, 0, 2, 2, 3});
    auto array = MLMultiArray::make({1, 5, 5}, MLMultiArrayDataType::float32);
    auto* data = static_cast<float*>(array->dataPointer());
    for (size_t t = 0; t < 5; ++t)
        for (size_t v = 0; v < 5; ++v) data[t * 5 + v] = lp[t][v];
    EXPECT_EQ(ctcBeamSearch(*array, vocab, nullptr, 4, 0, 0, 0, 3), "hello world");
    EXPECT_EQ(ctcGreedyDecode(*array, vocab, 0), "hello world");
}

TEST(CtcDecoder, LogAddExp) {
    EXPECT_EQ(logAddExp(negInf, -2), -2);
    EXPECT_EQ(logAddExp(-2, negInf), -2);
    EXPECT_EQ(logAddExp(negInf, negInf), negInf);
    EXPECT_NEAR(logAddExp(std::log(0.2f), std::log(0.3f)), std::log(0.5f), 1e-6);
}

}  // namespace
}  // namespace teglo
