#include <gtest/gtest.h>

#include <functional>

#include "Support/SyntheticNeuTts.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsConstants.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsPrompt.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsSynthesizer.hpp"

namespace teglo {
namespace neutts_prompt_tests {

using testing::SyntheticNeuTts;
using Ids = std::vector<int32_t>;
using Reference = NeuTtsPrompt::SpeakerReference;

const NeuTtsBpeTokenizer& tokenizer() {
    static const auto shared = NeuTtsBpeTokenizer::fromJSON(SyntheticNeuTts::tokenizerJSON());
    return shared;
}

Ids encoded(const std::string& text) {
    Ids out;
    for (const auto id : tokenizer().encode(text)) out.push_back(static_cast<int32_t>(id));
    return out;
}

Ids concat(std::initializer_list<Ids> parts) {
    Ids out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::string failureOf(const std::function<void()>& body) { return testing::neuTtsFailure(body); }

TEST(NeuTtsPrompt, NeutralPromptsEncodeOneStringEmotionalOnesEachTextAlone) {
    const Reference reference{{0, 7, 65535}, "Hello"};
    const Ids speech{300, 307, 300 + 65535};
    const Ids neutral = NeuTtsPrompt::buildIds(tokenizer(), "world", reference, "neutral");
    EXPECT_EQ(neutral, concat({{270}, encoded("Hello world"), {271, 272}, speech}));
    EXPECT_EQ(encoded("Hello world"), (Ids{259, 264})) << "\"Hello\" and \"\u0120world\"";

    const Ids happy = NeuTtsPrompt::buildIds(tokenizer(), "world", reference, "happy");
    EXPECT_EQ(happy, concat({{270, 277}, encoded("Hello"), encoded("world"), {271, 272}, speech}));
    EXPECT_NE(Ids(happy.begin() + 2, happy.end() - 5), Ids(neutral.begin() + 1, neutral.end() - 5))
        << "without the blank the joint encodes differently";

    struct Case { std::string emotion; int32_t token; };
    for (const auto& c : std::vector<Case>{{"angry", 274}, {"disgusted", 275}, {"fearful", 276}, {"sad", 278}, {"surprised", 279}})
        EXPECT_EQ(NeuTtsPrompt::buildIds(tokenizer(), "x", reference, c.emotion)[1], c.token) << c.emotion;
}

TEST(NeuTtsPrompt, QuotesAreStraightenedAndCompatibilityFormsComposed) {
    struct Case { std::string text, same; };
    const std::vector<Case> cases{
        {"it\u2019s \u2018so\u2019", "it's 'so'"},
        {"\u201Cyes\u201D", "\"yes\""},
        {"\uFF21\uFB01", "Afi"},  // a full-width letter and the fi ligature
    };
    const Reference plain{{}, "Hello"}, curly{{}, "\u201CHello\u201D"};
    for (const auto& c : cases) {
        EXPECT_EQ(NeuTtsPrompt::buildIds(tokenizer(), c.text, plain, "neutral"),
                  NeuTtsPrompt::buildIds(tokenizer(), c.same, plain, "neutral"))
            << c.same;
        EXPECT_EQ(NeuTtsPrompt::normalize(c.text), c.same);
    }
    EXPECT_EQ(NeuTtsPrompt::buildIds(tokenizer(), "x", curly, "sad"), NeuTtsPrompt::buildIds(tokenizer(), "x", {{}, "\"Hello\""}, "sad"))
        << "the transcript is normalised too";
}

TEST(NeuTtsPrompt, RefusesUnknownEmotionsMissingTokensAndLongPrompts) {
    const std::string seven = "Available: angry, disgusted, fearful, happy, neutral, sad, surprised";
    for (const std::string emotion : {"Neutral", "calm", "", "HAPPY"})
        EXPECT_EQ(failureOf([&] { NeuTtsPrompt::buildIds(tokenizer(), "x", {{}, "y"}, emotion); }),
                  "Unknown emotion '" + emotion + "'. " + seven);

    // With no reference codes the prompt is 3 markers + the text; codes fill it up to the window.
    const auto base = static_cast<int64_t>(NeuTtsPrompt::buildIds(tokenizer(), "world", {{}, "Hello"}, "neutral").size());
    const Reference full{std::vector<int64_t>(static_cast<std::size_t>(768 - base), 1), "Hello"};
    EXPECT_EQ(NeuTtsPrompt::buildIds(tokenizer(), "world", full, "neutral").size(), 768u);
    Reference over = full;
    over.codes.push_back(1);
    EXPECT_EQ(failureOf([&] { NeuTtsPrompt::buildIds(tokenizer(), "world", over, "neutral"); }),
              "Prompt is 769 tokens; prefill window is 768. Use shorter text.");

    // A special token found in the vocabulary only is used; one in neither fails.
    auto json = SyntheticNeuTts::tokenizerJSON();
    json.replace(json.find("<|speech_0|>"), 12, "<|speech_X|>");
    const auto noSpeech = NeuTtsBpeTokenizer::fromJSON(json);
    EXPECT_EQ(failureOf([&] { NeuTtsPrompt::buildIds(noSpeech, "x", {{}, "y"}, "neutral"); }),
              "Special token <|speech_0|> missing from tokenizer vocabulary");
    json.replace(json.find("\"vocab\": {") + 10, 0, "\"<|speech_0|>\": 400, ");
    EXPECT_EQ(NeuTtsPrompt::buildIds(NeuTtsBpeTokenizer::fromJSON(json), "x", {{2}, "y"}, "neutral").back(), 402);
}

TEST(NeuTtsPrompt, OnlyIdsInTheSpeechRangeGiveCodes) {
    const Ids generated{299, 300, 301, 300 + 65535, 300 + 65536, 273, 13, -1, 300 + 42};
    EXPECT_EQ(NeuTtsPrompt::extractCodes(tokenizer(), generated), (Ids{0, 1, 65535, 42}));
}

// MARK: - Top-k sampling

int32_t draw(const std::vector<float>& logits, int64_t k, float temperature = 1, std::optional<int32_t> excluding = {},
             uint64_t seed = 7) {
    SplitMix64 rng(seed);
    return NeuTtsSynthesizer::sampleTopK(logits, k, temperature, excluding, rng);
}

TEST(NeuTtsTopK, KOfOneIsGreedyOnTheFirstIndexOfATieAndTheExcludedIdNeverComes) {
    struct Case { std::vector<float> logits; std::optional<int32_t> excluding; int32_t id; };
    const std::vector<Case> cases{
        {{1, 5, 3, 5}, {}, 1},
        {{1, 5, 3, 5}, 1, 3},
        {{9, NAN, 2}, {}, 0},
        {{NAN, 2, NAN}, {}, 1},
        {{-3, -1, -2}, {}, 1},
    };
    for (const auto& c : cases)
        for (uint64_t seed : {1, 2, 3}) EXPECT_EQ(draw(c.logits, 1, 1, c.excluding, seed), c.id) << c.logits.size() << seed;
    for (uint64_t seed = 0; seed < 50; ++seed) EXPECT_NE(draw({0, 0, 40, 0}, 3, 100, 2, seed), 2);
}

TEST(NeuTtsTopK, OneUnitDrawWalksTheSlotsInSlotOrder) {
    // [5, 1, 9] with k = 2: index 0 takes slot 0, index 1 slot 1, then 9 replaces the smaller
    // (slot 1). Slot order is thus index 0 (weight e^-4 / (1 + e^-4)), then index 2.
    const float w0 = std::exp(-4.0f) / (std::exp(-4.0f) + 1.0f);
    int low = 0;
    for (uint64_t seed = 0; seed < 400; ++seed) {
        SplitMix64 probe(seed);
        const float u = probe.nextUnitFloat();
        const int32_t expected = u - w0 <= 0 ? 0 : 2;
        low += expected == 0;
        EXPECT_EQ(draw({5, 1, 9}, 2, 1, {}, seed), expected) << seed;
    }
    EXPECT_GT(low, 0) << "some seed reaches the first slot";

    SplitMix64 rng(99);
    NeuTtsSynthesizer::sampleTopK(std::vector<float>{1, 2}, 2, 1, std::nullopt, rng);
    EXPECT_EQ(rng.state, 99 + 0x9E3779B97F4A7C15ull) << "one generator step per token";
}

TEST(NeuTtsTopK, TemperaturesAtOrBelowTheFloorActAlike) {
    const std::vector<float> logits{0, 0.0000005f, 0.000001f, -0.000001f};
    for (uint64_t seed = 0; seed < 40; ++seed) {
        const int32_t floor = draw(logits, 4, 0.000001f, {}, seed);
        EXPECT_EQ(draw(logits, 4, 0, {}, seed), floor) << seed;
        EXPECT_EQ(draw(logits, 4, -2, {}, seed), floor) << seed;
    }
}

TEST(NeuTtsTopK, KBelowOneIsRefusedAndEmptySlotsAreNeverDrawn) {
    EXPECT_EQ(failureOf([] { draw({1, 2}, 0); }), "Top-k must be at least 1, got 0");
    EXPECT_EQ(failureOf([] { draw({1, 2}, -3); }), "Top-k must be at least 1, got -3");
    for (uint64_t seed = 0; seed < 200; ++seed) {
        const int32_t id = draw({1, 1}, 50, 1, {}, seed);
        EXPECT_TRUE(id == 0 || id == 1) << seed << " drew " << id;
    }
}

}  // namespace neutts_prompt_tests
}  // namespace teglo
