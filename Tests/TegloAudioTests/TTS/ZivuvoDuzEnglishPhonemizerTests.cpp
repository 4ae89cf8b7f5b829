#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "Support/LexiconTokens.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/Shared/EnglishTextNormalizer.hpp"
#include "TegloAudio/TTS/Shared/LexiconAssetCache.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/English/ZivuvoDuzEnglishPhonemizer.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloAudioTests/Support/LogCapture.hpp"
#include "TegloAudioTests/Support/ScriptedSpokenFormLibrary.hpp"

namespace teglo {
namespace {

using Phonemizer = ZivuvoDuzEnglishPhonemizer;
using PhonemizerTokens = std::vector<std::string>;

std::filesystem::path fixtures() { return std::filesystem::path(DAXEL_FIXTURES_DIR) / "tts"; }

/// A fallback answering from a table and recording every key it is asked.
struct ScriptedFallback {
    std::map<std::string, PhonemizerTokens> answers;
    std::vector<std::string> asked;
    Phonemizer::Fallback function() {
        return [this](const std::string& key) -> std::optional<PhonemizerTokens> {
            asked.push_back(key);
            if (key == "explode") throw std::runtime_error("model broke");
            if (auto found = answers.find(key); found != answers.end()) return found->second;
            return std::nullopt;
        };
    }
};

class EnglishPhonemizerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        LexiconAssetCache cache;
        cache.ensureLoaded(fixtures(), testing::lexiconTokens(fixtures() / "us_lexicon_cache.json"));
        tables = new LexiconAssetCache::Lexicons(cache.lexicons());
    }
    static void TearDownTestSuite() { delete tables; }

    static Phonemizer phonemizer(std::unordered_map<std::string, std::string> custom = {},
                                 std::set<std::string, std::less<>> punctuation = {",", ".", "!", "?", "-"}) {
        return Phonemizer(tables->word, tables->caseSensitive, std::move(custom), std::move(punctuation));
    }
    /// The joined lexicon entry of a word of the fixture.
    static std::string entry(const std::string& word) {
        const auto& table = daxel::Text::isUppercase(word[0]) && word.size() == 1 ? tables->caseSensitive : tables->word;
        std::string out;
        for (const auto& token : table.at(word)) out += token;
        return out;
    }
    static std::string failure(const Phonemizer& p, const std::string& text, ScriptedFallback& fallback) {
        try {
            p.phonemize(text, fallback.function());
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no failure)";
    }

    static inline LexiconAssetCache::Lexicons* tables = nullptr;
    testing::LogCapture logs;
};

TEST_F(EnglishPhonemizerTest, TheGoldenLineOfANormalisedSentence) {
    testing::ScriptedSpokenFormLibrary library;
    const auto normalized = EnglishTextNormalizer::normalizeForFrontend("She's got 3 cats at 7:00 a.m.");
    EXPECT_EQ(normalized, "She's got three cats at seven o'clock a m");
    ScriptedFallback fallback;
    std::ifstream golden(fixtures() / "english-golden-phonemes.txt");
    std::string expected;
    std::getline(golden, expected);
    EXPECT_EQ(phonemizer().phonemize(normalized, fallback.function()), expected);
    EXPECT_TRUE(fallback.asked.empty()) << "every word of the sentence is in the lexicon";
}

TEST_F(EnglishPhonemizerTest, TheCascadeResolvesEachWordFromTheFirstSourceThatKnowsIt) {
    const auto cat = entry("cat");
    const auto letters = [&](const std::string& word) {
        std::string out;
        for (char c : word) out += (out.empty() ? "" : " ") + entry(std::string(1, c));
        return out;
    };
    struct Case {
        const char* name;
        const char* text;
        std::string phonemes;
        std::vector<std::string> asked;
    };
    const std::vector<Case> cases = {
        {"lexicon, lower-cased", "Cat", cat, {}},
        {"US and AI by letter names", "US AI", letters("US") + " " + letters("AI"), {}},
        {"a four-letter capital word with an entry", "NASA", entry("nasa"), {}},
        {"short initialisms are spelled", "XYZ", letters("XYZ"), {}},
        {"six capitals go to the fallback", "ABCDEF", "ɛɪ", {"abcdef"}},
        {"hyphenated parts with a space", "cat-dog", cat + " " + entry("dog"), {}},
        {"a part from the fallback", "cat-zorp", cat + " zɔɹp", {"zorp"}},
        {"a possessive after t", "cat's", cat + "s", {}},
        {"a possessive after a sibilant", "bus's", entry("bus") + "ᵻz", {}},
        {"a possessive after a vowel", "zero's", entry("zero") + "z", {}},
        {"a stem missing goes whole to the fallback", "zorp's", "zɔɹps", {"zorp's"}},
        {"a whole hyphenated stem", "mother-in-law's", entry("mother-in-law") + "z", {}},
        {"digits stay in the key", "4x4", "fɔɹbaɪfɔɹ", {"4x4"}},
        {"contractions with a smart apostrophe", "don\u2019t", entry("don't"), {}},
        {"a known leading apostrophe word", "'twas", entry("'twas"), {}},
    };
    for (const auto& c : cases) {
        ScriptedFallback fallback{{{"abcdef", {"ɛ", "ɪ"}}, {"zorp", {"z", "ɔ", "ɹ", "p"}}, {"zorp's", {"zɔɹps"}},
                                   {"4x4", {"fɔɹ", "baɪ", "fɔɹ"}}},
                                  {}};
        EXPECT_EQ(phonemizer().phonemize(c.text, fallback.function()), c.phonemes) << c.name;
        EXPECT_EQ(fallback.asked, c.asked) << c.name;
    }
    // The exact spelling's table comes first.
    ScriptedFallback none;
    std::string polish;
    for (const auto& token : tables->caseSensitive.at("Polish")) polish += token;
    EXPECT_EQ(phonemizer().phonemize("Polish polish", none.function()), polish + " " + entry("polish"));
}

TEST_F(EnglishPhonemizerTest, CustomEntriesBeatEverySource) {
    ScriptedFallback fallback;
    const auto p = phonemizer({{"US", "ʌs"}, {"cat", "kæt!"}, {"zorp", "zɔɹp"}});
    EXPECT_EQ(p.phonemize("US Cat zorp", fallback.function()), "ʌs kæt! zɔɹp") << "exact word, then its key";
    EXPECT_TRUE(fallback.asked.empty());
}

TEST_F(EnglishPhonemizerTest, ApostrophesHyphensAndPunctuation) {
    ScriptedFallback fallback{{{"zorp", {"z", "ɔ", "ɹ", "p"}}}, {}};
    const auto cat = entry("cat");
    const auto cats = entry("cats");
    struct Case {
        const char* text;
        std::string phonemes;
    };
    const std::vector<Case> cases = {
        {", cat, cats.", ", " + cat + ", " + cats + "."},
        {"cat! cats!", cat + "! " + cats + "!"},
        {"cat; cats", cat + " " + cats},  // ";" is not allowed: dropped
        {"cats' cat", cats + " " + cat},  // the trailing apostrophe is a token of its own, not allowed here
        {"cat -- cats", cat + " " + cats},
        {"cat - cats", cat + "- " + cats},
        {"'zorp", "zɔɹp"},
    };
    for (const auto& c : cases) EXPECT_EQ(phonemizer().phonemize(c.text, fallback.function()), c.phonemes) << c.text;
    EXPECT_EQ(phonemizer({}, {"'"}).phonemize("cats' cat", fallback.function()), cats + "' " + cat);
}

TEST_F(EnglishPhonemizerTest, WordsSplitAsTheTextWalks) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"don't stop", {"don't", "stop"}},
        {"'twas 'Tis 'em", {"'twas", "'Tis", "'em"}},
        {"'zorp", {"'", "zorp"}},
        {"cats' toys", {"cats", "'", "toys"}},
        {"it's-ok, yes", {"it's-ok", ",", "yes"}},
        {"a 'b' c", {"a", "'", "b", "'", "c"}},
        {"x\ty\nz", {"x", "y", "z"}},
        {"3rd/4th", {"3rd", "/", "4th"}},
        {"'", {"'"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Phonemizer::splitWords(c.text), c.tokens) << c.text;
    const std::pair<const char*, const char*> keys[] = {
        {"Don't", "don't"}, {"mother-in-law", "motherinlaw"}, {"U.S.", "us"}, {"Café", "café"}, {"4x4!", "4x4"}, {"--", ""}};
    for (const auto& [word, key] : keys) EXPECT_EQ(Phonemizer::normalizeKey(word), key) << word;
    EXPECT_EQ(Phonemizer::normalizeApostrophes("it\u2019s \u2018x\u02BC"), "it's 'x'");
}

TEST_F(EnglishPhonemizerTest, FailuresAndSkippedWords) {
    ScriptedFallback fallback;
    EXPECT_EQ(failure(phonemizer(), "  \n\t ", fallback), "ZivuvoDuz input processing failed: (empty input)");
    EXPECT_EQ(failure(phonemizer(), " ;;; ", fallback),
              "ZivuvoDuz input processing failed: produced no phonemes for input ';;;'");
    EXPECT_EQ(failure(phonemizer(), "zorp qux", fallback),
              "ZivuvoDuz input processing failed: produced no phonemes for input 'zorp qux'");
    EXPECT_EQ(logs.log->messagesContaining("G2P returned nil for word 'zorp' \u2014 skipping").size(), 1u);

    EXPECT_EQ(phonemizer().phonemize("cat zorp", fallback.function()), entry("cat")) << "an unknown word is left out";

    EXPECT_EQ(failure(phonemizer(), "cat explode cats", fallback), "model broke");
    EXPECT_EQ(logs.log->messagesContaining("G2P failed on word 'explode': model broke").size(), 1u);

    // An entry whose tokens were all filtered out counts as missing and stops the lexicon step.
    ScriptedFallback answering{{{"zzz", {"z"}}}, {}};
    const Phonemizer filtered({{"zzz", {}}}, {{"zzz", {"q"}}}, {}, {});
    EXPECT_EQ(filtered.phonemize("zzz", answering.function()), "q") << "the exact table comes first";
    const Phonemizer emptied({{"zzz", {"q"}}}, {{"Zzz", {}}}, {}, {});
    EXPECT_EQ(emptied.phonemize("Zzz", answering.function()), "z") << "an empty list ends the lookup";

    // A letter-name override without letters falls back to the rest of the cascade, with a warning.
    ScriptedFallback us{{{"us", {"ʌ", "s"}}}, {}};
    const Phonemizer noLetters({}, {}, {}, {});
    EXPECT_EQ(noLetters.phonemize("US", us.function()), "ʌs");
    EXPECT_EQ(logs.log
                  ->messagesContaining("Letter-name override 'US' unspellable (missing per-letter lexicon entries); "
                                       "falling back to the bundled pronunciation")
                  .size(),
              1u);
}

TEST_F(EnglishPhonemizerTest, AHyphenatedWordWithAnUnknownPartGoesOnAsOneKey) {
    ScriptedFallback fallback{{{"catqux", {"k", "q"}}}, {}};
    EXPECT_EQ(phonemizer().phonemize("cat-qux", fallback.function()), "kq");
    EXPECT_EQ(fallback.asked, (std::vector<std::string>{"qux", "catqux"}));
    ScriptedFallback stems;
    EXPECT_EQ(failure(phonemizer(), "cat-qux's", stems),
              "ZivuvoDuz input processing failed: produced no phonemes for input 'cat-qux's'");
    EXPECT_EQ(stems.asked, (std::vector<std::string>{"qux's", "catqux's"})) << "a possessive's stem never asks";
}

}  // namespace
}  // namespace teglo
