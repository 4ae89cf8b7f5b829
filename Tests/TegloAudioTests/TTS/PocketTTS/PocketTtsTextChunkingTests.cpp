#include <gtest/gtest.h>

#include "Support/SentencePieceModels.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsTextChunking.hpp"

namespace teglo {
namespace {

namespace S = PocketTtsSynthesizer;
using Lang = PocketTtsLanguage;

/// One piece per printable ASCII character and the word mark: a text of n characters (spaces
/// included) encodes to n + 1 ids.
const SentencePieceTokenizer& characterTokenizer() {
    static const SentencePieceTokenizer tokenizer = [] {
        std::vector<std::pair<std::string, float>> pieces = {{"\u2581", -1.0f}};
        for (char c = '!'; c <= '~'; ++c) pieces.push_back({std::string(1, c), -1.0f});
        return SentencePieceTokenizer(testing::sentencePieceModel(pieces, false));
    }();
    return tokenizer;
}

}  // namespace

namespace PocketTtsSynthesizer {
void PrintTo(const TextChunk& chunk, std::ostream* out) { *out << "{\"" << chunk.text << "\", " << chunk.isMidSentence << "}"; }
void PrintTo(const NormalizedText& text, std::ostream* out) { *out << "{\"" << text.text << "\", " << text.framesAfterEos << "}"; }
}  // namespace PocketTtsSynthesizer

namespace {

TEST(PocketTtsTextChunking, NormalisesOneChunk) {
    struct Case { const char* text; bool mid; Lang language; const char* expected; int64_t frames; };
    const Case cases[] = {
        {"hello world", false, Lang::english, "        Hello world.", 3},
        {"one two three four five", false, Lang::english, "One two three four five.", 1},
        {"", false, Lang::english, "        ", 3},
        {"Hello;", false, Lang::english, "        Hello.", 3},
        {"Hello, ;", false, Lang::english, "        Hello,.", 3},
        {"  and so,\n on,", true, Lang::english, "and so, on,", 1},
        {"\u201Cquoted\u201D it\u2019s", false, Lang::english, "        \"quoted\" it's.", 3},
        {"\u00ABoui\u00BB\u00A0non", false, Lang::french24L, "        \"oui\" non.", 3},
        {"\u00ABoui\u00BB", false, Lang::english, "        \u00ABoui\u00BB.", 3},
        {"\u00DFtop now", false, Lang::english, "        SStop now.", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(S::normalizeText(c.text, c.mid, c.language), (S::NormalizedText{c.expected, c.frames}));
    }
}

TEST(PocketTtsTextChunking, SplitsSentencesAndClauses) {
    using List = std::vector<std::string>;
    struct Case { const char* text; Lang language; List sentences; };
    const Case cases[] = {
        {"Dr. Smith arrived. He left.", Lang::english, {"Dr. Smith arrived.", "He left."}},
        {"J. R. Smith wrote.", Lang::english, {"J. R. Smith wrote."}},
        {"Pi is 3.14 today.", Lang::english, {"Pi is 3.14 today."}},
        {"Mme. Dupont", Lang::french24L, {"Mme. Dupont"}},
        {"Mme. Dupont", Lang::english, {"Mme.", "Dupont"}},
        {"Wait... what", Lang::english, {"Wait.", ".", ".", "what"}},
        {"Really?! \"Yes.\"", Lang::english, {"Really?", "!", "\"Yes.", "\""}},
    };
    for (const auto& c : cases) EXPECT_EQ(S::splitSentences(c.text, c.language), c.sentences) << c.text;
    EXPECT_EQ(S::abbreviations().size(), 35u);
    EXPECT_EQ(S::frenchAbbreviations().size(), 37u);
    EXPECT_EQ(S::splitAtClauseBoundaries("1,000 apples, 2 pears"), (List{"1,000 apples,", "2 pears"}));
    EXPECT_EQ(S::splitAtClauseBoundaries("a; b: c"), (List{"a;", "b:", "c"}));
}

TEST(PocketTtsTextChunking, BudgetsAndEstimates) {
    EXPECT_EQ(S::effectiveMaxTokensPerChunk(512, 126), 385);
    EXPECT_EQ(S::effectiveMaxTokensPerChunk(512, 510), 1);
    EXPECT_EQ(S::effectiveMaxTokensPerChunk(50, 0), 50);
    struct Failure { int64_t requested, position; const char* message; };
    const Failure failures[] = {
        {512, 511, "Processing failed: PocketTTS voice conditioning uses 511 of 512 cache positions, leaving too little "
                   "room for generation"},
        {0, 10, "Processing failed: PocketTTS maxTokensPerChunk must be greater than zero"},
        {10, -1, "Processing failed: PocketTTS voice cache position cannot be negative"},
    };
    for (const auto& f : failures) {
        try {
            S::effectiveMaxTokensPerChunk(f.requested, f.position);
            ADD_FAILURE() << "no error for " << f.position;
        } catch (const PocketTTSError& error) {
            EXPECT_STREQ(error.what(), f.message);
        }
    }
    EXPECT_EQ(S::voiceCachePosition({{}, 125, std::nullopt}), 126);
    EXPECT_EQ(S::voiceCachePosition({{}, 0, std::nullopt}), 0);
    PocketTtsVoiceCacheSnapshot snapshot{{{{}, 120}, {{}, 124}, {{}, 3}}, 200};
    EXPECT_EQ(S::voiceCachePosition({{}, 0, snapshot}), 124);
    EXPECT_EQ(S::voiceCachePosition({{}, 0, PocketTtsVoiceCacheSnapshot{{}, 200}}), 200);

    EXPECT_EQ(S::estimateRequiredCacheFrames(""), 25);
    EXPECT_EQ(S::estimateRequiredCacheFrames("one\ttwo\nthree"), 44);
    EXPECT_EQ(S::estimateMaxFrames("one two three"), 62);
}

TEST(PocketTtsTextChunking, ChunksFitTheBudgetAndKeepSentenceContinuity) {
    const auto& tokenizer = characterTokenizer();
    using Chunks = std::vector<S::TextChunk>;
    EXPECT_EQ(S::chunkTextWithMetadata("  \n ", tokenizer, 100, 50, std::nullopt, Lang::english), (Chunks{{"", false}}));
    EXPECT_EQ(S::chunkTextWithMetadata("Short one.", tokenizer, 100, 50, std::nullopt, Lang::english),
              (Chunks{{"Short one.", false}}));
    // One long sentence in three clause parts: the later parts continue it and never merge
    // back with the first.
    const std::string sentence = "alpha beta gamma, delta epsilon zeta, eta theta iota";
    auto chunks = S::chunkTextWithMetadata(sentence + ". Next one here is fine.", tokenizer, 30, 30, std::nullopt,
                                           Lang::english);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0], (S::TextChunk{"alpha beta gamma,", false}));
    EXPECT_EQ(chunks[1], (S::TextChunk{"delta epsilon zeta,", true}));
    EXPECT_EQ(chunks[2], (S::TextChunk{"eta theta iota.", true}));
    EXPECT_EQ(chunks[3], (S::TextChunk{"Next one here is fine.", false}));
    // Pieces "Wait." "." "." merge again when the budget allows.
    auto merged = S::chunkTextWithMetadata("Wait... what is going on over there right now", tokenizer, 40, 40,
                                           std::nullopt, Lang::english);
    ASSERT_FALSE(merged.empty());
    EXPECT_EQ(merged[0].text, "Wait. . .");
    // A voice that fills the cache leaves room for a word at a time; a word too long still forms a chunk.
    auto tight = S::chunkTextWithMetadata("aa bb cc dd ee ff gg hh", tokenizer, 100, 100, 460, Lang::english);
    for (const auto& chunk : tight) EXPECT_FALSE(chunk.text.empty());
    EXPECT_GT(tight.size(), 1u);
    EXPECT_EQ(S::splitAtWordBoundaries("supercalifragilistic", tokenizer, 1, std::nullopt, Lang::english),
              (std::vector<std::string>{"supercalifragilistic"}));
    // An orphaned last word moves in with its neighbour when both still fit.
    EXPECT_EQ(S::splitAtWordBoundaries("aaaa bbbb cccc dddd", tokenizer, 24, std::nullopt, Lang::english),
              (std::vector<std::string>{"aaaa bbbb", "cccc dddd"}));
}

}  // namespace
}  // namespace teglo
