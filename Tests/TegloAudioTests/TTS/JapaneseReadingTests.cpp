#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseCutlet.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseG2P.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloAudioTests/Support/MecabDictionaryFixture.hpp"
#include "TegloAudioTests/Support/TemporaryFolder.hpp"

namespace teglo {
namespace {

using namespace testing;
namespace Cutlet = JapaneseCutlet;

/// A small dictionary in the category numbering the reading stage relies on (3 symbol, 6 hiragana,
/// 7 katakana): known hiragana and kanji words with "x,PRONUNCIATION,READING" features, unknown
/// runs of hiragana, katakana and Latin letters, symbols one by one, kanji without readings.
void writeDictionary(const TemporaryFolder& folder, const std::string& wordList = "") {
    const auto word = [](const char* feature) { return std::vector<FixtureToken>{{0, 0, 10, feature}}; };
    folder.write("sys.dic", lexiconWith({{"きょう", word("x,キョー,キョウ")},
                                         {"は", word("x,ワ,ハ")},
                                         {"がっこう", word("x,ガッコー,ガッコウ")},
                                         {"しんぶん", word("x,シンブン,シンブン")},
                                         {"ほん", word("x,ホン,ホン")},
                                         {"ばこ", word("x,バコ,バコ")},
                                         {"まって", word("x,マッテ,マッテ")},
                                         {"あっ", word("x,アッ,アッ")},
                                         {"ねこ", word("x")},
                                         {"いぬ", word("x,イヌ,イヌ")},
                                         {"空", word("x,,ソラ")}},
                                        1, 1));
    const auto unknown = [](std::int16_t cost) { return std::vector<FixtureToken>{{0, 0, cost, "u"}}; };
    folder.write("unk.dic", lexiconWith({{"DEFAULT", unknown(1000)},
                                         {"SPACE", unknown(1000)},
                                         {"KANJI", unknown(1000)},
                                         {"SYMBOL", unknown(1000)},
                                         {"ALPHA", unknown(1000)},
                                         {"HIRAGANA", unknown(1000)},
                                         {"KATAKANA", unknown(1000)}},
                                        1, 1));
    std::map<char32_t, std::uint32_t> categories;
    for (char32_t c = U'\u3041'; c <= U'\u309F'; ++c) categories[c] = categoryWord(1u << 6, 6, 0, true);
    for (char32_t c = U'\u30A1'; c <= U'\u30FE'; ++c) categories[c] = categoryWord(1u << 7, 7, 0, true, true);
    for (char32_t c = U'A'; c <= U'Z'; ++c) categories[c] = categoryWord(1u << 5, 5, 0, true, true);
    for (const char32_t c : std::u32string(U"漢空字")) categories[c] = categoryWord(1u << 2, 2, 1);
    for (const char32_t c : std::u32string(U"「」。、・（）★")) categories[c] = categoryWord(1u << 3, 3, 1, false, true);
    folder.write("char.bin", charBytesWith({"DEFAULT", "SPACE", "KANJI", "SYMBOL", "NUMERIC", "ALPHA", "HIRAGANA",
                                            "KATAKANA"},
                                           categories));
    folder.write("matrix.bin", matrixWith(1, 1, [](int, int) { return std::int16_t{0}; }));
    folder.write("ja_words.txt", wordList);
}

TEST(JapaneseReadingTest, SingleKanaByTheirNeighbours) {
    struct Case {
        const char* previous;  // "" for none
        const char* current;
        const char* next;
        const char* phonemes;
    };
    const Case cases[] = {
        {"", "き", "ゃ", ""},          // the pair is written at the small kana
        {"き", "ゃ", "", "kʲa"},
        {"", "で", "ゃ", "dja"},       // でゃ is no pair: the kana's consonant and the small kana's reading
        {"で", "ゃ", "", ""},
        {"", "っ", "ゃ", ""},
        {"", "ぁ", "", ""},            // a small kana alone says nothing
        {"", "っ", "か", "ʔ"},
        {"っ", "か", "", "ka"},
        {"か", "ー", "", "ː"},
        {"", "ー", "", "ː"},
        {"", "ん", "ば", "m"},
        {"", "ん", "か", "ŋ"},
        {"", "ん", "に", "ɲ"},
        {"", "ん", "ちゃ", "ɲ"},       // only the reading's start decides
        {"", "ん", "た", "n"},
        {"", "ん", "あ", "ɴ"},
        {"", "ん", "", "ɴ"},
        {"", "ん", "っ", "ɴ"},          // a next kana without a reading
        {"こ", "ゝ", "", "ko"},
        {"", "ゝ", "", ""},
        {"す", "ゞ", "", "zɨ"},         // the voiced reading of the kana before
        {"あ", "ゞ", "", ""},
        {"こ", "々", "", ""},
        {"こ", "ヾ", "", ""},           // not a repetition mark, and without a reading
        {"", "★", "", ""},
        {"", "ヷ", "", "va"},
    };
    for (const Case& c : cases) {
        const auto optional = [](const char* s) { return *s ? std::optional<std::string_view>(s) : std::nullopt; };
        EXPECT_EQ(Cutlet::singleMapping(optional(c.previous), c.current, optional(c.next)), c.phonemes)
            << c.previous << c.current << c.next;
    }
    EXPECT_EQ(Cutlet::kanaTable().size(), 189u);
    EXPECT_EQ(Cutlet::kanaTable().back().first, "\u3099");
    EXPECT_EQ(Cutlet::addDakuten("ほ"), std::optional<std::string_view>("ぼ"));
    EXPECT_EQ(Cutlet::addDakuten("ま"), std::nullopt);
}

TEST(JapaneseReadingTest, KatakanaLoweredAndSpacesBesideTheGlottalStop) {
    EXPECT_EQ(Cutlet::katakanaToHiragana("カタカナ・ヴァヶ"), "かたかな・ゔぁゖ");
    EXPECT_EQ(Cutlet::katakanaToHiragana("ヷーヽヾabc"), "ヷーヽヾabc") << "outside U+30A1–U+30F6 nothing changes";
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"a ʔka", "aʔka"},          // before the stop, after a letter
        {", ʔka", ", ʔka"},          // after punctuation it stays
        {"” ʔ", "” ʔ"},
        {" ʔa", " ʔa"},              // at the start it stays
        {"aʔ b", "aʔb"},
        {"aʔ ", "aʔ"},
        {"aʔ “b", "aʔ “b"},          // before an opening quote it stays
        {"aʔ «b", "aʔ «b"},
        {"a b", "a b"},
    };
    for (const Case& c : cases) EXPECT_EQ(Cutlet::removingSpacesAroundGlottalStop(c.text), c.expected) << c.text;
}

TEST(JapaneseReadingTest, WordsByCategoryAndTokensSpacedAroundPunctuation) {
    struct Case {
        Cutlet::Word word;
        const char* phonemes;
    };
    const Case cases[] = {
        {{"NHK", "", 2}, "NHK"},            // ASCII passes through whatever the category
        {{"a\r\nb", "", 2}, "a\r\nb"},
        {{"", "", 2}, ""},
        {{"★「", "", 3}, "★“"},             // symbols through the table, others copied
        {{"猫", "ねこ", 6}, "neko"},
        {{"漢", "漢", 2}, ""},               // kanji without a reading says nothing
        {{"テスト", "てすと", 7}, ""},       // only 3 and 6 are read here
    };
    for (const Case& c : cases) EXPECT_EQ(Cutlet::romajiWord(c.word), c.phonemes) << c.word.surface;

    const std::vector<Cutlet::Word> words{{"ほん", "ほん", 6}, {"ばこ", "ばこ", 6}, {"「", "「", 3}, {"ねこ", "ねこ", 6},
                                          {"」", "」", 3},     {"・", "・", 3},     {"あっ", "あっ", 6}};
    EXPECT_EQ(Cutlet::romajiTokens(words, {}),
              (std::vector<Cutlet::Token>{{"hoɴ", true}, {"bako", true}, {"“", false}, {"neko", false}, {"”", true},
                                          {" ", false}, {"aʔ", true}}));
    EXPECT_EQ(Cutlet::romajiTokens(words, {"ほんばこ", "「ねこ"}).front(), (Cutlet::Token{"hombako", true}))
        << "words joined by the word list read across their boundary; a join across categories never matches";
    EXPECT_EQ(Cutlet::romajiTokens({{"っ★", "", 3}}, {}).front().surface, "★") << "a small tsu left over is dropped";
}

TEST(JapaneseReadingTest, TextsThroughTheTokenizer) {
    TemporaryFolder folder("japanese-reading");
    writeDictionary(folder);
    const JapaneseTokenizer tokenizer{std::make_shared<const JapaneseMecabDictionary>(folder.path)};
    struct Case {
        const char* text;
        std::set<std::string> words;
        const char* phonemes;
    };
    const Case cases[] = {
        {"", {}, ""},
        {" \t ", {}, ""},
        {"きょうは", {}, "kʲoː βa"},                      // the pronunciation, not the reading
        {"きょうは、しんぶん。", {}, "kʲoː βa, ɕimbɯɴ."},
        {"がっこう", {}, "ɡaʔkoː"},
        {"ほんばこ", {}, "hoɴ bako"},
        {"ほんばこ", {"ほんばこ"}, "hombako"},
        {"あっ、まって", {}, "aʔ, maʔte"},
        {"いぬはあっ", {}, "inɯ βa aʔ"},
        {"あっいぬ", {}, "aʔinɯ"},                         // the space after a glottal stop stays only before an opening quote
        {"あっ「ねこ」", {}, "aʔ “neko”"},
        {"は「ねこ」。", {}, "βa “neko”."},
        {"ねこ・いぬ", {}, "neko inɯ"},
        {"（ねこ）", {}, "«neko»"},
        {"空", {}, "soɾa"},                                // no pronunciation: the reading
        {"ねこ", {}, "neko"},                              // neither: the surface
        {"テスト", {}, "tesɨto"},                          // unknown katakana from its surface
        {"漢", {}, ""},                                    // unknown kanji
        {"NHKのねこ", {}, "NHK noneko"},                    // an unknown hiragana run is one word
        {"★", {}, "★"},
        {"2024", {}, "ɲiseɲɲiʥɨɯjoɴ"},                     // digits read in hiragana first
    };
    for (const Case& c : cases) EXPECT_EQ(Cutlet::phonemize(c.text, tokenizer, c.words), c.phonemes) << c.text;
}

TEST(JapaneseG2PTest, OpensTheFolderAndPhonemizesTrimmedText) {
    TemporaryFolder folder("japanese-g2p");
    writeDictionary(folder, "ほんばこ\r\n \u3000 \n\tねこいぬ\t\u2028x\u0085\u000By\fz");
    const JapaneseG2P g2p(folder.path);
    EXPECT_EQ(g2p.dictionaryWords(), (std::set<std::string>{"", "ほんばこ", "ねこいぬ", "x", "y", "z"}))
        << "split at every line break, trimmed of spaces and tabs; a blank line is the empty entry";
    EXPECT_EQ(g2p.phonemize("ほんばこ"), "hombako");
    EXPECT_EQ(g2p.phonemize(" \n\tほんばこ\u3000\n"), "hombako");
    EXPECT_EQ(g2p.tokens("ほんばこ").size(), 2u);

    const auto message = [&](const std::string& text) {
        try {
            g2p.phonemize(text);
        } catch (const ZivuvoDuzError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(" \t\n\u3000"), "ZivuvoDuz input processing failed: Japanese G2P received empty text.");
    EXPECT_EQ(message(" 漢\n"), "ZivuvoDuz input processing failed: Japanese G2P produced no phonemes for ' 漢\n'.");

    folder.write("ja_words.txt", "");
    EXPECT_TRUE(JapaneseG2P(folder.path).dictionaryWords().empty());
}

TEST(JapaneseG2PTest, FailsWithTheDictionaryOrFileError) {
    TemporaryFolder folder("japanese-g2p-fail");
    writeDictionary(folder);
    folder.write("ja_words.txt", "\xFF\xFE");
    EXPECT_THROW(JapaneseG2P{folder.path}, std::system_error);
    std::filesystem::remove(folder.path / "ja_words.txt");
    EXPECT_ANY_THROW(JapaneseG2P{folder.path});
    folder.write("matrix.bin", "");
    EXPECT_THROW(JapaneseG2P{folder.path}, ZivuvoDuzError);
}

}  // namespace
}  // namespace teglo
