#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "DaxelCore/Support/JSONValue.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzVocab.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzVoicePack.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloAudioTests/Support/TemporaryFolder.hpp"

namespace teglo {
namespace {

using testing::TemporaryFolder;

/// Runs `body` and gives back the description of the ZivuvoDuzError it throws ("" when none).
template <class Body>
std::string zivuvoDuzFailureH88(Body&& body) {
    try {
        body();
    } catch (const ZivuvoDuzError& error) {
        return error.errorDescription();
    }
    return "";
}

std::string repeatedScalarH88(const std::string& scalar, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += scalar;
    return text;
}

TEST(ZivuvoDuzVocabTest, EncodesScalarsFramedByZeroAndSkipsUnmappedOnes) {
    const ZivuvoDuzVocab vocab({{"a", 43}, {"b", 44}, {"ə", 83}, {"\u0303", 17}, {"ã", 99}});
    struct EncodeRowH88 {
        const char* phonemes;
        std::vector<int32_t> ids;
    };
    const EncodeRowH88 rows[] = {
        {"ab", {0, 43, 44, 0}},
        {"a?b", {0, 43, 44, 0}},
        {"", {0, 0}},
        {"???", {0, 0}},
        {"əa", {0, 83, 43, 0}},
        // "a" + combining tilde: the mark is looked up on its own, never "ã" as one character.
        {"a\u0303", {0, 43, 17, 0}},
    };
    for (const auto& row : rows) EXPECT_EQ(vocab.encode(row.phonemes), row.ids) << row.phonemes;
}

TEST(ZivuvoDuzVocabTest, LimitCountsScalarsMappedOrNot) {
    const ZivuvoDuzVocab vocab({{"a", 1}});
    EXPECT_EQ(ZivuvoDuzVocab::phonemeLength("ɑːə"), 3);  // six bytes, three scalars
    EXPECT_EQ(vocab.encode(repeatedScalarH88("a", 510)).size(), 512u);
    EXPECT_EQ(vocab.encode(repeatedScalarH88("ə", 510)).size(), 2u);
    struct TooLongRowH88 {
        std::string phonemes;
    };
    for (const auto& row : {TooLongRowH88{repeatedScalarH88("a", 511)}, TooLongRowH88{repeatedScalarH88("ə", 511)},
                            TooLongRowH88{repeatedScalarH88("a", 10) + repeatedScalarH88("?", 501)}}) {
        try {
            (void)vocab.encode(row.phonemes);
            ADD_FAILURE() << "511 scalars were accepted";
        } catch (const ZivuvoDuzError& error) {
            ASSERT_NE(error.as<ZivuvoDuzError::PhonemeSequenceTooLong>(), nullptr);
            EXPECT_EQ(error.as<ZivuvoDuzError::PhonemeSequenceTooLong>()->count, 511);
        }
    }
}

TEST(ZivuvoDuzVocabTest, LoadKeepsOneCharacterKeysWithIntegerValues) {
    TemporaryFolder folder("zivuvoduz-vocab");
    // The JSON text spells the combining tilde and "e" + combining acute as escapes.
    const auto file = folder.write("vocab.json", R"({"a": 5, "ab": 6, "b": "7", "c": 2.5, "d": 3.0, "": 1,
        "e": null, "f": [1], "ə": 83, "g": 4294967296, "h": -2147483648, "\u0303": 17, "e\u0301": 9})");
    const ZivuvoDuzVocab::Map expected{{"a", 5}, {"d", 3}, {"ə", 83}, {"h", INT32_MIN}, {"\u0303", 17}, {"e\u0301", 9}};
    const auto vocab = ZivuvoDuzVocab::load(file);
    EXPECT_EQ(vocab.map(), expected);
    // "e" + acute is one character but two scalars: encode looks up each scalar alone.
    EXPECT_EQ(vocab.encode("e\u0301"), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(vocab.encode("a\u0303"), (std::vector<int32_t>{0, 5, 17, 0}));
}

TEST(ZivuvoDuzVocabTest, LoadFailuresNameTheFile) {
    TemporaryFolder folder("zivuvoduz-vocab-fail");
    const auto missing = folder.path / "vocab.json";
    EXPECT_EQ(zivuvoDuzFailureH88([&] { ZivuvoDuzVocab::load(missing); }),
              "ZivuvoDuz vocab.json not found at " + missing.string() + ".");
    const auto array = folder.write("array.json", "[1, 2]");
    EXPECT_EQ(zivuvoDuzFailureH88([&] { ZivuvoDuzVocab::load(array); }),
              "ZivuvoDuz vocab.json at " + array.string() + " is malformed: expected top-level JSON object");
    const auto broken = folder.write("broken.json", "{\"a\": ");
    try {
        ZivuvoDuzVocab::load(broken);
        ADD_FAILURE() << "a broken file loaded";
    } catch (const ZivuvoDuzError& error) {
        ADD_FAILURE() << "the JSON error should pass on as the codec's own: " << error.what();
    } catch (const std::exception&) {
    }
}

std::vector<float> packValuesH88() {
    std::vector<float> values(130560);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) * 0.25f - 1000.0f;
    return values;
}

TEST(ZivuvoDuzVoicePackTest, BinaryFilesOfEveryWrongSizeAreRefused) {
    TemporaryFolder folder("zivuvoduz-voicepack");
    const ZivuvoDuzVoicePack pack(packValuesH88());
    const std::string bytes = pack.binaryData();
    ASSERT_EQ(bytes.size(), 522240u);
    EXPECT_EQ(ZivuvoDuzVoicePack::load(folder.write("af_heart.bin", bytes)), pack);

    struct SizeRowH88 {
        size_t size;
        const char* message;
    };
    const SizeRowH88 rows[] = {
        {522236, "ZivuvoDuz voice pack is invalid: expected 130560 fp32 elements, got 130559"},
        {522241, "ZivuvoDuz voice pack is invalid: file size 522241 is not a multiple of sizeof(Float)=4"},
        {0, "ZivuvoDuz voice pack is invalid: expected 130560 fp32 elements, got 0"},
        {522244, "ZivuvoDuz voice pack is invalid: expected 130560 fp32 elements, got 130561"},
    };
    for (const auto& row : rows) {
        const auto file = folder.write("v.bin", std::string(row.size, '\x01'));
        EXPECT_EQ(zivuvoDuzFailureH88([&] { ZivuvoDuzVoicePack::load(file); }), row.message) << row.size;
    }
    const auto missing = folder.path / "none.bin";
    EXPECT_EQ(zivuvoDuzFailureH88([&] { ZivuvoDuzVoicePack::load(missing); }),
              "ZivuvoDuz voice pack not found at " + missing.string() + ".");
}

/// A JSON voice pack with rows "1" ... "510", row k holding k + column / 1000.
daxel::JSONValue jsonPackH88() {
    daxel::JSONValue::Object rows;
    for (int k = 1; k <= 510; ++k) {
        daxel::JSONValue::Array row;
        for (int c = 0; c < 256; ++c) row.emplace_back(k + c / 1000.0);
        rows.emplace(std::to_string(k), daxel::JSONValue(std::move(row)));
    }
    rows.emplace("0", daxel::JSONValue("ignored"));
    rows.emplace("511", daxel::JSONValue::emptyArray());
    rows.emplace("name", daxel::JSONValue("af_test"));
    return daxel::JSONValue(std::move(rows));
}

TEST(ZivuvoDuzVoicePackTest, JSONRowsBecomeTheBinaryRows) {
    const auto pack = ZivuvoDuzVoicePack::loadFromJSON(jsonPackH88().compact());
    EXPECT_FLOAT_EQ(pack.storage()[0], 1.0f);
    EXPECT_FLOAT_EQ(pack.storage()[299 * 256 + 7], static_cast<float>(300 + 0.007));
    EXPECT_FLOAT_EQ(pack.storage().back(), static_cast<float>(510 + 0.255));

    struct BrokenRowH88 {
        const char* what;
        std::function<void(daxel::JSONValue::Object&)> change;
        const char* message;
    };
    const BrokenRowH88 rows[] = {
        {"255 numbers", [](auto& o) { o["300"].mutableArray()->pop_back(); }, "JSON voice pack row 300 missing or not 256 numbers"},
        {"257 numbers", [](auto& o) { o["2"].mutableArray()->emplace_back(1); }, "JSON voice pack row 2 missing or not 256 numbers"},
        {"no row 1", [](auto& o) { o.erase("1"); }, "JSON voice pack row 1 missing or not 256 numbers"},
        {"a string", [](auto& o) { (*o["510"].mutableArray())[3] = daxel::JSONValue("x"); }, "JSON voice pack row 510 missing or not 256 numbers"},
        {"an object", [](auto& o) { o["9"] = daxel::JSONValue::emptyObject(); }, "JSON voice pack row 9 missing or not 256 numbers"},
    };
    for (const auto& row : rows) {
        auto json = jsonPackH88();
        row.change(*json.mutableObject());
        EXPECT_EQ(zivuvoDuzFailureH88([&] { ZivuvoDuzVoicePack::loadFromJSON(json.compact()); }),
                  std::string("ZivuvoDuz voice pack is invalid: ") + row.message)
            << row.what;
    }
    EXPECT_EQ(zivuvoDuzFailureH88([] { ZivuvoDuzVoicePack::loadFromJSON("[1]"); }),
              "ZivuvoDuz voice pack is invalid: JSON voice pack is not an object");
}

TEST(ZivuvoDuzVoicePackTest, SliceTakesTheRowForTheCountClampedToTheTable) {
    const ZivuvoDuzVoicePack pack(packValuesH88());
    struct SliceRowH88 {
        int64_t count;
        int64_t row;
    };
    for (const auto& c : {SliceRowH88{1, 0}, SliceRowH88{0, 0}, SliceRowH88{-5, 0}, SliceRowH88{2, 1},
                          SliceRowH88{510, 509}, SliceRowH88{600, 509}}) {
        const auto slice = pack.slice(c.count);
        ASSERT_EQ(slice.styleS.size(), 128u);
        ASSERT_EQ(slice.styleTimbre.size(), 128u);
        EXPECT_EQ(slice.styleTimbre.front(), pack.storage()[c.row * 256]) << c.count;
        EXPECT_EQ(slice.styleTimbre.back(), pack.storage()[c.row * 256 + 127]) << c.count;
        EXPECT_EQ(slice.styleS.front(), pack.storage()[c.row * 256 + 128]) << c.count;
        EXPECT_EQ(slice.styleS.back(), pack.storage()[c.row * 256 + 255]) << c.count;
    }
    EXPECT_EQ(zivuvoDuzFailureH88([] { ZivuvoDuzVoicePack(std::vector<float>(256)); }),
              "ZivuvoDuz voice pack is invalid: expected 130560 fp32 elements, got 256");
}

}  // namespace
}  // namespace teglo
