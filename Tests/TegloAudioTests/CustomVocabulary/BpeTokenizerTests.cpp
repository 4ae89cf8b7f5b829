#include <gtest/gtest.h>

#include "../Support/TemporaryFolder.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/BpeTokenizer.hpp"

namespace teglo {
namespace {

using Ids = std::vector<int64_t>;

// A small tokenizer of the shape the CTC model ships: ids of single characters, then merges.
const char* const tokenizerJson = R"({
  "version": "1.0",
  "added_tokens": [
    {"id": 90, "content": "<unk>", "special": true},
    {"id": 91, "content": "ab"},
    {"id": "x", "content": "skipped"},
    {"content": "noid"}
  ],
  "model": {
    "type": "BPE",
    "vocab": {"▁": 1, "a": 2, "b": 3, "c": 4, "ab": 5, "▁a": 6, "▁ab": 7, "aa": 8, "bc": 9, "▁c": 10, "é": 11},
    "merges": ["a b", "  ▁ a", "▁ ab", "a a", "b c", "nospace", "trailing ", "▁ c"]
  }
})";

class BpeTokenizerTest : public ::testing::Test {
protected:
    testing::TemporaryFolder folder{"bpe"};
    BpeTokenizer load(const std::string& json) {
        folder.write("tokenizer.json", json);
        return BpeTokenizer::load(folder.path);
    }
};

TEST_F(BpeTokenizerTest, ReadsVocabMergesAndAddedTokens) {
    const auto tokenizer = load(tokenizerJson);
    EXPECT_EQ(tokenizer.vocab().size(), 11u);
    const std::vector<std::pair<std::string, std::string>> merges = {
        {"a", "b"}, {"▁", "a"}, {"▁", "ab"}, {"a", "a"}, {"b", "c"}, {"▁", "c"}};
    EXPECT_EQ(tokenizer.merges(), merges);
    EXPECT_EQ(tokenizer.addedTokens(), (std::unordered_map<std::string, int64_t>{{"<unk>", 90}, {"ab", 91}}));
}

TEST_F(BpeTokenizerTest, MergeEntriesSplitAtTheirFirstSpace) {
    const auto tokenizer = load(R"({"model": {"type": "BPE", "vocab": {},
        "merges": ["  x y", "x  y", "x y z", "solo", "end ", "   "]}})");
    const std::vector<std::pair<std::string, std::string>> merges = {{"x", "y"}, {"x", " y"}, {"x", "y z"}};
    EXPECT_EQ(tokenizer.merges(), merges);
}

TEST_F(BpeTokenizerTest, EncodesByMergeRank) {
    const auto tokenizer = load(tokenizerJson);
    struct Case {
        std::string text;
        bool boundary;
        Ids ids;
    };
    const Case cases[] = {
        // ▁ a b c: "a b" (rank 0) first, then "▁ ab"; an added token wins over the vocabulary.
        {"abc", true, {7, 4}},
        {"abc", false, {91, 4}},
        {"AB C", true, {7, 10}},
        {"", false, {}},
        {"", true, {1}},
        // Only the best-ranked pair merges in a pass: "a b" before "b c".
        {"bc", false, {9}},
        {"abc", false, {91, 4}},
        // Three equal characters: the first two join, the third stays.
        {"aaa", false, {8, 2}},
        // Unknown pieces take the added "<unk>".
        {"z", false, {90}},
        // NFKC makes the no-break space a space, and so a boundary.
        {"a\u00A0c", false, {2, 10}},
        {"E\u0301", false, {11}},
    };
    for (const auto& c : cases) EXPECT_EQ(tokenizer.encode(c.text, true, c.boundary), c.ids) << c.text;
}

TEST_F(BpeTokenizerTest, UnknownPiecesWithoutAnUnknownEntryBecomeZero) {
    const auto vocabUnk = load(R"({"model": {"type": "BPE", "vocab": {"<unk>": 3, "a": 1}, "merges": []}})");
    EXPECT_EQ(vocabUnk.encode("aq", true, false), (Ids{1, 3}));
    const auto none = load(R"({"model": {"type": "BPE", "vocab": {"a": 1}, "merges": []}})");
    EXPECT_EQ(none.encode("aq", true, false), (Ids{1, 0}));
}

TEST_F(BpeTokenizerTest, LoadErrors) {
    struct Case {
        std::string json;
        BpeTokenizer::Error::Kind kind;
        std::string message;
    };
    using K = BpeTokenizer::Error::Kind;
    const Case cases[] = {
        {"[]", K::invalidJSON, "Invalid JSON: Root is not a dictionary"},
        {"{}", K::missingField, "Missing required field: model"},
        {R"({"model": {}})", K::missingField, "Missing required field: model.type"},
        {R"({"model": {"type": "bpe"}})", K::unsupportedTokenizerType,
         "Unsupported tokenizer type: bpe. Only 'BPE' is supported."},
        {R"({"model": {"type": "BPE", "merges": []}})", K::missingField, "Missing required field: model.vocab"},
        {R"({"model": {"type": "BPE", "vocab": {"a": "1"}, "merges": []}})", K::missingField,
         "Missing required field: model.vocab"},
        {R"({"model": {"type": "BPE", "vocab": {}}})", K::missingField, "Missing required field: model.merges"},
        {R"({"model": {"type": "BPE", "vocab": {}, "merges": [["a", "b"]]}})", K::missingField,
         "Missing required field: model.merges"},
    };
    for (const auto& c : cases) {
        try {
            load(c.json);
            ADD_FAILURE() << c.json;
        } catch (const BpeTokenizer::Error& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.json;
            EXPECT_EQ(std::string(e.what()), c.message) << c.json;
        }
    }
    EXPECT_ANY_THROW(load("{not json"));
    try {
        BpeTokenizer::load(folder.path / "absent");
        ADD_FAILURE();
    } catch (const BpeTokenizer::Error& e) {
        EXPECT_EQ(std::string(e.what()), "tokenizer.json not found at " + (folder.path / "absent" / "tokenizer.json").string());
    }
}

}  // namespace
}  // namespace teglo
