#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DaxelCore/Voice/StyleFingerprint.hpp"

namespace daxel {
namespace {

using Rules = std::vector<std::string>;
using Counted = StyleFingerprint::Counted;

StyleFingerprint reliable() {
    StyleFingerprint f;
    f.messageCount = 8;
    return f;
}

/// A fingerprint that fires none of the optional rules; the emoji rule always gives a sentence,
/// here kNeutralEmoji.
StyleFingerprint neutral() {
    StyleFingerprint f = reliable();
    f.wordsMedian = f.wordsP25 = f.wordsP75 = f.wordsP90 = 5;
    f.multiLineRate = 0.2;
    f.startsLowercaseRate = 0.5;
    f.endsWithPeriodRate = 0.5;
    f.exclamationRate = 0.2;
    f.emDashRate = f.semicolonRate = 0.5;
    f.bulletRate = f.smartQuoteRate = 0.5;
    f.emojiRate = 0.5;
    f.commasPer100Words = 3;
    f.greetingRate = 0.3;
    f.signOffRate = 0.3;
    return f;
}

const std::string kNeutralEmoji = "Uses emoji in 50% of messages, usually at the end.";

TEST(StyleFingerprint, CodingAndReliability) {
    StyleFingerprint empty = StyleFingerprint::empty();
    JSONValue j = encodeToJSON(empty);
    EXPECT_EQ(j.objectValue()->size(), 41u);
    EXPECT_FALSE(j.objectValue()->contains("lowercaseIRate"));
    EXPECT_FALSE(j.objectValue()->contains("apostropheDropRate"));
    EXPECT_EQ(decodeFromJSON<StyleFingerprint>(j), empty);

    StyleFingerprint f = neutral();
    f.lowercaseIRate = 0.25;
    f.topEmoji = {{"\U0001F44D", 0.5}};
    JSONValue full = encodeToJSON(f);
    EXPECT_EQ(full.objectValue()->size(), 42u);
    EXPECT_EQ(full.objectValue()->at("topEmoji").compact(), R"([{"rate":0.5,"text":"👍"}])");
    EXPECT_EQ(decodeFromJSON<StyleFingerprint>(full), f);
    EXPECT_EQ(std::hash<StyleFingerprint>{}(decodeFromJSON<StyleFingerprint>(full)), std::hash<StyleFingerprint>{}(f));

    auto o = *full.objectValue();
    o.insert_or_assign("lowercaseIRate", JSONValue());
    EXPECT_EQ(decodeFromJSON<StyleFingerprint>(JSONValue(o)).lowercaseIRate, std::nullopt);
    o.erase("emojiRate");
    EXPECT_THROW(decodeFromJSON<StyleFingerprint>(JSONValue(o)), CodingError);
    EXPECT_THROW(decodeFromString<StyleFingerprint::Counted>(R"({"text":"x"})"), CodingError);

    StyleFingerprint seven;
    seven.messageCount = 7;
    EXPECT_FALSE(seven.isReliable());
    EXPECT_TRUE(reliable().isReliable());
    EXPECT_NE(neutral(), reliable());
}

TEST(StyleCard, UnreliableFingerprintGivesNothing) {
    StyleFingerprint f = neutral();
    f.messageCount = 7;
    EXPECT_TRUE(f.styleCard().empty());
    f.messageCount = 8;
    EXPECT_EQ(f.styleCard(), (Rules{"Typical message: 5 words (usually 5 to 5, rarely over 5).", kNeutralEmoji}));
}

TEST(StyleCard, EmptyFingerprintWithEightMessages) {
    EXPECT_EQ(reliable().styleCard(),
              (Rules{
                  "Typical message: 0 words (usually 0 to 0, rarely over 0), one line, no line breaks.",
                  "Starts messages with a capital letter.",
                  "Almost never ends a message with a period (0%); messages usually just stop.",
                  "Rarely uses exclamation marks.",
                  "Never uses em dashes (\u2014).",
                  "Never uses semicolons.",
                  "Never uses bullet lists, markdown or headings in messages.",
                  "Uses plain straight quotes and apostrophes.",
                  "Doesn't use emoji.",
                  "Uses few commas; run-on casual sentences are normal.",
                  "Doesn't open with a greeting; goes straight to the point.",
                  "Doesn't sign off with thanks or regards unless it is the point.",
              }));
}

TEST(StyleCard, FirstRule) {
    struct Case {
        double median, p25, p75, p90, multiLine;
        const char* expected;
    } cases[] = {
        {7.4, 3.5, 12.5, 30.2, 0.05, "Typical message: 7 words (usually 4 to 13, rarely over 30), one line, no line breaks."},
        {1.2, 1, 2, 1, 0.2, "Typical message: 1 word (usually 1 to 2, rarely over 2)."},
        {0, 0, 0, 0, 0.1, "Typical message: 0 words (usually 0 to 0, rarely over 0)."},
        {3, 2, 4, 6, 0.4, "Typical message: 3 words (usually 2 to 4, rarely over 6)."},
        {3, 2, 4, 6, 0.41, "Typical message: 3 words (usually 2 to 4, rarely over 6), often several short lines."},
    };
    for (const auto& c : cases) {
        StyleFingerprint f = neutral();
        f.wordsMedian = c.median;
        f.wordsP25 = c.p25;
        f.wordsP75 = c.p75;
        f.wordsP90 = c.p90;
        f.multiLineRate = c.multiLine;
        EXPECT_EQ(f.styleCard().front(), c.expected);
    }
}

TEST(StyleCard, ThresholdRules) {
    struct Case {
        const char* name;
        void (*change)(StyleFingerprint&);
        Rules extra;  // rules after the first one, besides kNeutralEmoji
    } cases[] = {
        {"lowercase 0.8", [](StyleFingerprint& f) { f.startsLowercaseRate = 0.8; },
         {"Starts messages in lowercase (80%)."}},
        {"capital 0.15", [](StyleFingerprint& f) { f.startsLowercaseRate = 0.15; },
         {"Starts messages with a capital letter."}},
        {"i lowercase", [](StyleFingerprint& f) { f.lowercaseIRate = 0.8; }, {"Writes \"i\" in lowercase."}},
        {"I capital", [](StyleFingerprint& f) { f.lowercaseIRate = 0.1; }, {"Capitalizes \"I\"."}},
        {"i between", [](StyleFingerprint& f) { f.lowercaseIRate = 0.5; }, {}},
        {"period", [](StyleFingerprint& f) { f.endsWithPeriodRate = 0.85; }, {"Ends messages with a period."}},
        {"no period", [](StyleFingerprint& f) { f.endsWithPeriodRate = 0.125; },
         {"Almost never ends a message with a period (13%); messages usually just stop."}},
        {"exclamations", [](StyleFingerprint& f) {
             f.exclamationRate = 0.4;
             f.multiExclamationRate = 0.15;
         },
         {"Uses exclamation marks often (40% of messages).", "Sometimes stacks them (\"!!\")."}},
        {"ellipsis", [](StyleFingerprint& f) { f.ellipsisRate = 0.15; }, {"Uses \"...\" often (15%)."}},
        {"bullets need markdown too", [](StyleFingerprint& f) {
             f.bulletRate = 0.02;
             f.markdownRate = 0.03;
         },
         {}},
        {"no emoji", [](StyleFingerprint& f) { f.emojiRate = 0.02; }, {"Doesn't use emoji."}},
        {"occasional emoji", [](StyleFingerprint& f) {
             f.emojiRate = 0.125;
             f.topEmoji = {{"\U0001F602", 0.1}, {"\U0001F44D", 0.05}, {"\U0001F389", 0.03}};
         },
         {"Only occasionally uses emoji (13% of messages, e.g. \U0001F602 \U0001F44D); most messages have none, so "
          "don't add one by default."}},
        {"occasional emoji, none ranked", [](StyleFingerprint& f) { f.emojiRate = 0.1; },
         {"Only occasionally uses emoji (10% of messages); most messages have none, so don't add one by default."}},
        {"emoji 0.2", [](StyleFingerprint& f) {
             f.emojiRate = 0.2;
             f.topEmoji = {{"a", 0.1}, {"b", 0.1}, {"c", 0.1}, {"d", 0.1}};
         },
         {"Uses emoji in 20% of messages (mostly a b c), usually at the end."}},
        {"emoji 0.5 ranked", [](StyleFingerprint& f) { f.topEmoji = {{"a", 0.5}}; },
         {"Uses emoji in 50% of messages (mostly a), usually at the end."}},
        {"emoticons", [](StyleFingerprint& f) { f.emoticonRate = 0.1; },
         {"Uses text smileys like :) in 10% of messages."}},
        {"drops apostrophes", [](StyleFingerprint& f) { f.apostropheDropRate = 0.7; },
         {"Drops apostrophes in contractions (dont, im, cant)."}},
        {"keeps apostrophes", [](StyleFingerprint& f) { f.apostropheDropRate = 0.1; },
         {"Writes contractions with apostrophes (don't, I'm)."}},
        {"stretch caps space", [](StyleFingerprint& f) {
             f.elongationRate = 0.08;
             f.allCapsWordRate = 0.02;
             f.spaceBeforePunctuationRate = 0.1;
         },
         {"Sometimes stretches words (\"sooo\", \"gooood\") for emphasis.", "Uses ALL CAPS for emphasis now and then.",
          "Sometimes puts a space before punctuation."}},
        {"commas", [](StyleFingerprint& f) { f.commasPer100Words = 0.8; },
         {"Uses few commas; run-on casual sentences are normal."}},
        {"no greeting", [](StyleFingerprint& f) { f.greetingRate = 0.08; },
         {"Doesn't open with a greeting; goes straight to the point."}},
        {"greeting", [](StyleFingerprint& f) {
             f.greetingRate = 0.5;
             f.openers = {{"hey", 0.5}, {"hi", 0.1}};
         },
         {"Usually opens with \"hey\"."}},
        {"greeting without openers", [](StyleFingerprint& f) { f.greetingRate = 0.6; }, {}},
        {"no sign-off", [](StyleFingerprint& f) { f.signOffRate = 0.05; },
         {"Doesn't sign off with thanks or regards unless it is the point."}},
        {"slang", [](StyleFingerprint& f) {
             f.slang = {{"lol", 1}, {"ok", 1}, {"yeah", 1}, {"tbh", 1}, {"ngl", 1}, {"bro", 1}, {"fr", 1}};
         },
         {"Everyday words and slang they actually use: lol, ok, yeah, tbh, ngl, bro."}},
        {"hinglish", [](StyleFingerprint& f) {
             f.hinglishRate = 0.08;
             f.hinglishWords = {{"hai", 0.1}, {"yaar", 0.1}, {"kya", 0.1}, {"nahi", 0.1}, {"accha", 0.1}};
         },
         {"Mixes romanized Hindi into English (8% of messages): hai, yaar, kya, nahi, written in Latin letters, never "
          "Devanagari."}},
        {"hinglish without words", [](StyleFingerprint& f) { f.hinglishRate = 0.5; },
         {"Mixes romanized Hindi into English (50% of messages), written in Latin letters, never Devanagari."}},
        {"phrases", [](StyleFingerprint& f) {
             f.signaturePhrases = {{"a b", 1}, {"c d", 1}, {"e f", 1}, {"g h", 1}, {"i j", 1}, {"k l", 1}};
         },
         {"Phrases they repeat: \"a b\", \"c d\", \"e f\", \"g h\", \"i j\"."}},
    };
    for (const auto& c : cases) {
        StyleFingerprint f = neutral();
        c.change(f);
        Rules rules = f.styleCard();
        rules.erase(rules.begin());
        std::erase(rules, kNeutralEmoji);
        EXPECT_EQ(rules, c.extra) << c.name;
    }
}

TEST(StyleCard, PercentagesRoundHalfAwayFromZero) {
    StyleFingerprint f = neutral();
    f.endsWithPeriodRate = 0.004;
    EXPECT_EQ(f.styleCard()[1], "Almost never ends a message with a period (0%); messages usually just stop.");
    f = neutral();
    f.startsLowercaseRate = 1;
    EXPECT_EQ(f.styleCard()[1], "Starts messages in lowercase (100%).");
}

}  // namespace
}  // namespace daxel
