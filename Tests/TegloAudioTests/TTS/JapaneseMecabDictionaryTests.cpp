#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseMecabDictionary.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloAudioTests/Support/MecabDictionaryFixture.hpp"
#include "TegloAudioTests/Support/TemporaryFolder.hpp"

namespace teglo {
namespace {

using testing::lexiconBytes;
using testing::put16;
using testing::put32;
using testing::TemporaryFolder;
using Dictionary = JapaneseMecabDictionary;

const std::string features = std::string("x,カ,か") + '\0' + "*,*,*" + '\0' + "名,ア" + '\0';

/// Keys "a" (tokens 0 and 1) and "ab" (tokens 2 and 3, of which 3 is past the token count), with
/// left 2 and right 3 contexts.
std::string fixtureLexicon(std::uint32_t left = 2, std::uint32_t right = 3) {
    constexpr std::uint32_t units = 401;
    std::string b = lexiconBytes(left, right, 8 * units, 48, static_cast<std::uint32_t>(features.size()), 3);
    const auto unit = [&](std::size_t i, std::int32_t base, std::uint32_t check) {
        put32(b, 72 + 8 * i, static_cast<std::uint32_t>(base));
        put32(b, 72 + 8 * i + 4, check);
    };
    unit(0, 1, 0);          // root: node 1
    unit(1 + 'a' + 1, 200, 1);
    unit(200, -(2) - 1, 200);  // "a": first token 0, two tokens
    unit(200 + 'b' + 1, 400, 200);
    unit(400, -((2 << 8) | 2) - 1, 400);  // "ab": first token 2, two tokens
    const std::size_t tokens = 72 + 8 * units;
    const auto token = [&](std::size_t k, std::uint16_t l, std::uint16_t r, std::int16_t cost, std::uint32_t feature) {
        put16(b, tokens + 16 * k, l);
        put16(b, tokens + 16 * k + 2, r);
        put16(b, tokens + 16 * k + 6, static_cast<std::uint16_t>(cost));
        put32(b, tokens + 16 * k + 8, feature);
    };
    token(0, 1, 2, -5, 0);
    token(1, 0, 1, 300, 1000);
    token(2, 1, 0, 7, static_cast<std::uint32_t>(features.find("名")));
    b.replace(tokens + 48, features.size(), features);
    return b;
}

std::string charBytes() {
    std::string b(32 * 2 + 262144, '\0');
    put32(b, 0, 2);
    b.replace(4, 7, "DEFAULT");
    b.replace(36, 32, std::string(32, 'K'));  // a name of 32 bytes has no NUL
    const std::size_t map = 4 + 64;
    put32(b, map, 1u | 0u << 18 | 1u << 26);                              // U+0000
    put32(b, map + 4 * 0x3042, 0x3u | 1u << 18 | 2u << 26 | 1u << 30 | 1u << 31);  // あ
    put32(b, map + 4 * 0xFFFE, 2u);
    return b;
}

std::string matrixBytes(std::uint16_t l = 2, std::uint16_t r = 3) {
    std::string b(4 + 2u * l * r, '\0');
    put16(b, 0, l);
    put16(b, 2, r);
    for (std::size_t i = 0; i < static_cast<std::size_t>(l) * r; ++i) {
        put16(b, 4 + 2 * i, static_cast<std::uint16_t>(static_cast<std::int16_t>(-100 + static_cast<int>(i))));
    }
    return b;
}

std::string failureOf(const std::function<void()>& check) {
    try {
        check();
    } catch (const ZivuvoDuzError& e) {
        const auto* failure = e.as<ZivuvoDuzError::ModelNotLoaded>();
        return failure ? failure->name : "other case: " + e.errorDescription();
    }
    return "";
}

TEST(JapaneseMecabDictionaryTest, ChecksEachFileInTableOrder) {
    std::string trailing = lexiconBytes(2, 3);
    trailing += '\0';
    std::string version0(72, '\0');
    std::string noTokens = lexiconBytes(2, 3, 8, 16, 1, 0);
    struct Case {
        std::string bytes;
        const char* message;
    };
    const Case lexicons[] = {
        {std::string(71, '\0'), "MeCab dictionary sys.dic is truncated"},
        {version0, "MeCab dictionary sys.dic has version 0, expected 102"},
        {noTokens, "MeCab dictionary sys.dic has an empty section"},
        {lexiconBytes(0, 3), "MeCab dictionary sys.dic has an empty section"},
        {lexiconBytes(2, 0), "MeCab dictionary sys.dic has an empty section"},
        {lexiconBytes(2, 3, 12), "MeCab dictionary sys.dic has an empty section"},  // D not a multiple of 8
        {lexiconBytes(2, 3, 8, 24), "MeCab dictionary sys.dic has an empty section"},
        {lexiconBytes(2, 3, 8, 16, 0), "MeCab dictionary sys.dic has an empty section"},
        {trailing, "MeCab dictionary sys.dic is 98 bytes, header implies 97"},
        {lexiconBytes(2, 3), ""},  // any magic word is accepted
    };
    for (const Case& c : lexicons) {
        EXPECT_EQ(failureOf([&] { Dictionary::validateLexicon(c.bytes, "sys.dic"); }), c.message) << c.message;
    }
    std::string noCategories(262144, '\0');
    std::string shortChar = charBytes();
    shortChar.pop_back();
    const Case chars[] = {
        {"abc", "MeCab char.bin is truncated"},
        {noCategories, "MeCab char.bin is 262144 bytes with 0 categories"},
        {shortChar, "MeCab char.bin is 262207 bytes with 2 categories"},
        {charBytes(), ""},
    };
    for (const Case& c : chars) {
        EXPECT_EQ(failureOf([&] { Dictionary::validateCharCategories(c.bytes); }), c.message) << c.message;
    }
    const Case matrices[] = {
        {"abc", "MeCab matrix.bin is truncated"},
        {matrixBytes(0, 3), "MeCab matrix.bin is 4 bytes for 0×3 contexts"},
        {matrixBytes(2, 3) + "x", "MeCab matrix.bin is 17 bytes for 2×3 contexts"},
        {matrixBytes(2, 3), ""},
    };
    for (const Case& c : matrices) {
        EXPECT_EQ(failureOf([&] { Dictionary::validateConnectionMatrix(c.bytes); }), c.message) << c.message;
    }
}

TEST(JapaneseMecabDictionaryTest, OpensTheFolderAndMatchesContextsSystemFirst) {
    struct Case {
        std::string system;
        std::string unknown;
        std::string matrix;
        const char* message;
    };
    const Case cases[] = {
        {fixtureLexicon(2, 3), fixtureLexicon(2, 3), matrixBytes(2, 3), ""},
        {fixtureLexicon(2, 4), fixtureLexicon(5, 5), matrixBytes(2, 3),
         "MeCab dictionary contexts 2×4 do not match matrix.bin 2×3"},
        {fixtureLexicon(2, 3), fixtureLexicon(3, 3), matrixBytes(2, 3),
         "MeCab dictionary contexts 3×3 do not match matrix.bin 2×3"},
        {fixtureLexicon(2, 3), std::string(10, '\0'), std::string(2, '\0'), "MeCab dictionary unk.dic is truncated"},
    };
    for (const Case& c : cases) {
        TemporaryFolder folder("mecab");
        folder.write("sys.dic", c.system);
        folder.write("unk.dic", c.unknown);
        folder.write("char.bin", charBytes());
        folder.write("matrix.bin", c.matrix);
        EXPECT_EQ(failureOf([&] { Dictionary dictionary(folder.path); }), c.message) << c.message;
    }
    TemporaryFolder missing("mecab-missing");
    missing.write("sys.dic", fixtureLexicon());
    EXPECT_THROW(
        try { Dictionary dictionary(missing.path); } catch (const ZivuvoDuzError&) { FAIL() << "a file error, unchanged"; },
        std::exception);
}

TEST(JapaneseMecabDictionaryTest, LooksUpPrefixesTokensFeaturesCategoriesAndCosts) {
    TemporaryFolder folder("mecab-lookups");
    folder.write("sys.dic", fixtureLexicon());
    folder.write("unk.dic", fixtureLexicon());
    folder.write("char.bin", charBytes());
    folder.write("matrix.bin", matrixBytes());
    const Dictionary dictionary(folder.path);
    const Dictionary::Lexicon& lexicon = dictionary.system();

    using Found = std::vector<std::pair<std::uint32_t, std::size_t>>;
    EXPECT_EQ(lexicon.commonPrefixSearch("abc", 0), (Found{{2, 1}, {514, 2}})) << "shortest first";
    EXPECT_EQ(lexicon.commonPrefixSearch("xab", 1), (Found{{2, 1}, {514, 2}}));
    EXPECT_EQ(lexicon.commonPrefixSearch("a", 0), (Found{{2, 1}})) << "a key ending at the last byte";
    EXPECT_EQ(lexicon.commonPrefixSearch("b", 0), Found{});
    EXPECT_EQ(lexicon.commonPrefixSearch("a\xFF", 0), (Found{{2, 1}})) << "a path leaving the array stops";

    using Entry = Dictionary::Entry;
    EXPECT_EQ(lexicon.entries("abz", 0),
              (std::vector<Entry>{{1, 1, 2, -5, 0}, {1, 0, 1, 300, 1000}, {2, 1, 0, 7, 16}}))
        << "token 3 is past the token count and skipped";
    EXPECT_EQ(lexicon.entries(std::string_view("a")).size(), 2u);
    EXPECT_EQ(lexicon.entries(std::string_view("ab")), (std::vector<Entry>{{2, 1, 0, 7, 16}}));

    using Feature = Dictionary::Feature;
    EXPECT_EQ(lexicon.feature(0), (Feature{"x", "カ", "か"}));
    EXPECT_EQ(lexicon.feature(static_cast<std::uint32_t>(features.find('*'))), Feature{});
    EXPECT_EQ(lexicon.feature(16), (Feature{"名", "ア", ""}));
    EXPECT_EQ(lexicon.feature(1000), Feature{});

    EXPECT_EQ(dictionary.categoryNames(), (std::vector<std::string>{"DEFAULT", std::string(32, 'K')}));
    using CharInfo = Dictionary::CharInfo;
    EXPECT_EQ(dictionary.charInfo(U'あ'), (CharInfo{3, 1, 2, true, true}));
    EXPECT_EQ(dictionary.charInfo(0), (CharInfo{1, 0, 1, false, false}));
    EXPECT_EQ(dictionary.charInfo(0xFFFF), dictionary.charInfo(0)) << "U+FFFF reads U+0000";
    EXPECT_EQ(dictionary.charInfo(U'😀'), dictionary.charInfo(0));
    EXPECT_EQ(dictionary.charInfo(0xFFFE).categories, 2u);

    EXPECT_EQ(dictionary.connectionCost(0, 0), -100);
    EXPECT_EQ(dictionary.connectionCost(1, 2), -100 + 1 + 2 * 2);
    EXPECT_EQ(dictionary.connectionCost(2, 0), 0) << "right id past L";
    EXPECT_EQ(dictionary.connectionCost(0, 3), 0) << "left id past R";
}

TEST(JapaneseMecabDictionaryTest, ValidatesDownloadedAssetsByName) {
    TemporaryFolder folder("mecab-assets");
    EXPECT_EQ(failureOf([&] { Dictionary::validateAsset("unk.dic", folder.write("unk.dic", std::string(71, '\0'))); }),
              "MeCab dictionary unk.dic is truncated");
    EXPECT_EQ(failureOf([&] { Dictionary::validateAsset("char.bin", folder.write("char.bin", "ab")); }),
              "MeCab char.bin is truncated");
    EXPECT_EQ(failureOf([&] { Dictionary::validateAsset("matrix.bin", folder.write("matrix.bin", matrixBytes())); }), "");
    EXPECT_EQ(failureOf([&] { Dictionary::validateAsset("ja_words.txt", folder.write("ja_words.txt", "")); }),
              "Japanese G2P asset ja_words.txt is empty");
    EXPECT_EQ(failureOf([&] { Dictionary::validateAsset("ja_words.txt", folder.write("w", "\xFF")); }), "");
}

}  // namespace
}  // namespace teglo
