#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseTokenizer.hpp"
#include "TegloAudioTests/Support/MecabDictionaryFixture.hpp"
#include "TegloAudioTests/Support/TemporaryFolder.hpp"

namespace teglo {
namespace {

using namespace testing;
using Word = JapaneseTokenizer::Word;

/// Letters are category 2 (runs grouped, up to 2 letters), digits category 3 with `invoke`, "#" a
/// category without a name, "?" a category without unknown entries. Right context 2 costs 5
/// before the end of the text.
JapaneseTokenizer fixture(const TemporaryFolder& folder, std::int16_t abcCost = 25, std::uint16_t abcRight = 1) {
    folder.write("sys.dic", lexiconWith({{"ab", {{1, 1, 10, "x,エービー,えーびー"}}},
                                         {"abc", {{1, abcRight, abcCost, "x,エービーシー,えーびーしー"}}},
                                         {"c", {{1, 1, 10, "x,シー,しー"}}},
                                         {"e", {{1, 1, 5, "x,イー,*"}}},
                                         {"f", {{1, 1, 5, "x,エフ"}}},
                                         {"ef", {{1, 1, 10, "x,イーエフ,いーえふ"}}},
                                         {"g", {{1, 1, 1, "x,ジー,じー"}}},
                                         {"12", {{1, 1, 5, "x,ジュウニ,じゅうに"}}}},
                                        3, 3));
    folder.write("unk.dic", lexiconWith({{"ALPHA", {{2, 2, 1, "u,ア,あ"}}},
                                         {"DIGIT", {{2, 2, 1, "u"}}},
                                         {"DEFAULT", {{2, 2, 70, "u"}}}},
                                        3, 3));
    std::map<char32_t, std::uint32_t> words;
    for (char32_t c = U'a'; c <= U'z'; ++c) words[c] = categoryWord(1u << 2, 2, 2, true);
    for (char32_t c = U'0'; c <= U'9'; ++c) words[c] = categoryWord(1u << 3, 3, 0, false, true);
    words[U'#'] = categoryWord(0, 9);
    words[U'?'] = categoryWord(1u << 4, 4);
    folder.write("char.bin", charBytesWith({"DEFAULT", "SPACE", "ALPHA", "DIGIT", "NONE"}, words));
    folder.write("matrix.bin", matrixWith(3, 3, [](int r, int l) { return static_cast<std::int16_t>(r == 2 && l == 0 ? 5 : 0); }));
    return {std::make_shared<const JapaneseMecabDictionary>(folder.path)};
}

std::vector<std::string> surfaces(const std::vector<Word>& words) {
    std::vector<std::string> out;
    for (const Word& w : words) out.push_back(w.surface);
    return out;
}

TEST(JapaneseTokenizerTest, CheapestPathOverDictionaryAndUnknownWords) {
    TemporaryFolder folder("tokenizer");
    const JapaneseTokenizer tokenizer = fixture(folder);
    struct Case {
        const char* text;
        std::vector<std::string> surfaces;
    };
    const Case cases[] = {
        {"", {}},
        {"  \t", {}},
        {"\u3000", {}},                   // the ideographic space is white space
        {"abc", {"ab", "c"}},             // 10 + 10 beats 25
        {" ab  c ", {"ab", "c"}},         // white space hands its predecessors on, and is in no surface
        {"xyz", {"xyz"}},                 // a grouped unknown run
        {"abx", {"ab", "x"}},             // no unknown word where a dictionary word starts: ALPHA costs 1
        {"123", {"1", "2", "3"}},         // invoke: unknown digits beside the dictionary's "12"
        {"efg", {"ef", "g"}},             // "ef" and "e f" tie at 10: the earlier predecessor wins
        {"#", {"#"}},                     // a category without a name reads "DEFAULT"
        {"a?", {}},                       // nothing spans "?": no path reaches the end
        {"?", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(surfaces(tokenizer.tokenize(c.text)), c.surfaces) << c.text;

    EXPECT_EQ(tokenizer.tokenize("ab#e"),
              (std::vector<Word>{{"ab", "エービー", "えーびー", 2, false}, {"#", "", "", 9, true}, {"e", "イー", "", 2, false}}))
        << "dictionary words carry their feature fields and first character's category; unknown words no readings";
    EXPECT_EQ(tokenizer.tokenize("f").front(), (Word{"f", "エフ", "", 2, false})) << "a missing third field is empty";
}

TEST(JapaneseTokenizerTest, FinalTiesKeepTheEarliestNodeAndTheEndIsLeftContextZero) {
    struct Case {
        std::int16_t abcCost;
        std::uint16_t abcRight;
        std::vector<std::string> surfaces;
    };
    const Case cases[] = {
        {20, 1, {"abc"}},        // equal totals: the node created first ("abc") ends the path
        {16, 2, {"ab", "c"}},    // 16 + 5 before the end is above 20
        {14, 2, {"abc"}},
    };
    for (const Case& c : cases) {
        TemporaryFolder folder("tokenizer-ties");
        EXPECT_EQ(surfaces(fixture(folder, c.abcCost, c.abcRight).tokenize("abc")), c.surfaces) << c.abcCost;
    }
}

}  // namespace
}  // namespace teglo
