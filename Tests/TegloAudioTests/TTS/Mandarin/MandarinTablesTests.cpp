#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinJiebaHmm.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinPinyinDict.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinPolyphoneCatalog.hpp"
#include "TegloAudioTests/Support/TemporaryFolder.hpp"

namespace teglo {
namespace mandarin_tables_tests {

std::string u32(std::uint32_t v) {
    std::string s;
    for (int shift = 0; shift < 32; shift += 8) s += static_cast<char>((v >> shift) & 0xFF);
    return s;
}
std::string readings(const std::vector<std::string>& list) {
    std::string s(1, static_cast<char>(list.size()));
    for (const auto& r : list) s += static_cast<char>(r.size()) + r;
    return s;
}
std::string single(std::uint32_t scalar, const std::vector<std::string>& list) { return u32(scalar) + readings(list); }
std::string phrase(const std::string& key, const std::vector<std::string>& list) {
    std::string s;
    s += static_cast<char>(key.size() & 0xFF);
    s += static_cast<char>(key.size() >> 8);
    return s + key + readings(list);
}

template <class F>
std::string failure(F f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

TEST(MandarinPinyinDict, ParsesRecordsLaterOnesWinning) {
    const std::string singles = single(0x4E2D, {"zhōng", "zhòng"}) + single(0x597D, {"hǎo"}) + single(0x597D, {"hào", ""}) +
                                single(0x110000, {}) + single(0x4E00, {});
    const auto table = MandarinPinyinDict::parseSingles(singles);
    EXPECT_EQ(table.at(0x4E2D), (std::vector<std::string>{"zhōng", "zhòng"}));
    EXPECT_EQ(table.at(0x597D), (std::vector<std::string>{"hào", ""}));
    EXPECT_TRUE(table.at(0x110000).empty()) << "scalars are stored as read";
    EXPECT_TRUE(table.at(0x4E00).empty());

    const std::string phrases = phrase("你好", {"nǐ", "hǎo"}) + phrase("", {}) + phrase("中华人民", {"zhōng", "huá", "rén", "mín"}) +
                                phrase("你好", {"ni", "hao"});
    const MandarinPinyinDict dict(MandarinPinyinDict::parsePhrases(phrases), table);
    EXPECT_EQ(dict.phrases().at("你好"), (std::vector<std::string>{"ni", "hao"}));
    EXPECT_TRUE(dict.phrases().at("").empty());
    EXPECT_EQ(dict.maxPhraseCharCount(), 4u);
    EXPECT_EQ(MandarinPinyinDict({}, {}).maxPhraseCharCount(), 1u);
    EXPECT_TRUE(MandarinPinyinDict::parseSingles("").empty());
    EXPECT_TRUE(MandarinPinyinDict::parsePhrases("").empty());
}

TEST(MandarinPinyinDict, PhraseKeysCompareByCanonicalEquivalence) {
    const MandarinPinyinDict dict({{"e\u0301中国", {"é", "zhōng", "guó"}}, {"中国人", {"zhōng", "guó", "rén"}}}, {});
    EXPECT_EQ(dict.phrases().count("\u00E9中国"), 1u);
    EXPECT_EQ(dict.maxPhraseCharCount(), 3u) << "characters, not bytes or scalars";
}

TEST(MandarinPinyinDict, EveryTruncationHasItsName) {
    const std::string good = single(0x4E2D, {"zhōng"});
    const std::string goodPhrase = phrase("中国", {"zhōng", "guó"});
    struct Case { std::string bytes; bool singles; std::string name; };
    const std::vector<Case> cases{
        {good + "\x01", true, "singles"},
        {good + std::string("\x01\x02\x03\x04", 4), true, "singles"},
        {u32(0x4E2D) + "\x01", true, "singles pinyin"},
        {u32(0x4E2D) + "\x01\x05zh", true, "singles pinyin payload"},
        {u32(0x4E2D) + "\x01\x02\xC3\x28", true, "singles pinyin utf8"},
        {goodPhrase + "\x01", false, "phrases"},
        {goodPhrase + "\x01\x00", false, "phrases"},
        {std::string("\x06\x00", 2) + "中国", false, "phrases payload"},
        {std::string("\x02\x00\xC3\x28\x00", 5), false, "phrases utf8"},
        {std::string("\x00\x00\x01", 3), false, "phrases pinyin"},
        {std::string("\x00\x00\x01\x04zh", 6), false, "phrases pinyin payload"},
        {std::string("\x00\x00\x01\x01\xFF", 5), false, "phrases pinyin utf8"},
    };
    for (const auto& c : cases) {
        const std::string message = failure([&] {
            if (c.singles) MandarinPinyinDict::parseSingles(c.bytes);
            else MandarinPinyinDict::parsePhrases(c.bytes);
        });
        EXPECT_EQ(message, "Mandarin G2P dict " + c.name + " is truncated") << c.name;
    }
}

TEST(MandarinPinyinDict, LoadsSinglesFirst) {
    testing::TemporaryFolder folder("mandarin-dict");
    std::ofstream(folder.path / "pinyin_single.bin", std::ios::binary) << single(0x4E2D, {"zhōng"});
    EXPECT_THROW(MandarinPinyinDict::load(folder.path / "pinyin_single.bin", folder.path / "missing.bin"), std::exception);
    std::ofstream(folder.path / "pinyin_phrases.bin", std::ios::binary) << phrase("中国", {"zhōng", "guó"});
    const auto dict = MandarinPinyinDict::load(folder.path / "pinyin_single.bin", folder.path / "pinyin_phrases.bin");
    EXPECT_EQ(dict.singles().size(), 1u);
    EXPECT_EQ(dict.maxPhraseCharCount(), 2u);
    std::ofstream(folder.path / "bad.bin", std::ios::binary) << "\x01";
    EXPECT_EQ(failure([&] { MandarinPinyinDict::load(folder.path / "bad.bin", folder.path / "missing.bin"); }),
              "Mandarin G2P dict singles is truncated")
        << "the phrase file is not read after the singles fail";
}

TEST(MandarinPolyphoneCatalog, ParsesEntries) {
    const std::string text =
        "# comment\r\n\r\n  行\tㄒㄧㄥˊ\n\n行\t\tㄏㄤˊ\n长 ㄓㄤˇ\n行 ㄒㄧㄥˊ\n  # another\n长 ㄔㄤˊ\n中 ㄓㄨㄥ x \n行 ㄏㄤˊ\n乐 ㄌㄜˋ";
    const MandarinPolyphoneCatalog catalog(text);
    EXPECT_EQ(catalog.chars, (std::vector<std::string>{"行", "长", "中", "乐"}));
    const std::vector<std::string> labels{"ㄌㄜˋ", "ㄏㄤˊ", "ㄒㄧㄥˊ", "ㄓㄤˇ", "ㄓㄨㄥ x", "ㄔㄤˊ"};
    EXPECT_EQ(catalog.labels, labels);
    EXPECT_EQ(catalog.candidatesByChar.at("行"), (std::vector<int>{2, 1})) << "order of first appearance";
    EXPECT_EQ(catalog.candidatesByChar.at("长"), (std::vector<int>{3, 5}));
    EXPECT_EQ(catalog.charIndex.at("中"), 2);
    EXPECT_EQ(catalog.candidates("乐"), std::vector<int>{0});
    EXPECT_EQ(catalog.candidates("好"), std::nullopt);
    EXPECT_EQ(catalog.bopomofo(-1), std::nullopt);
    EXPECT_EQ(catalog.bopomofo(6), std::nullopt);
    EXPECT_EQ(catalog.bopomofo(1), "ㄏㄤˊ");
    EXPECT_EQ(catalog.bopomofoDigitForm(5), "ㄔㄤ2");
    EXPECT_TRUE(MandarinPolyphoneCatalog("").chars.empty());
    EXPECT_EQ(MandarinPolyphoneCatalog("行 ㄏㄤˊ\n行 ㄏㄤˊ\n").candidatesByChar.at("行"), std::vector<int>{0});
}

TEST(MandarinPolyphoneCatalog, MalformedLines) {
    struct Case { std::string text; std::string message; };
    const std::vector<Case> cases{
        {"行 ㄏㄤˊ\n中", "POLYPHONIC_CHARS.txt parse error: expected '<hanzi><sep><bopomofo>', got '中'"},
        {"ab ㄏㄤˊ", "POLYPHONIC_CHARS.txt parse error: expected single hanzi in column 1, got 'ab'"},
        {"中国 ㄓ", "POLYPHONIC_CHARS.txt parse error: expected single hanzi in column 1, got '中国'"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure([&] { MandarinPolyphoneCatalog catalog(c.text); }), c.message) << c.text;
}

TEST(MandarinPolyphoneCatalog, ToneDigitForm) {
    struct Case { std::string reading; std::string expected; };
    const std::vector<Case> cases{
        {"ㄓㄨㄥ", "ㄓㄨㄥ1"}, {"ㄓㄨㄥˋ", "ㄓㄨㄥ4"}, {"ㄇㄜ˙", "ㄇㄜ5"}, {"ㄏㄤˊ", "ㄏㄤ2"},
        {"ㄓㄤˇ", "ㄓㄤ3"},    {"˙ㄇㄜ", "˙ㄇㄜ1"},   {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MandarinPolyphoneCatalog::toneDigitForm(c.reading), c.expected) << c.reading;
}

MandarinJiebaHmmTables finiteTables(MandarinJiebaHmmTables::Emissions emit = {}) {
    return MandarinJiebaHmmTables({-0.26, -100, -100, -1.46},
                                  {{-100, -0.92, -0.51, -100}, {-100, -1.26, -0.33, -100},
                                   {-0.59, -100, -100, -0.81}, {-0.72, -100, -100, -0.67}},
                                  std::move(emit));
}

std::vector<std::string> cut(const MandarinJiebaHmm& hmm, const std::string& text) { return hmm.segment(text); }

TEST(MandarinJiebaHmm, EmptyEmissionsLetThePredecessorOrderDecide) {
    const MandarinJiebaHmm hmm(finiteTables());
    EXPECT_EQ(cut(hmm, "中国"), (std::vector<std::string>{"中国"}));
    EXPECT_EQ(cut(hmm, "中国人"), (std::vector<std::string>{"中", "国人"}));
    EXPECT_EQ(cut(hmm, "中国人民"), (std::vector<std::string>{"中国", "人民"}));
    EXPECT_EQ(cut(hmm, "中"), (std::vector<std::string>{"中"}));
    EXPECT_TRUE(cut(hmm, "").empty());
}

TEST(MandarinJiebaHmm, EmissionsDecideTheCut) {
    const double hi = -1, lo = -20;
    MandarinJiebaHmmTables::Emissions emit{
        {"我", {lo, lo, lo, hi}}, {"爱", {lo, lo, lo, hi}}, {"北", {hi, lo, lo, lo}}, {"京", {lo, lo, hi, lo}},
        {"天", {hi, lo, lo, lo}}, {"安", {lo, hi, lo, lo}}, {"门", {lo, lo, hi, lo}},
    };
    const MandarinJiebaHmm hmm(finiteTables(emit));
    EXPECT_EQ(cut(hmm, "我爱北京天安门"), (std::vector<std::string>{"我", "爱", "北京", "天安门"}));
    // A letter with a combining mark is one character that no emission names.
    EXPECT_EQ(hmm.tables.emit().count("e\u0301"), 0u);
}

TEST(MandarinJiebaHmm, LastCharacterEndsALongerWordOnATie) {
    // begin/single at the first character tie and end/single at the second tie: end wins.
    const MandarinJiebaHmmTables tables({0, -100, -100, 0}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
                                        {{"甲", {0, 0, 0, 0}}, {"乙", {0, 0, 0, 0}}});
    EXPECT_EQ(MandarinJiebaHmm(tables).segment(std::string("甲乙")), (std::vector<std::string>{"甲乙"}));
}

TEST(MandarinJiebaHmmTables, ParseFailuresAndRoundTrip) {
    const std::string start(16, '\0'), trans(64, '\0');
    struct Case { std::string start, trans, emit, message; };
    const std::vector<Case> cases{
        {std::string(15, '\0'), trans, "", "Jieba HMM table start has size 15 bytes, expected 16"},
        {std::string(17, '\0'), trans, "", "Jieba HMM table start has size 17 bytes, expected 16"},
        {start, std::string(63, '\0'), "", "Jieba HMM table trans has size 63 bytes, expected 64"},
        {start, trans, std::string(21, '\0'), "Jieba HMM table emit (size not a multiple of 20) is truncated"},
        {start, trans, u32(0x110000) + std::string(16, '\0'), "Jieba HMM table emit codepoint U+110000 is truncated"},
        {start, trans, u32(0xD800) + std::string(16, '\0'), "Jieba HMM table emit codepoint U+D800 is truncated"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure([&] { MandarinJiebaHmmTables t(c.start, c.trans, c.emit); }), c.message) << c.message;
    }
    EXPECT_TRUE(MandarinJiebaHmmTables(start, trans, "").emit().empty());

    const std::vector<double> s{-0.26, -3.14e38, -3.14e38, -1.46};
    const std::vector<std::vector<double>> t{{-9, -0.9, -0.5, -9}, {-9, -1.2, -0.3, -9}, {-0.5, -9, -9, -0.8}, {-0.7, -9, -9, -0.6}};
    const MandarinJiebaHmmTables::Emissions e{{"中", {-1.5, -2.25, -3.125, -4}}, {"𠀀", {-5, -6, -7, -8}}, {"a", {0, 0, 0, 0.5}}};
    const auto files = MandarinJiebaHmmTables::encoded(s, t, e);
    EXPECT_EQ(files.emit.substr(0, 4), u32('a')) << "records in ascending scalar order";
    EXPECT_EQ(files.emit.substr(40, 4), u32(0x20000));
    const MandarinJiebaHmmTables back(files.start, files.trans, files.emit);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(back.start()[i], s[i]);
        for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(back.trans()[i][j], t[i][j]);
    }
    EXPECT_EQ(back.emit().size(), 3u);
    for (const auto& [c, scores] : e) {
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(back.emit().at(c)[k], scores[k]) << c;
    }
    // Later records win.
    const std::string twice = u32(0x4E2D) + std::string(16, '\0') + files.emit.substr(20, 20);
    EXPECT_FLOAT_EQ(MandarinJiebaHmmTables(start, trans, twice).emit().at("中")[0], -1.5);
    EXPECT_THROW(MandarinJiebaHmmTables({0, 0, 0}, t, {}), std::invalid_argument);
    EXPECT_EQ(jiebaHmmState(4), std::nullopt);
    EXPECT_EQ(jiebaHmmState(2), JiebaHmmState::end);
}

}  // namespace mandarin_tables_tests
}  // namespace teglo
