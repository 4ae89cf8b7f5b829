#include <gtest/gtest.h>

#include <functional>

#include "../../Support/TemporaryFolder.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"
#include "TegloAudio/TTS/Chatterbox/Tokenizer/ChatterboxTokenizer.hpp"

namespace teglo {
namespace chatterbox_tokenizer_tests {

std::string failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const ChatterboxError& error) {
        return error.errorDescription();
    } catch (const std::exception&) {
        return "other";
    }
    return "ok";
}

class ChatterboxTokenizerTest : public ::testing::Test {
protected:
    ChatterboxTokenizer make(const std::string& json) { return ChatterboxTokenizer(folder.write("tokenizer.json", json)); }
    testing::TemporaryFolder folder{"chatterbox-tokenizer"};
};

constexpr const char* kTokenizer = R"({
  "added_tokens": [{"id": 3, "content": "[SPACE]"}, {"id": 4, "content": "[en]", "special": true},
                   {"id": 5, "content": "[en]x"}, {"id": 6, "content": "[fr]"}],
  "model": {
    "vocab": {"[UNK]": 9, "h": 10, "e": 11, "l": 12, "o": 13, "w": 14, "r": 15, "d": 16, ".": 17,
              "he": 20, "ll": 21, "hell": 22, "hello": 23, "wo": 24, "[": 25, "e\u0301": 26, "\u0301": 27},
    "merges": ["h e", ["l", "l"], "he ll", "hell o", "w o", 17, "x y"]
  }
})";

TEST(ChatterboxTokenizerPunctuation, NormalisesPunctuationAndEnds) {
    struct Case { std::string in, out; };
    const std::vector<Case> cases{
        {"hello world", "Hello world."},
        {"Wait... what", "Wait,  what."},  // the replacement's space joins the one already there
        {"Yes;", "Yes,"},
        {"   ", "."},
        {"", "You need to add some text for me to talk."},
        {"\u201Cword\u201D", "\"word\"."},
        {"it\u2019s \u2018ok\u2019 \u2014 fine: yes", "It's 'ok' - fine, yes."},
        {"a - b , c", "A, b, c."},
        {"\u00e9t\u00e9", "\u00c9t\u00e9."},
        {"Done!", "Done!"},
        {"\u4f60\u597d\u3002", "\u4f60\u597d\u3002"},
        {"so\u2026", "So,"},
    };
    for (const auto& c : cases) EXPECT_EQ(ChatterboxTokenizer::puncNorm(c.in), c.out) << c.in;
}

TEST_F(ChatterboxTokenizerTest, EncodesWithLanguageTagSpacesAndMerges) {
    const auto tokenizer = make(kTokenizer);
    // "[en]hello[SPACE]world.": the tag, the merged "hello", the space, w-o merged, r, l, d, ".".
    EXPECT_EQ(tokenizer.encode("Hello world.", "EN"), (std::vector<int64_t>{4, 23, 3, 24, 15, 12, 16, 17}));
    // Longer added tokens win at the same place; a "[" that starts none is punctuation.
    EXPECT_EQ(tokenizer.encode("x [q", "en"), (std::vector<int64_t>{5, 3, 25, 9}));
    // Decomposition splits an accented letter into its base and the combining mark.
    EXPECT_EQ(tokenizer.encode("\u00e9", "fr"), (std::vector<int64_t>{6, 11, 27}));
    EXPECT_EQ(tokenizer.unkId(), 9);
    EXPECT_EQ(tokenizer.mergeRank().at("l l"), 1);
    EXPECT_EQ(tokenizer.mergeRank().at("x y"), 6);  // a skipped entry still takes its index
    EXPECT_EQ(tokenizer.addedTokens().front().content, "[SPACE]");
    EXPECT_EQ(tokenizer.addedTokens()[1].content, "[en]x");
}

TEST_F(ChatterboxTokenizerTest, MergeKeysAgreeAndTheLaterIndexWins) {
    const auto tokenizer = make(R"({"model": {"vocab": {"a": 2, "b": 3, "ab": 4}, "merges": [["a", "b"], "a b"]}})");
    EXPECT_EQ(tokenizer.mergeRank().size(), 1u);
    EXPECT_EQ(tokenizer.mergeRank().at("a b"), 1);
    EXPECT_EQ(tokenizer.unkId(), 1);
    EXPECT_EQ(tokenizer.bpe("abz"), (std::vector<int64_t>{4, 1}));
}

TEST_F(ChatterboxTokenizerTest, MalformedJSONAndValidation) {
    struct Case { std::string json; std::string expected; };
    const std::vector<Case> cases{
        {R"({"model": {}})", "Chatterbox asset is malformed: tokenizer json missing model.vocab"},
        {R"([1])", "Chatterbox asset is malformed: tokenizer json missing model.vocab"},
        {R"({"model": {"vocab": {"a": "x"}}})",
         "Chatterbox asset is malformed: tokenizer json: non-integer id for vocab entry 'a'"},
        {R"({"model": {"vocab": {}}, "added_tokens": [{"content": "[x]"}]})",
         "Chatterbox asset is malformed: tokenizer json: malformed added_tokens entry"},
        {R"({"model": {"vocab": {}}, "added_tokens": "none"})", "ok"},
        {"{", "other"},
    };
    for (const auto& c : cases) EXPECT_EQ(failureOf([&] { make(c.json); }), c.expected) << c.json;

    const auto tokenizer = make(kTokenizer);
    EXPECT_EQ(failureOf([&] { tokenizer.validate(28); }), "ok");
    EXPECT_EQ(failureOf([&] { tokenizer.validate(27); }),
              "Chatterbox asset is malformed: tokenizer vocab id 27 for '\u0301' outside 0..<27");
    const auto addedOnly = make(R"({"model": {"vocab": {"[UNK]": 0}}, "added_tokens": [{"id": 5, "content": "[en]"}]})");
    EXPECT_EQ(failureOf([&] { addedOnly.validate(5); }),
              "Chatterbox asset is malformed: tokenizer added-token id 5 for '[en]' outside 0..<5");
    const auto noUnk = make(R"({"model": {"vocab": {"a": 0}}})");
    EXPECT_EQ(failureOf([&] { noUnk.validate(1); }), "Chatterbox asset is malformed: tokenizer [UNK] id 1 out of range");
    EXPECT_EQ(failureOf([&] { noUnk.validate(2); }), "ok");
}

}  // namespace chatterbox_tokenizer_tests
}  // namespace teglo
