#include <gtest/gtest.h>

#include <functional>

#include "../../Support/TemporaryFolder.hpp"
#include "DaxelCore/Support/Regex.hpp"
#include "TegloAudio/TTS/NeuTts/Tokenizer/NeuTtsBpeTokenizer.hpp"

namespace teglo {
namespace neutts_tokenizer_tests {

using Tokenizer = NeuTtsBpeTokenizer;

/// A file with a byte-level vocabulary for "Hello world" and the given merges and pre-tokenizer.
std::string file(const std::string& merges, const std::string& preTokenizer = "", const std::string& added = "") {
    return R"({"model": {"type": "BPE", "vocab": {"H": 1, "e": 2, "l": 3, "o": 4, "\u0120": 5, "w": 6, "r": 7, "d": 8,
        "He": 10, "ll": 11, "Hell": 12, "Hello": 13, "\u0120w": 14, "or": 15, "\u0120wor": 16, "\u0120worl": 17,
        "\u0120world": 18, "\u00c3": 20, "\u00a9": 21, "<": 22, "|": 23, "T": 24, "_": 25, ">": 26, "bad": "x"},
        "merges": )" + merges + "}" + (preTokenizer.empty() ? "" : ", \"pre_tokenizer\": " + preTokenizer) +
           (added.empty() ? "" : ", \"added_tokens\": " + added) + "}";
}

const std::string kStringMerges = R"(["H e", "l l", "He ll", "Hell o", "\u0120 w", "o r", "\u0120w or", "\u0120wor l", "\u0120worl d"])";
const std::string kArrayMerges =
    R"([["H", "e"], ["l", "l"], ["He", "ll"], ["Hell", "o"], ["\u0120", "w"], ["o", "r"], ["\u0120w", "or"], ["\u0120wor", "l"], ["\u0120worl", "d"]])";

std::string failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const Tokenizer::TokenizerError& error) {
        return error.errorDescription();
    } catch (const daxel::RegexError&) {
        return "regex";
    } catch (const std::exception&) {
        return "other";
    }
    return "ok";
}

TEST(NeuTtsBpeTokenizer, EncodesPiecesThroughTheirBytesAndMerges) {
    const auto tokenizer = Tokenizer::fromJSON(file(kStringMerges));
    struct Case { std::string text; std::vector<int64_t> ids; };
    const std::vector<Case> cases{
        {"Hello world", {13, 18}},   // the pieces "Hello" and "Ġworld"
        {"", {}},
        {"\u00e9", {20, 21}},        // é through its two UTF-8 bytes, U+00C3 and U+00A9
        {"Hello  world", {13, 5, 18}},  // "Hello", " " (a blank before a blank), "Ġworld"
        {"Hero", {10, 7, 4}},        // "H e" merges; no pair of "He", "r", "o" has a rank
    };
    for (const auto& c : cases) EXPECT_EQ(tokenizer.encode(c.text), c.ids) << c.text;
}

TEST(NeuTtsBpeTokenizer, StringAndPairMergesGiveTheSameRanksAndOddEntriesUseUpTheirIndex) {
    const auto strings = Tokenizer::fromJSON(file(kStringMerges));
    const auto pairs = Tokenizer::fromJSON(file(kArrayMerges));
    EXPECT_EQ(strings.mergeRank(), pairs.mergeRank());
    EXPECT_EQ(strings.mergeRank().at("\u0120worl d"), 8);

    const auto odd = Tokenizer::fromJSON(file(R"([17, ["a"], ["a", "b", "c"], "l l", "l l", ["x", 1]])"));
    EXPECT_EQ(odd.mergeRank().size(), 1u);
    EXPECT_EQ(odd.mergeRank().at("l l"), 4) << "a merge met twice keeps its later rank";
    EXPECT_FALSE(odd.vocab().contains("bad")) << "a vocabulary entry without an integer id is skipped";
}

TEST(NeuTtsBpeTokenizer, AMergeResultMissingFromTheVocabularyDisappears) {
    // "l l" makes "ll", then "ll o" makes "llo", which the vocabulary lacks.
    const auto tokenizer = Tokenizer::fromJSON(file(R"(["l l", "ll o"])"));
    EXPECT_EQ(tokenizer.encode("Hello"), (std::vector<int64_t>{1, 2}));
}

TEST(NeuTtsBpeTokenizer, TheSplitPatternComesFromARegexSplitOrIsTheDefault) {
    const std::string split = R"({"type": "Split", "pattern": {"Regex": "[a-z]+"}, "behavior": "Isolated"})";
    struct Case { std::string name, preTokenizer, pattern; };
    const std::vector<Case> cases{
        {"none", "", std::string(Tokenizer::defaultPattern)},
        {"own split", split, "[a-z]+"},
        {"sequence, second element", R"({"type": "Sequence", "pretokenizers": [{"type": "ByteLevel"}, )" + split + "]}",
         "[a-z]+"},
        {"sequence of a literal split", R"({"type": "Sequence", "pretokenizers": [{"type": "Split", "pattern": {"String": " "}}]})",
         std::string(Tokenizer::defaultPattern)},
        {"split of another type name", R"({"type": "split", "pattern": {"Regex": "x"}})", std::string(Tokenizer::defaultPattern)},
        {"sequence holding a non-object", R"({"type": "Sequence", "pretokenizers": [1, )" + split + "]}",
         std::string(Tokenizer::defaultPattern)},
    };
    for (const auto& c : cases) EXPECT_EQ(Tokenizer::fromJSON(file(kStringMerges, c.preTokenizer)).pattern(), c.pattern) << c.name;

    // With the file's own pattern, "Hello world" keeps only what it matches.
    EXPECT_EQ(Tokenizer::fromJSON(file(kStringMerges, split)).encode("Hello world"), (std::vector<int64_t>{2, 11, 4, 6, 15, 3, 8}));
}

TEST(NeuTtsBpeTokenizer, AddedTokensAreForLookupOnlyNeverFoundInText) {
    const std::string added = R"([{"id": 900, "content": "<|TEXT_PROMPT_START|>"}, {"content": "<|X|>"},
        {"id": 901, "content": "<|A|>"}, {"id": 902, "content": "<|A|>"}])";
    const auto tokenizer = Tokenizer::fromJSON(file(kStringMerges, "", added));
    EXPECT_EQ(tokenizer.addedTokens().size(), 2u);
    EXPECT_EQ(tokenizer.addedTokens().at("<|TEXT_PROMPT_START|>"), 900);
    EXPECT_EQ(tokenizer.addedTokens().at("<|A|>"), 902) << "a content met twice keeps the later id";
    const auto ids = tokenizer.encode("<|TEXT_PROMPT_START|>");
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 900), 0);
    EXPECT_FALSE(ids.empty());

    EXPECT_TRUE(Tokenizer::fromJSON(file(kStringMerges, "", R"([{"id": 900, "content": "<|A|>"}, 3])")).addedTokens().empty())
        << "one element that is not an object leaves no added tokens";
    EXPECT_TRUE(Tokenizer::fromJSON(file(kStringMerges, "", R"({"id": 900})")).addedTokens().empty());
}

TEST(NeuTtsBpeTokenizer, StructuralFaultsNameWhatIsMissing) {
    struct Case { std::string json, failure; };
    const std::vector<Case> cases{
        {"[]", "Malformed tokenizer.json: root is not an object"},
        {R"({"vocab": {}})", "Malformed tokenizer.json: missing model.vocab"},
        {R"({"model": []})", "Malformed tokenizer.json: missing model.vocab"},
        {R"({"model": {"merges": []}})", "Malformed tokenizer.json: missing model.vocab"},
        {R"({"model": {"vocab": {}}})", "Malformed tokenizer.json: missing model.merges"},
        {R"({"model": {"vocab": {}, "merges": {}}})", "Malformed tokenizer.json: missing model.merges"},
        {R"({"model": {"vocab": {}, "merges": []}, "pre_tokenizer": {"type": "Split", "pattern": {"Regex": "("}}})", "regex"},
        {"{", "other"},
        {R"({"model": {"vocab": {}, "merges": []}})", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(failureOf([&] { Tokenizer::fromJSON(c.json); }), c.failure) << c.json;
}

TEST(NeuTtsBpeTokenizer, ReadsItsFileAndPassesOnAReadError) {
    testing::TemporaryFolder folder{"neutts-tokenizer"};
    const Tokenizer tokenizer(folder.write("tokenizer.json", file(kArrayMerges)));
    EXPECT_EQ(tokenizer.encode("Hello world"), (std::vector<int64_t>{13, 18}));
    EXPECT_EQ(failureOf([&] { Tokenizer(folder.path / "absent.json"); }), "other");
}

}  // namespace neutts_tokenizer_tests
}  // namespace teglo
