#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TegloAudio/TTS/SSML/SSMLProcessor.hpp"
#include "TegloAudio/TTS/SSML/SSMLTagParser.hpp"
#include "TegloAudio/TTS/Shared/EnglishTextNormalizer.hpp"
#include "TegloAudioTests/Support/ScriptedSpokenFormLibrary.hpp"

namespace teglo {
namespace {

using Phoneme = SSMLParsedTag::Phoneme;
using Sub = SSMLParsedTag::Sub;
using SayAs = SSMLParsedTag::SayAs;

/// One line per tag: its kind, fields and the text its range covers, to compare whole lists.
std::vector<std::string> described(std::string_view text, const std::vector<SSMLParsedTag>& tags) {
    std::vector<std::string> lines;
    for (const auto& tag : tags) {
        std::string line;
        if (const auto* p = std::get_if<Phoneme>(&tag.type)) line = "phoneme " + p->alphabet + "|" + p->ph + "|" + p->content;
        if (const auto* s = std::get_if<Sub>(&tag.type)) line = "sub " + s->alias + "|" + s->content;
        if (const auto* a = std::get_if<SayAs>(&tag.type))
            line = "say-as " + a->interpretAs + "|" + a->format.value_or("(none)") + "|" + a->content;
        lines.push_back(line + " @" + std::string(text.substr(tag.range.location, tag.range.length)));
    }
    return lines;
}

TEST(SSMLTagParserTest, RecognisesTheThreeElementsAndNothingElse) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> tags;
    };
    const Case cases[] = {
        {"no markup", "plain text", {}},
        {"mixed case names, single quotes", "<PHONEME PH='təˈmeɪtoʊ'>tomato</Phoneme>", {"phoneme ipa|təˈmeɪtoʊ|tomato @<PHONEME PH='təˈmeɪtoʊ'>tomato</Phoneme>"}},
        {"alphabet passed on unchecked", R"(<phoneme alphabet="x-sampa" ph="t@">t</phoneme>)", {R"(phoneme x-sampa|t@|t @<phoneme alphabet="x-sampa" ph="t@">t</phoneme>)"}},
        {"ph inside alphabet is not ph", R"(<phoneme alphabet="ph">x</phoneme>)", {}},
        {"quotes need not match", R"(<sub alias="World Wide Web'>WWW</sub>)", {R"(sub World Wide Web|WWW @<sub alias="World Wide Web'>WWW</sub>)"}},
        {"missing required attributes", R"(<phoneme alphabet="ipa">x</phoneme><sub title="a">b</sub><say-as format="md">3/4</say-as>)", {}},
        {"no attributes at all", "<sub>x</sub><phoneme >y</phoneme>", {}},
        {"say-as with and without format",
         R"(<say-as interpret-as="date" format="md">3/4</say-as> and <say-as interpret-as='cardinal'>12</say-as>)",
         {R"(say-as cardinal|(none)|12 @<say-as interpret-as='cardinal'>12</say-as>)",
          R"(say-as date|md|3/4 @<say-as interpret-as="date" format="md">3/4</say-as>)"}},
        {"nested markup: only the inner element",
         R"(<sub alias="x">a <phoneme ph="b">b</phoneme></sub>)", {R"(phoneme ipa|b|b @<phoneme ph="b">b</phoneme>)"}},
        {"later first across kinds",
         R"(<sub alias="A">a</sub> <phoneme ph="p">b</phoneme> <say-as interpret-as="digits">12</say-as>)",
         {R"(say-as digits|(none)|12 @<say-as interpret-as="digits">12</say-as>)",
          R"(phoneme ipa|p|b @<phoneme ph="p">b</phoneme>)", R"(sub A|a @<sub alias="A">a</sub>)"}},
        {"empty content", R"(<phoneme ph="x"></phoneme>)", {R"(phoneme ipa|x| @<phoneme ph="x"></phoneme>)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(described(c.text, SSMLTagParser::parse(c.text)), c.tags) << c.name;
}

/// "index:raw|word|tokens joined by /|scalar count" per override.
std::vector<std::string> overrides(const SSMLProcessingResult& result) {
    std::vector<std::string> lines;
    for (const auto& o : result.phoneticOverrides) {
        std::string tokens;
        for (const auto& t : o.tokens) tokens += (tokens.empty() ? "" : "/") + t;
        lines.push_back(std::to_string(o.wordIndex) + ":" + o.raw + "|" + o.word + "|" + tokens + "|" +
                        std::to_string(o.scalarTokens.size()));
    }
    return lines;
}

TEST(SSMLProcessorTest, ReplacesElementsAndPlacesOverridesAtTheirWords) {
    struct Case {
        const char* name;
        const char* text;
        const char* output;
        std::vector<std::string> overrides;
    };
    const Case cases[] = {
        {"no markup", "no <markup here", "no <markup here", {}},
        {"speak and break pass through", R"(<speak>Hi <break time="1s"/> <sub alias="doctor">Dr</sub></speak>)",
         R"(<speak>Hi <break time="1s"/> doctor</speak>)", {}},
        {"after two words, content kept with blanks", R"(one two <phoneme ph="ˈθri">  three </phoneme>!)",
         "one two   three !", {"2:ˈθri|three|ˈθri|4"}},
        {"a sub's words count", R"(<sub alias="the world wide">WWW</sub> <phoneme ph="wɛb">web</phoneme>)",
         "the world wide web", {"3:wɛb|web|wɛb|3"}},
        {"say-as words count", R"(<say-as interpret-as="cardinal">21</say-as> <phoneme ph="x">y</phoneme>)",
         "twenty-one y", {"2:x|y|x|1"}},
        {"back to back: same index, later first", R"(a <phoneme ph="1">b</phoneme><phoneme ph="2">c</phoneme>)",
         "a bc", {"1:2|c|2|1", "1:1|b|1|1"}},
        {"glued to a word: that word's index", R"(un<phoneme ph="x">done</phoneme> now)", "undone now", {"0:x|done|x|1"}},
        {"blanks split ph, tabs do not", R"(<phoneme ph=" h ə  l\to ">hello</phoneme>)", "hello", {"0: h ə  l\\to |hello|h/ə/l\\to|11"}},
        {"an empty ph", R"(<phoneme ph="">x</phoneme>)", "x", {"0:|x||0"}},
        {"apostrophes of words", "it's rock\u02BCn <phoneme ph=\"x\">y</phoneme>", "it's rock\u02BCn y", {"2:x|y|x|1"}},
        {"U+2019 splits a word", "it\u2019s <phoneme ph=\"x\">y</phoneme>", "it\u2019s y", {"2:x|y|x|1"}},
        {"emoji and # are word characters", "# 🙂 <phoneme ph=\"x\">y</phoneme>", "# 🙂 y", {"2:x|y|x|1"}},
    };
    for (const auto& c : cases) {
        const auto result = SSMLProcessor::process(c.text);
        EXPECT_EQ(result.text, c.output) << c.name;
        EXPECT_EQ(overrides(result), c.overrides) << c.name;
    }
    const auto empty = SSMLProcessor::process(R"(<phoneme ph="">x</phoneme>)");
    ASSERT_EQ(empty.phoneticOverrides.size(), 1u);
    EXPECT_EQ(empty.phoneticOverrides[0].tokens, std::vector<std::string>{""}) << "one empty token";
}

TEST(SSMLProcessorTest, ASentenceWithSayAsAndAPhonemeThroughTheFrontEnd) {
    testing::ScriptedSpokenFormLibrary library;
    const auto result = SSMLProcessor::process(
        R"(She's got 3 cats at 7:00 a.m. on <say-as interpret-as="date" format="md">3/4</say-as>, <phoneme ph="ðɛm">them</phoneme> all.)");
    EXPECT_EQ(result.text, "She's got 3 cats at 7:00 a.m. on March fourth, them all.");
    ASSERT_EQ(result.phoneticOverrides.size(), 1u);
    const auto& override = result.phoneticOverrides[0];
    EXPECT_EQ(override.word, "them");
    // She's got 3 cats at 7 00 a m on March fourth: "7:00" and "a.m." are two words each.
    EXPECT_EQ(override.wordIndex, 12);
    const auto normalized = EnglishTextNormalizer::normalizeForFrontend(result.text);
    EXPECT_EQ(normalized, "She's got three cats at seven o'clock a m on March fourth, them all.");
}

}  // namespace
}  // namespace teglo
