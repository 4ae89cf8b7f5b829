#include <gtest/gtest.h>

#include <stdexcept>

#include "TegloAudio/TTS/StyleTTS2/Pipeline/Tokenizer/StyleTTS2Phonemizer.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Error.hpp"
#include "TegloAudioTests/Support/LogCapture.hpp"

namespace teglo {
namespace {

using Table = StyleTTS2Phonemizer::Table;

/// A lexicon with per-letter entries, and a scripted G2P that answers "g2p(<word>)"-like tokens
/// for the words it knows and records every word it is asked.
class StyleTTS2PhonemizerTest : public ::testing::Test {
protected:
    StyleTTS2PhonemizerTest() {
        caseSensitive = {{"A", {"A"}}, {"I", {"I"}}, {"B", {"b", "i"}}, {"C", {"s", "i"}}, {"D", {"d", "i"}},
                         {"E", {"i"}}, {"F", {"\u025B", "f"}}, {"S", {"\u025B", "s"}}, {"U", {"j", "u"}},
                         {"NASA", {"n", "\u00E6", "s", "\u0259"}}, {"Bob", {"b", "\u0251", "b"}}};
        lower = {{"hello", {"h", "\u0259", "l", "O"}}, {"world", {"w", "\u025C", "l", "d"}}, {"ai", {"W"}},
                 {"don't", {"d", "O", "n", "t"}}, {"empty", {}}};
    }
    StyleTTS2Phonemizer make(bool failing = false) {
        return StyleTTS2Phonemizer(lower, caseSensitive, [this, failing](std::string_view word) -> std::optional<std::vector<std::string>> {
            asked.emplace_back(word);
            if (failing) throw std::runtime_error("model missing");
            if (word == "zzz") return std::nullopt;
            return std::vector<std::string>{"g", "Y", std::string(word)};
        });
    }

    testing::LogCapture logs;
    Table caseSensitive, lower;
    std::vector<std::string> asked;
};

TEST_F(StyleTTS2PhonemizerTest, WordsLettersAndMarks) {
    const auto phonemizer = make();
    struct Case { const char* text; const char* phonemes; };
    const Case cases[] = {
        {"hello, world.", "h\u0259lo\u028A , w\u025Cld ."},
        {"  \n ", ""},
        {"", ""},
        {"\u2026 !", "\u2026 !"},
        {"AI", "e\u026A a\u026A"},          // the override, spelled from the case-sensitive letters
        {"ai", "a\u028A"},                  // the same letters in lower case are a word
        {"US", "ju \u025Bs"},
        {"NASA", "n\u00E6s\u0259"},          // known acronyms come from the lexicon
        {"BCD", "bi si di"},                 // unknown ones of two to five capitals are spelled
        {"Hello", "h\u0259lo\u028A"},
        {"Don't", "do\u028Ant"},
        {"Bob", "b\u0251b"},
    };
    for (const auto& c : cases) EXPECT_EQ(phonemizer.phonemize(c.text), c.phonemes) << c.text;
    EXPECT_TRUE(asked.empty());

    struct G2PCase { const char* text; const char* phonemes; };
    const G2PCase toModel[] = {
        {"BCDEFS", "g\u0254\u026ABCDEFS"},   // six capitals go to the model, capitals kept as written
        {"Ab", "g\u0254\u026Ae\u026Ab"},  // the model's tokens are expanded too
        {"-", "g\u0254\u026A-"},
        {"empty", "g\u0254\u026Aempty"},     // an entry emptied by the symbol filter is no entry
    };
    for (const auto& c : toModel) EXPECT_EQ(phonemizer.phonemize(c.text), c.phonemes) << c.text;
    EXPECT_EQ(asked, (std::vector<std::string>{"BCDEFS", "Ab", "-", "empty"}));
    EXPECT_EQ(phonemizer.encode("hello"), (std::vector<int32_t>{0, 50, 83, 54, 57, 135}));
}

TEST_F(StyleTTS2PhonemizerTest, UnresolvedWordsPassThroughAndNothingResolvedFails) {
    EXPECT_EQ(make().phonemize("zzz hello"), "zzz h\u0259lo\u028A");
    EXPECT_EQ(logs.log->messagesContaining("G2P returned nil for 'zzz'; passing graphemes").size(), 1u);

    EXPECT_EQ(make(true).phonemize("hello qqq"), "h\u0259lo\u028A qqq");
    EXPECT_EQ(logs.log->messagesContaining("G2P failed for 'qqq': ").size(), 1u);

    const auto summaries = logs.log->messagesContaining("Phonemized ").size();
    EXPECT_GT(summaries, 0u);
    const std::string text = "qqq rrr sss ttt uuu vvv www xxx yyy zzz aaa bbb";
    lower.clear();
    caseSensitive.clear();
    try {
        make(true).phonemize(text);
        FAIL();
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.errorDescription(), "StyleTTS2 phonemization failed: no words resolved by lexicon or G2P (input='" +
                                                text.substr(0, 40) + "')");
    }
    EXPECT_EQ(logs.log->messagesContaining("Phonemized ").size(), summaries) << "no summary without a lexicon";
    EXPECT_EQ(make().phonemize("AI"), "g\u0254\u026Ae\u026Aa\u026A") << "without letter entries the override goes on to the model";
    EXPECT_EQ(logs.log->messagesContaining("Letter-name override 'AI' unspellable").size(), 1u);
}

TEST(StyleTTS2PhonemizerParts, SplittingKeysAndShorthand) {
    EXPECT_EQ(StyleTTS2Phonemizer::splitWords("Hi, don't go-now.\t1st"),
              (std::vector<std::string>{"Hi", ",", "don't", "go-now", ".", "1st"}));
    EXPECT_EQ(StyleTTS2Phonemizer::normalizeKey("Don't!"), "don't");
    EXPECT_EQ(StyleTTS2Phonemizer::normalizeKey("-"), "");
    EXPECT_EQ(StyleTTS2Phonemizer::expandMisakiShorthand("AIOWYb"), "e\u026Aa\u026Ao\u028Aa\u028A\u0254\u026Ab");
}

}  // namespace
}  // namespace teglo
