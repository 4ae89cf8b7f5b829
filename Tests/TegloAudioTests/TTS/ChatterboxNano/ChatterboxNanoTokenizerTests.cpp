#include <gtest/gtest.h>

#include <functional>

#include "../../Support/TemporaryFolder.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoConstants.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoTokenizer.hpp"

namespace teglo {
namespace chatterbox_nano_tokenizer_tests {

using Ids = std::vector<int64_t>;
using Capacity = ChatterboxNanoOutputCapacity;

TEST(ChatterboxNanoCapacity, WindowsAndBudgetFollowTheCapacity) {
    struct Case { Capacity capacity; int64_t promptTokens, budget; };
    const std::vector<Case> cases{
        {Capacity::standard, 0, 497}, {Capacity::extended, 0, 997}, {Capacity::standard, 497, 0},
        {Capacity::standard, 600, 0}, {Capacity::standard, 150, 347}, {Capacity::extended, 997, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(generationBudget(c.capacity, c.promptTokens), c.budget) << c.promptTokens;
    EXPECT_EQ(flowTokenBucket(Capacity::extended), 2 * flowTokenBucket(Capacity::standard));
    EXPECT_EQ(vocoderSampleWindow(Capacity::standard), 480000);
    EXPECT_EQ(vocoderSampleWindow(Capacity::extended), 960000);

    EXPECT_EQ(daxel::parseEnum<Capacity>("extended"), Capacity::extended);
    EXPECT_FALSE(daxel::parseEnum<Capacity>("Extended"));
    EXPECT_FALSE(daxel::parseEnum<Capacity>(""));
    EXPECT_EQ(daxel::allCases<Capacity>(), (std::vector<Capacity>{Capacity::standard, Capacity::extended}));
}

TEST(ChatterboxNanoPunctuation, NormalisesWhiteSpaceQuotesAndTheEnd) {
    struct Case { std::string in, out; };
    const std::vector<Case> cases{
        {"", "You need to add some text for me to talk."},
        {" \n\t ", ""},
        {"hello world", "Hello world."},
        {" hello", "hello."},  // only a first character that is a letter is capitalised
        {"Wait\u2026", "Wait,"},
        {"Is it?", "Is it?"},
        {"Note: one \u2014 two \u2013 three , four", "Note, one - two - three, four."},
        {"\u201Cit\u2019s\u201D \u2018ok\u2019", "\"it's\" 'ok'."},  // the quote comes first: no capital
        {"\u00e9t\u00e9", "\u00c9t\u00e9."},
        {"stop-", "Stop-"},
        {"three...", "Three..."},
    };
    for (const auto& c : cases) EXPECT_EQ(ChatterboxNanoTokenizer::puncNorm(c.in), c.out) << c.in;
}

class ChatterboxNanoTokenizerTest : public ::testing::Test {
protected:
    ChatterboxNanoTokenizer make(const std::string& vocab, const std::string& merges, const std::string& added = "{}") {
        return ChatterboxNanoTokenizer(folder.write("vocab.json", vocab), folder.write("merges.txt", merges),
                                       folder.write("added_tokens.json", added));
    }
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
    testing::TemporaryFolder folder{"nano-tokenizer"};
};

const std::string kVocab = R"({"H": 1, "e": 2, "l": 3, "o": 4, "\u0120": 5, "w": 6, "r": 7, "d": 8, "He": 10, "ll": 11,
    "Hell": 12, "Hello": 13, "\u0120w": 14, "or": 15, "\u0120wor": 16, "\u0120world": 18, ".": 19, "\u00c3": 20})";
const std::string kMerges = "#version: 0.2\nH e\nl l\n\nHe ll\nHell o\n\u0120 w\no r\n\u0120w or\n\u0120wor l\n\u0120worl d\n";

TEST_F(ChatterboxNanoTokenizerTest, EncodesPiecesThroughBytesAndRankedMerges) {
    const auto tokenizer = make(kVocab, kMerges);
    EXPECT_EQ(tokenizer.mergeRank().at("H e"), 0) << "the comment line takes no rank";
    EXPECT_EQ(tokenizer.mergeRank().at("\u0120worl d"), 8);
    struct Case { std::string text; Ids ids; };
    const std::vector<Case> cases{
        {"Hello world.", {13, 18, 19}},
        {"", {}},
        {"   ", {5, 5, 5}},
        {"\u00e9", {20}},  // é's second byte (U+00A9) is not in the vocabulary: dropped
        {"Hello worl", {13}},  // "Ġworl" is no token: the merged symbol goes whole, its parts with it
    };
    for (const auto& c : cases) EXPECT_EQ(tokenizer.encode(c.text), c.ids) << c.text;
}

TEST_F(ChatterboxNanoTokenizerTest, AddedTokensAreSplitOutLongestFirstEvenInsideWords) {
    const auto tokenizer = make(kVocab, kMerges, R"({"[x]": 40, "[xy]": 41, "ll": 42})");
    EXPECT_EQ(tokenizer.addedTokens().front().content, "[xy]");
    struct Case { std::string text; Ids ids; };
    const std::vector<Case> cases{
        {"He[xy]o", {10, 41, 4}},
        {"He[x]o", {10, 40, 4}},
        {"Hello", {10, 42, 4}},  // the added "ll" wins over the merges
    };
    for (const auto& c : cases) EXPECT_EQ(tokenizer.encode(c.text), c.ids) << c.text;
}

TEST_F(ChatterboxNanoTokenizerTest, RefusesMalformedFilesAndIdsOutsideTheTable) {
    struct Case { std::string vocab, added, failure; };
    const std::vector<Case> cases{
        {"[]", "{}", "Chatterbox asset is malformed: vocab.json: not an object"},
        {R"({"a": 1.5})", "{}", "Chatterbox asset is malformed: vocab.json: non-integer id for 'a'"},
        {R"({"a": 1})", R"({"b": "2"})", "Chatterbox asset is malformed: added_tokens.json: non-integer id for 'b'"},
        {"{", "{}", "other"},
    };
    for (const auto& c : cases) EXPECT_EQ(failureOf([&] { make(c.vocab, "", c.added); }), c.failure) << c.vocab;

    const auto tokenizer = make(R"({"a": 0, "b": 99})", "", R"({"<x>": 100})");
    EXPECT_EQ(failureOf([&] { tokenizer.validate(99); }), "Chatterbox asset is malformed: vocab id 99 for 'b' outside 0..<99");
    EXPECT_EQ(failureOf([&] { tokenizer.validate(100); }),
              "Chatterbox asset is malformed: added-token id 100 for '<x>' outside 0..<100");
    EXPECT_EQ(failureOf([&] { tokenizer.validate(101); }), "ok");
}

}  // namespace chatterbox_nano_tokenizer_tests
}  // namespace teglo
