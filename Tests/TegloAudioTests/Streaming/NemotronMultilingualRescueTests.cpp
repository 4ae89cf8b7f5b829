#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <limits>
#include <string>

#include "../Support/LogCapture.hpp"
#include "ScriptedMultilingualRecogniser.hpp"

namespace teglo::multilingual_rescue_tests {
namespace {

using Manager = StreamingNemotronMultilingualAsrManager;
using Models = testing::ScriptedMultilingualModels;

constexpr size_t window = 1280, chunk = 7 * window;

/// Audio of 80 ms windows: 'L' a loud tone, 'Q' silence; padded with silence to whole chunks.
std::vector<float> windows(const std::string& pattern) {
    std::vector<float> samples;
    const auto loud = testing::tone(window);
    for (const char w : pattern) {
        if (w == 'L') samples.insert(samples.end(), loud.begin(), loud.end());
        else samples.resize(samples.size() + window, 0.0f);
    }
    samples.resize((samples.size() + chunk - 1) / chunk * chunk, 0.0f);
    return samples;
}

double chunkCounter(const MLArrayMap& in) { return in.contains("cache_len") ? (*in.at("cache_len"))[0] : 0; }

class MultilingualRescueTest : public testing::ScriptedMultilingualTest {
protected:
    std::vector<std::string> logged(const std::string& text) const { return capture.log->messagesContaining(text); }
    testing::LogCapture capture;
    void SetUp() override {
        if (!Manager::blankRescueEnabled() || Manager::rescueRmsThreshold() != 0.0025f) GTEST_SKIP() << "the rescue settings were changed";
    }
};

TEST(MultilingualRescueSettings, TheThresholdAndTheSwitchParseAsTheirVariablesSay) {
    const std::vector<std::pair<std::optional<std::string>, float>> thresholds{
        {std::nullopt, 0.0025f}, {"0.01", 0.01f}, {"0", 0.0f}, {"-1", -1.0f}, {" 0.01", 0.0025f}, {"0.01 ", 0.0025f}, {"abc", 0.0025f}, {"", 0.0025f}};
    for (const auto& [value, expected] : thresholds) EXPECT_EQ(Manager::parseRescueRmsThreshold(value), expected) << value.value_or("<unset>");
    EXPECT_TRUE(std::isnan(Manager::parseRescueRmsThreshold("nan")));

    const std::vector<std::pair<std::optional<std::string>, bool>> switches{
        {std::nullopt, true}, {"0", true}, {"false", true}, {"no", true}, {"FALSE", true}, {"NO", true},
        {"1", false},         {"yes", false}, {"", false},   {" 0", false}, {"off", false}};
    for (const auto& [value, enabled] : switches) EXPECT_EQ(Manager::parseBlankRescueEnabled(value), enabled) << value.value_or("<unset>");
}

TEST(MultilingualRescueSettings, LexicalContentIsALetterAMarkOrANumber) {
    const std::vector<std::pair<std::string, bool>> cases{{"\u2581w10", true}, {"\u2581", false},    {".", false},     {"?!,", false},
                                                          {"", false},         {"\u00e9", true},     {"\u0663", true}, {"\u0301", true},
                                                          {"\u00bd", true},    {"\u3002", false},    {"<en>", true},   {" - ", false}};
    for (const auto& [text, lexical] : cases) EXPECT_EQ(Manager::containsLexicalContent(text), lexical) << text;
}

TEST_F(MultilingualRescueTest, LoudSpansAreCountedOnlyWhenTheyHaveTwoLoudWindowsAndFitTheLimit) {
    // The live decode hears nothing anywhere, so every qualifying span is decoded again, in vain.
    models.frameCode = [](const MLArrayMap&, int64_t, bool) { return 0.0; };
    struct Case {
        const char* name;
        std::string pattern;
        int64_t spans;
    };
    const std::vector<Case> cases{{"one loud window", "LQQ", 0},
                                  {"two loud windows", "LLQQ", 1},
                                  {"a single quiet window does not close", "LQLQQ", 1},
                                  {"two spans", "LLQQLLQQ", 2},
                                  {"over 15 s of loud audio", std::string(188, 'L') + "QQ", 0},
                                  {"just under the limit", std::string(184, 'L') + "QQ", 1}};
    for (const auto& c : cases) {
        auto recogniser = load({"decoder", "joint"});
        recogniser->process(windows(c.pattern));
        EXPECT_EQ(recogniser->detectedBlankSpanCount(), c.spans) << c.name;
        EXPECT_EQ(recogniser->blankRescueCount(), 0) << c.name;
        EXPECT_TRUE(recogniser->getPartialTranscript().empty()) << c.name;
        const auto state = recogniser->snapshot();
        EXPECT_FALSE(state.inBlankRescue) << c.name;
        EXPECT_EQ(state.processedChunks, static_cast<int64_t>(windows(c.pattern).size() / chunk)) << c.name << ": the second decodes are not counted";
    }
}

TEST_F(MultilingualRescueTest, TheLeadInKeepsAtMostThreeQuietWindows) {
    models.frameCode = [](const MLArrayMap&, int64_t, bool) { return 0.0; };
    const std::vector<std::tuple<std::string, int64_t, int64_t>> cases{{"LLQQ", 0, 0},          {"QLLQQ", 1, 1},     {"QQLLQQ", 2, 2},
                                                                       {"QQQQQQQQLLQQ", 8, 3}, {"LLQQLLQQ", 4, 0}, {"LLQQQLLQQ", 5, 1}};
    for (const auto& [pattern, start, leadIn] : cases) {
        auto recogniser = load({"decoder", "joint"});
        recogniser->process(windows(pattern));
        const auto state = recogniser->snapshot();
        EXPECT_EQ(state.rescueSpanStartFrame, start) << pattern;
        EXPECT_EQ(state.rescueSpanPreRollFrames, leadIn) << pattern;
        EXPECT_LE(state.rescuePreRollTail.size(), 3840u) << pattern;
    }
}

TEST_F(MultilingualRescueTest, AWordTheLiveDecodeHeardInTheSpanPreventsTheSecondDecode) {
    auto recogniser = load({"decoder", "joint"});
    recogniser->process(windows("QQQLLLLQQ"));
    EXPECT_FALSE(recogniser->getPartialTranscript().empty());
    EXPECT_EQ(recogniser->detectedBlankSpanCount(), 0);
}

TEST_F(MultilingualRescueTest, WordsOfTheSecondDecodeGoInAtTheirPlaceWithOnePartialText) {
    // Live, the encoder hears only from its seventh chunk on and gives "." over the span; a
    // fresh state hears its first three chunks.
    models.frameCode = [](const MLArrayMap& in, int64_t t, bool loud) {
        const double n = chunkCounter(in);
        if (!loud) return 0.0;
        if (n <= 3 && n >= 1) return 11.0 + static_cast<double>(t);
        if (n >= 7) return 11.0 + static_cast<double>(t);
        return 34.0;  // token 33 once, a full stop
    };
    Models::Options options;
    options.tokenizerExtra = R"(, "33": ".")";
    auto recogniser = load({"decoder", "joint"}, options);
    std::vector<std::string> partials;
    recogniser->setPartialCallback([&](const std::string& text) { partials.push_back(text); });
    // Chunks 1-3 quiet, chunk 4 (frames 21-27) loud, chunk 5 closes the span with two quiet
    // windows, chunks 6-7 heard live with speech in their last window only.
    const std::string pattern = std::string(21, 'Q') + std::string(7, 'L') + "QQQQQQQ" + "QQQQQQL" + "QQQQQQL";
    recogniser->process(windows(pattern));
    EXPECT_EQ(recogniser->detectedBlankSpanCount(), 1);
    EXPECT_EQ(recogniser->blankRescueCount(), 1);

    const auto state = recogniser->snapshot();
    EXPECT_EQ(state.processedChunks, 7);
    EXPECT_EQ(state.chunkCount, 7);
    EXPECT_EQ(state.absoluteFrameBase, 49);
    EXPECT_FALSE(state.inBlankRescue);
    EXPECT_TRUE(state.partialCallback);
    // The live stream went on with its own caches: the last chunk was its seventh.
    EXPECT_EQ((*state.cacheLen)[0], 8);

    const auto& timings = state.accumulatedTokenTimings;
    const auto& ids = state.accumulatedTokenIds;
    ASSERT_EQ(timings.size(), ids.size());
    std::vector<size_t> rescued;
    size_t stops = 0;
    for (size_t i = 0; i < timings.size(); ++i) {
        EXPECT_EQ(timings[i].tokenId, ids[i]) << i;
        if (ids[i] == 33) ++stops;
        else if (timings[i].startTime < 29 * 0.08) rescued.push_back(i);
    }
    EXPECT_GE(stops, 1u) << "the live full stop stays";
    ASSERT_GE(rescued.size(), 6u) << "the span's words were recovered";
    EXPECT_EQ(rescued.back() - rescued.front() + 1, rescued.size()) << "inserted as one run";
    for (const auto i : rescued) {
        EXPECT_GE(timings[i].startTime, 18 * 0.08) << i;
        EXPECT_LE(timings[i].startTime, 28 * 0.08) << i;
    }
    // In front of the first token that starts after the first rescued one.
    const double first = timings[rescued.front()].startTime;
    if (rescued.front() > 0) {
        EXPECT_LE(timings[rescued.front() - 1].startTime, first);
    }
    ASSERT_LT(rescued.back() + 1, timings.size());
    EXPECT_GT(timings[rescued.back() + 1].startTime, first);
    EXPECT_GT(timings.back().startTime, 40 * 0.08) << "the later live words follow";
    // One partial text with the whole merged transcript of that moment.
    std::vector<int64_t> then;
    for (size_t i = 0; i < ids.size(); ++i)
        if (timings[i].startTime < 35 * 0.08) then.push_back(ids[i]);
    EXPECT_EQ(std::count(partials.begin(), partials.end(), state.tokenizer->decode(then).text), 1);
    EXPECT_EQ(partials.back(), recogniser->getPartialTranscript());
    EXPECT_EQ(logged("Blank-span rescue recovered " + std::to_string(rescued.size()) + " token(s) from a 0.96s span at frame 18").size(), 1u);
}

TEST_F(MultilingualRescueTest, ASecondDecodeOfOnlyPunctuationChangesNothingButTheCount) {
    models.frameCode = [](const MLArrayMap&, int64_t, bool loud) { return loud ? 34.0 : 0.0; };
    Models::Options options;
    options.tokenizerExtra = R"(, "33": ".")";
    auto recogniser = load({"decoder", "joint"}, options);
    int partials = 0;
    recogniser->setPartialCallback([&](const std::string&) { ++partials; });
    recogniser->process(windows("QQQLLLLQQ"));
    const auto state = recogniser->snapshot();
    EXPECT_EQ(recogniser->detectedBlankSpanCount(), 1);
    EXPECT_EQ(recogniser->blankRescueCount(), 0);
    EXPECT_EQ(partials, 1) << "only the live chunk that emitted its full stops";
    for (const auto id : state.accumulatedTokenIds) EXPECT_EQ(id, 33);
    EXPECT_EQ(state.accumulatedTokenIds.size(), state.accumulatedTokenTimings.size());
    EXPECT_EQ(logged("Blank-span rescue found no lexical content in a 0.72s span at frame 0").size(), 1u);
}

TEST_F(MultilingualRescueTest, FinishClosesAnOpenSpanAndItsWordsReachTheFinalText) {
    // Live, only the first chunk hears (it is quiet); the second decode hears its first chunk.
    models.frameCode = [](const MLArrayMap& in, int64_t t, bool loud) { return loud && chunkCounter(in) == 1 ? 11.0 + static_cast<double>(t) : 0.0; };
    auto recogniser = load({"decoder", "joint"});
    recogniser->process(windows("QQQQQQQ"));
    recogniser->process(windows("QQQQLLQ"));
    EXPECT_TRUE(recogniser->snapshot().rescueSpanOpen);
    EXPECT_EQ(recogniser->detectedBlankSpanCount(), 0);
    const auto [text, timings] = recogniser->finishWithTokenTimings();
    EXPECT_EQ(recogniser->detectedBlankSpanCount(), 1);
    EXPECT_EQ(recogniser->blankRescueCount(), 1);
    EXPECT_FALSE(text.empty());
    ASSERT_FALSE(timings.empty());
    // The span (frames 11-12, lead-in from frame 8) ends at frame 13: later starts are moved there.
    for (const auto& timing : timings) {
        EXPECT_GE(timing.startTime, 8 * 0.08);
        EXPECT_LE(timing.startTime, 13 * 0.08);
        EXPECT_NEAR(timing.endTime - timing.startTime, 0.08, 1e-9);
    }
    EXPECT_FALSE(recogniser->snapshot().rescueSpanOpen);
}

TEST_F(MultilingualRescueTest, AFailingSecondDecodePutsTheLiveStateBackAndReachesTheCaller) {
    // Only a fresh state's first chunk meets loud audio: the second decode.
    models.frameCode = [](const MLArrayMap& in, int64_t, bool loud) {
        if (loud && chunkCounter(in) == 1) throw std::runtime_error("encoder broke");
        return 0.0;
    };
    auto recogniser = load({"decoder", "joint"});
    int partials = 0;
    recogniser->setPartialCallback([&](const std::string&) { ++partials; });
    recogniser->process(windows(std::string(7, 'Q') + std::string(7, 'L')));
    EXPECT_THROW(recogniser->process(windows("QQQQQQQ")), std::runtime_error);
    const auto state = recogniser->snapshot();
    EXPECT_FALSE(state.inBlankRescue);
    EXPECT_TRUE(state.partialCallback);
    EXPECT_EQ((*state.cacheLen)[0], 4) << "the live caches after three chunks";
    EXPECT_EQ(state.processedChunks, 3);
    EXPECT_EQ(state.absoluteFrameBase, 21);
    EXPECT_FALSE(state.rescueSpanOpen);
    EXPECT_EQ(state.detectedBlankSpanCount, 1);
    EXPECT_EQ(state.blankRescueCount, 0);
    EXPECT_EQ(state.audioBuffer.size() - static_cast<size_t>(state.audioBufferOffset), chunk) << "the chunk stays to be tried again";
}

class MultilingualRescueOffTest : public testing::ScriptedMultilingualTest {};

TEST_F(MultilingualRescueOffTest, AnEmptyDisableValueTurnsTrackingOff) {
    env.set("TEGLOAUDIO_DISABLE_BLANK_RESCUE", "");
    if (Manager::blankRescueEnabled()) GTEST_SKIP() << "the rescue switch was read before";
    models.frameCode = [](const MLArrayMap&, int64_t, bool) { return 0.0; };
    auto recogniser = load({"decoder", "joint"});
    recogniser->process(windows("QLLLQQLLQQ"));
    recogniser->finish();
    const auto state = recogniser->snapshot();
    EXPECT_EQ(state.rescueFrameCursor, 0);
    EXPECT_FALSE(state.rescueSpanOpen);
    EXPECT_TRUE(state.rescuePreRollTail.empty());
    EXPECT_EQ(state.detectedBlankSpanCount, 0);
}

}  // namespace
}  // namespace teglo::multilingual_rescue_tests
