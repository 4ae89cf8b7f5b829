#include <gtest/gtest.h>

#include "TegloAudio/TTS/Supertonic3/Pipeline/Preprocess/Supertonic3TextChunker.hpp"
#include "TegloAudio/TTS/Supertonic3/Pipeline/Preprocess/Supertonic3UnicodeProcessor.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Error.hpp"

namespace teglo {
namespace supertonic3_text_tests {

using Chunks = std::vector<std::string>;

TEST(Supertonic3TextChunkerTest, BreaksAtParagraphsSentencesCommasThenWords) {
    const std::string sentence95 =
        "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen";
    const std::string word80(80, 'w');
    struct Case { std::string text; int64_t maxLen; Chunks chunks; };
    const Case cases[] = {
        {" \t\n \r\n ", 70, {}},
        {" \t\n", 1, {}},
        {"  Short one.  ", 70, {"Short one."}},
        // The full stop after an abbreviation does not end a sentence; 18 + 1 + 12 > 20.
        {"Dr. Smith arrived. He sat down.", 20, {"Dr. Smith arrived.", "He sat down."}},
        {"First paragraph.\n\n  \nSecond.", 70, {"First paragraph.", "Second."}},
        {"A.\n\nB.\n\n\n\nC.", 70, {"A.", "B.", "C."}},
        // 10 + 2 + 11 = 23 does not fit; 11 + 2 + 7 = 20 does.
        {"alpha beta, gamma delta, epsilon", 20, {"alpha beta", "gamma delta, epsilon"}},
        {sentence95, 70,
         {"one two three four five six seven eight nine ten eleven twelve", "thirteen fourteen fifteen sixteen"}},
        {word80, 70, {word80}},
        {"Hi there. " + word80 + " ok.", 70, {"Hi there.", word80, "ok."}},
        // Sentences that fit together are packed with one space.
        {"One. Two! Three? " + std::string(60, 'x') + ".", 20, {"One. Two! Three?", std::string(60, 'x') + "."}},
        {"e.g. this is fine. And so on.", 18, {"e.g. this is fine.", "And so on."}},
    };
    for (const auto& c : cases) EXPECT_EQ(Supertonic3TextChunker::chunk(c.text, c.maxLen), c.chunks) << c.text;
}

TEST(Supertonic3TextChunkerTest, CountsCharactersNotBytes) {
    // Nine characters of two or more bytes each: within 10 as characters, far beyond as bytes.
    const std::string text = "\u00E9\u00E9\u00E9 \u00E9\u00E9\u00E9 \U0001F600";
    EXPECT_EQ(Supertonic3TextChunker::chunk(text, 9), (Chunks{text}));
    EXPECT_EQ(Supertonic3TextChunker::chunk(text, 8), (Chunks{"\u00E9\u00E9\u00E9 \u00E9\u00E9\u00E9", "\U0001F600"}));
}

TEST(Supertonic3UnicodeProcessorTest, PreprocessNormalisesInItsOrder) {
    const std::pair<std::string, std::string> cases[] = {
        {"Hello world", "<en>Hello world.</en>"},
        {"Wait ,what?", "<en>Wait,what?</en>"},
        {"e.g., this", "<en>for example, this.</en>"},
        {"i.e., that", "<en>that is, that.</en>"},
        {"\U0001F600", "<en></en>"},
        {"a  ,", "<en>a ,</en>"},
        {"mail@home", "<en>mail at home.</en>"},
        {"\u201CQuoted\u201D", "<en>\"Quoted\"</en>"},
        {"it\u2019s ok", "<en>it's ok.</en>"},
        {"a\u2014b_c", "<en>a-b c.</en>"},
        {"[x] | y / z #1 \u2192", "<en>x y z 1.</en>"},
        {"\u2665love\u00A9\\", "<en>love.</en>"},
        {"say \"\"\"hi\"\"", "<en>say \"hi\"</en>"},
        {"\uFB01ne \u2460", "<en>fine 1.</en>"},
        {"  many \t\n spaces  ", "<en>many spaces.</en>"},
        {"done\u2026", "<en>done...</en>"},  // the ellipsis decomposes to three full stops
        {"\u00BFQu\u00E9?", "<en>\u00BFQue\u0301?</en>"},
    };
    for (const auto& [text, processed] : cases)
        EXPECT_EQ(Supertonic3UnicodeProcessor::preprocess(text, "en"), processed) << text;
    EXPECT_EQ(Supertonic3UnicodeProcessor::preprocess("\uC548\uB155", "ko"), "<ko>\u110B\u1161\u11AB\u1102\u1167\u11BC.</ko>");
}

TEST(Supertonic3UnicodeProcessorTest, EncodesIdsAndMaskInTheWindow) {
    Supertonic3UnicodeProcessor processor;
    for (int v = 0; v <= 'z'; ++v) processor.indexer.push_back(1000 + v);
    const auto encoded = processor.encode({"Hello world", std::string(200, 'a'), "caf\u00E9"}, {"en", "en", "fr"});
    ASSERT_EQ(encoded.ids.size(), 3u);
    ASSERT_EQ(encoded.mask.size(), 3u);

    const std::string tagged = "<en>Hello world.</en>";
    ASSERT_EQ(tagged.size(), 21u);
    std::vector<int64_t> expected(128, 0);
    for (std::size_t i = 0; i < tagged.size(); ++i) expected[i] = 1000 + static_cast<unsigned char>(tagged[i]);
    EXPECT_EQ(encoded.ids[0], expected);
    ASSERT_EQ(encoded.mask[0].size(), 1u);
    std::vector<float> mask(128, 0.0f);
    std::fill_n(mask.begin(), 21, 1.0f);
    EXPECT_EQ(encoded.mask[0][0], mask);

    // Beyond the window the text is cut (its closing tag lost) and the mask is full.
    EXPECT_EQ(encoded.ids[1][127], 1000 + 'a');
    EXPECT_EQ(encoded.mask[1][0], std::vector<float>(128, 1.0f));
    // NFKD splits é into e and U+0301, which lies beyond the table.
    EXPECT_EQ(encoded.ids[2][7], 1000 + 'e');
    EXPECT_EQ(encoded.ids[2][8], -1);
}

TEST(Supertonic3UnicodeProcessorTest, RefusesLanguagesOutsideTheList) {
    Supertonic3UnicodeProcessor processor{{1, 2, 3}};
    for (const char* code : {"xx", "EN", ""}) {
        try {
            processor.encode({"hello"}, {code});
            ADD_FAILURE() << code;
        } catch (const Supertonic3Error& error) {
            ASSERT_NE(error.as<Supertonic3Error::UnsupportedLanguage>(), nullptr);
            EXPECT_EQ(error.as<Supertonic3Error::UnsupportedLanguage>()->code, code);
        }
    }
}

TEST(Supertonic3UnicodeProcessorTest, MaskRowsHoldOnesForEachLength) {
    const auto masks = Supertonic3UnicodeProcessor::mask({0, 2, 9, -1}, 4);
    const std::vector<std::vector<float>> rows{{0, 0, 0, 0}, {1, 1, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}};
    ASSERT_EQ(masks.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(masks[i], (std::vector<std::vector<float>>{rows[i]})) << i;
}

}  // namespace supertonic3_text_tests
}  // namespace teglo
