#include <gtest/gtest.h>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"

namespace teglo {
namespace {

// Pieces by id: word starts, a continuation "p", a sentence mark and case variants.
enum : int64_t { the = 1, The, THE, a, b, c, d, e, x, y, q, hel, p, no, No, dot };
const ChunkProcessor::Vocabulary mergeVocabulary{
    {the, "\u2581the"}, {The, "\u2581The"}, {THE, "\u2581THE"}, {a, "\u2581a"}, {b, "\u2581b"}, {c, "\u2581c"},
    {d, "\u2581d"},     {e, "\u2581e"},     {x, "\u2581x"},     {y, "\u2581y"}, {q, "p"},       {hel, "\u2581hel"},
    {p, "p"},           {no, "\u2581no"},   {No, "\u2581No"},   {dot, "."},
};

using Tokens = std::vector<WindowToken>;
WindowToken at(int64_t id, int64_t frame) { return {id, frame, 0.9f, 1}; }

/// "id@frame" for each token, for readable failures.
std::vector<std::string> shown(const Tokens& tokens) {
    std::vector<std::string> out;
    for (const auto& t : tokens) out.push_back(mergeVocabulary.at(static_cast<int>(t.token)) + "@" + std::to_string(t.timestamp));
    return out;
}

TEST(WindowMergeTest, MergeCases) {
    const ChunkProcessor processor;
    const auto safe = ChunkProcessor::spliceSafeTokenIds(mergeVocabulary);
    const auto variants = ChunkProcessor::caseVariantCanonicalIds(mergeVocabulary);
    struct Case {
        const char* name;
        Tokens left, right;
        bool withSafeIds, withVariants;
        Tokens merged;
    } cases[] = {
        {"no overlap in time: appended", {at(a, 0), at(b, 10)}, {at(c, 11), at(d, 12)}, true, true,
         {at(a, 0), at(b, 10), at(c, 11), at(d, 12)}},
        {"one right token in the overlap: midpoint, no matching", {at(a, 0), at(b, 10), at(c, 20)}, {at(c, 19)}, true, true,
         {at(a, 0), at(b, 10)}},
        {"same id 13 frames apart does not correspond: midpoint", {at(a, 100), at(b, 110), at(c, 130)},
         {at(c, 117), at(d, 135), at(e, 140)}, true, true, {at(a, 100), at(b, 110), at(d, 135), at(e, 140)}},
        {"same id 12 frames apart corresponds: left copy kept", {at(a, 100), at(b, 110), at(c, 130)},
         {at(c, 118), at(d, 135), at(e, 140)}, true, true, {at(a, 100), at(b, 110), at(c, 130), at(d, 135), at(e, 140)}},
        {"case variants correspond with the map", {at(a, 90), at(the, 100), at(c, 105)},
         {at(The, 100), at(e, 101), at(b, 110)}, true, true, {at(a, 90), at(the, 100), at(e, 101), at(b, 110)}},
        {"case variants do not correspond without it: midpoint", {at(a, 90), at(the, 100), at(c, 105)},
         {at(The, 100), at(e, 101), at(b, 110)}, true, false, {at(a, 90), at(the, 100), at(b, 110)}},
        // Runs of one are below half of five left tokens: the common subsequence A, B, C; the
        // larger gap wins, a tie keeps the left; the last match ends the right list.
        {"common subsequence with gaps", {at(a, 100), at(x, 102), at(b, 104), at(y, 106), at(c, 108)},
         {at(a, 100), at(d, 101), at(e, 102), at(b, 104), at(q, 106), at(c, 108)}, true, true,
         {at(a, 100), at(d, 101), at(e, 102), at(b, 104), at(y, 106), at(c, 108)}},
        {"word cut at the seam taken whole from the right", {at(a, 100), at(hel, 110)},
         {at(a, 100), at(hel, 111), at(p, 112), at(b, 120)}, true, true,
         {at(a, 100), at(hel, 111), at(p, 112), at(b, 120)}},
        {"without splice-safe ids the right goes on after the match", {at(a, 100), at(hel, 110)},
         {at(a, 100), at(hel, 111), at(p, 112), at(b, 120)}, false, true,
         {at(a, 100), at(hel, 110), at(p, 112), at(b, 120)}},
        {"midpoint inside a word: left finishes it, right resumes at a word start",
         {at(a, 100), at(hel, 110), at(p, 125), at(b, 130)}, {at(x, 111), at(q, 124), at(y, 126)}, true, true,
         {at(a, 100), at(hel, 110), at(p, 125), at(y, 126)}},
        {"empty left", {}, {at(a, 1)}, true, true, {at(a, 1)}},
        {"empty right", {at(a, 1)}, {}, true, true, {at(a, 1)}},
    };
    for (const Case& k : cases) {
        const Tokens merged = processor.mergeChunks(k.left, k.right, k.withSafeIds ? safe : std::nullopt,
                                                    k.withVariants ? variants : std::nullopt);
        EXPECT_EQ(shown(merged), shown(k.merged)) << k.name;
    }
}

TEST(WindowMergeTest, ContiguousRunMustReachHalfTheLeftOverlap) {
    // Nine left tokens (ids 101 to 109, two frames apart); the right window has them one frame
    // later with two extra tokens. A contiguous run of four reaches half of the nine and is used:
    // the rest comes from the right. With runs of three only, the common subsequence keeps every
    // left token and takes the extra right tokens from the gaps.
    const ChunkProcessor processor;
    Tokens left;
    for (int64_t i = 0; i < 9; ++i) left.push_back(at(101 + i, 100 + 2 * i));
    auto shifted = [&](int64_t i) { return at(101 + i, 101 + 2 * i); };
    auto ids = [](const Tokens& tokens) {
        std::vector<std::pair<int64_t, int64_t>> out;
        for (const auto& t : tokens) out.emplace_back(t.token, t.timestamp);
        return out;
    };
    const Tokens four{shifted(0), shifted(1), shifted(2), shifted(3), at(x, 108), shifted(4), shifted(5),
                      shifted(6),  shifted(7), at(y, 116), shifted(8)};
    EXPECT_EQ(ids(processor.mergeChunks(left, four, std::nullopt, std::nullopt)),
              ids({left[0], left[1], left[2], left[3], at(x, 108), shifted(4), shifted(5), shifted(6), shifted(7),
                   at(y, 116), shifted(8)}));
    const Tokens three{shifted(0), shifted(1), shifted(2), at(x, 106), shifted(3), shifted(4),
                       shifted(5), at(y, 112), shifted(6), shifted(7), shifted(8)};
    EXPECT_EQ(ids(processor.mergeChunks(left, three, std::nullopt, std::nullopt)),
              ids({left[0], left[1], left[2], at(x, 106), left[3], left[4], left[5], at(y, 112), left[6], left[7],
                   left[8]}));
}

TEST(WindowMergeTest, CollapseOfCaseVariantsAtASeam) {
    const ChunkProcessor processor;
    struct Case {
        const char* name;
        Tokens tokens;
        Tokens kept;
    } cases[] = {
        {"the, The 10 frames apart", {at(the, 0), at(The, 10)}, {at(the, 0)}},
        {"The, the", {at(The, 0), at(the, 10)}, {at(the, 10)}},
        {"the, the", {at(the, 0), at(the, 10)}, {at(the, 0), at(the, 10)}},
        {"no., No", {at(no, 0), at(dot, 1), at(No, 10)}, {at(no, 0), at(dot, 1), at(No, 10)}},
        {"the, The 30 frames apart", {at(the, 0), at(The, 30)}, {at(the, 0), at(The, 30)}},
        {"the, The 25 frames apart", {at(the, 0), at(The, 25)}, {at(the, 0)}},
        {"THE, The", {at(THE, 0), at(The, 10)}, {at(THE, 0)}},
        {"one token", {at(The, 0)}, {at(The, 0)}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(shown(processor.collapseSeamWordDuplicates(k.tokens, mergeVocabulary)), shown(k.kept)) << k.name;
    const Tokens pair{at(the, 0), at(The, 10)};
    EXPECT_EQ(processor.collapseSeamWordDuplicates(pair, {}), pair);
}

TEST(WindowMergeTest, LookupTables) {
    using Map = std::unordered_map<int64_t, int64_t>;
    EXPECT_EQ(ChunkProcessor::caseVariantCanonicalIds({{1, "\u2581the"}, {2, "\u2581The"}, {3, "\u2581THE"}}),
              (Map{{1, 1}, {2, 1}, {3, 1}}));
    EXPECT_EQ(ChunkProcessor::caseVariantCanonicalIds({{7, "\u2581The"}, {3, "\u2581THE"}}), (Map{{7, 3}, {3, 3}}));
    EXPECT_EQ(ChunkProcessor::caseVariantCanonicalIds({{1, "\u2581the"}, {2, "\u2581cat"}}), std::nullopt);
    EXPECT_EQ(ChunkProcessor::caseVariantCanonicalIds({}), std::nullopt);

    EXPECT_EQ(ChunkProcessor::spliceSafeTokenIds(
                  {{1, "\u2581the"}, {2, "."}, {3, "ing"}, {4, "5"}, {5, ""}, {6, "\u20ac"}, {7, " x"}, {8, "\u2581"}}),
              (std::set<int64_t>{1, 2, 6, 7, 8}));
    EXPECT_EQ(ChunkProcessor::spliceSafeTokenIds({{3, "ing"}}), std::set<int64_t>{});
    EXPECT_EQ(ChunkProcessor::spliceSafeTokenIds({}), std::nullopt);
}

}  // namespace
}  // namespace teglo
