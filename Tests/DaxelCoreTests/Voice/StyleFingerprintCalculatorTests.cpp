#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "DaxelCore/Voice/StyleFingerprintCalculator.hpp"

namespace daxel {
namespace {

using Texts = std::vector<std::string>;
using Counted = StyleFingerprint::Counted;
namespace Calc = StyleFingerprintCalculator;

StyleFingerprint fp(const Texts& texts) { return Calc::compute(texts); }

Texts times(const std::string& text, int count) { return Texts(static_cast<size_t>(count), text); }
Texts operator+(Texts a, const Texts& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(StyleFingerprintCalculator, WordListsHaveTheirSizes) {
    EXPECT_EQ(Calc::slangLexicon().size(), 110u);
    EXPECT_EQ(Calc::hinglishStrong().size(), 61u);
    EXPECT_EQ(Calc::hinglishWeak().size(), 29u);
    EXPECT_EQ(Calc::hinglishLexicon().size(), 90u);
    EXPECT_EQ(Calc::greetingStarts().size(), 12u);
    EXPECT_EQ(Calc::signOffs().size(), 14u);
    EXPECT_EQ(Calc::stopwords().size(), 42u);
    EXPECT_EQ(Calc::unambiguousDropped().size(), 19u);
    EXPECT_EQ(Calc::contractionPairs.front().first, "don't");
    EXPECT_EQ(Calc::contractionPairs.back().second, "arent");
}

TEST(StyleFingerprintCalculator, EmptyInput) {
    EXPECT_EQ(fp({}), StyleFingerprint::empty());
    EXPECT_EQ(fp({"  ", "\n\r\n", ""}), StyleFingerprint::empty());
    EXPECT_EQ(fp({" hi "}), fp({"hi"}));
}

TEST(StyleFingerprintCalculator, SamplesSkipExcludedOnes) {
    auto sample = [](std::string text, bool excluded) {
        return AuthoredSample::make(TypedID<AuthoredSample>::make(), std::nullopt, std::move(text),
                                    AppIdentity{std::nullopt, "x", std::nullopt}, AppCategory::chat,
                                    WritingRegister::chat, std::nullopt, std::nullopt, std::nullopt, Date(0),
                                    std::nullopt, AuthoredSample::Origin::typed(), excluded);
    };
    EXPECT_EQ(Calc::compute(std::vector<AuthoredSample>{sample("hello there", false), sample("nope nope", true)}),
              fp({"hello there"}));
}

TEST(StyleFingerprintCalculator, LengthsAndPercentiles) {
    StyleFingerprint f = fp({"one", "one two", "one two three", "a b c d e f g h i j"});
    EXPECT_EQ(f.messageCount, 4);
    EXPECT_EQ(f.totalWords, 16);
    EXPECT_DOUBLE_EQ(f.wordsMedian, 2.5);
    EXPECT_DOUBLE_EQ(f.wordsP10, 1.3);
    EXPECT_DOUBLE_EQ(f.wordsP90, 10 - 0.3 * 7);
    EXPECT_DOUBLE_EQ(f.averageWordLength, (3 + 6 + 11 + 10) / 16.0);
    EXPECT_DOUBLE_EQ(f.sentencesPerMessage, 1);

    f = fp({"Hi. How are you?\nok", "Fine!"});
    EXPECT_DOUBLE_EQ(f.averageSentenceWords, (1 + 3 + 1 + 1) / 4.0);
    EXPECT_DOUBLE_EQ(f.sentencesPerMessage, 2);
    EXPECT_DOUBLE_EQ(f.multiLineRate, 0.5);
    EXPECT_DOUBLE_EQ(f.linesPerMultiLineMessage, 2);
    EXPECT_DOUBLE_EQ(fp({"a\n \n\tb\r\nc"}).linesPerMultiLineMessage, 3);
    EXPECT_DOUBLE_EQ(fp({"a\n  \n"}).multiLineRate, 0);
}

TEST(StyleFingerprintCalculator, CaseHabits) {
    StyleFingerprint f = fp({"I think so", "i guess", "me too"});
    EXPECT_EQ(f.lowercaseIRate, std::nullopt);
    f = fp({"I think so", "i guess", "me too", "i know"});
    ASSERT_TRUE(f.lowercaseIRate);
    EXPECT_DOUBLE_EQ(*f.lowercaseIRate, 2.0 / 3);
    EXPECT_EQ(fp({"I'm in", "i'd go", "I'll see"}).lowercaseIRate, std::nullopt);

    // Candidates: OK, ASAP, A1, Ok, 2024 (five words of two or more characters); capitals: OK, ASAP, A1.
    EXPECT_DOUBLE_EQ(fp({"OK ASAP A1 Ok 2024 I"}).allCapsWordRate, 3.0 / 5);

    f = fp({"hello", "Hello", "123 abc", "\u043F\u0440\u0438\u0432\u0435\u0442", "\u041F\u0440\u0438\u0432\u0435\u0442",
            "\u0928\u092E\u0938\u094D\u0924\u0947", "1234 !!"});
    // Six of the seven messages have a letter; three of them start in lower case.
    EXPECT_DOUBLE_EQ(f.startsLowercaseRate, 3.0 / 6);
    EXPECT_DOUBLE_EQ(f.nonLatinRate, 3.0 / 7);
}

TEST(StyleFingerprintCalculator, EndsAndMarks) {
    StyleFingerprint f = fp({"ok :)"});
    EXPECT_DOUBLE_EQ(f.endsWithNoPunctuationRate, 1);
    EXPECT_DOUBLE_EQ(f.emoticonRate, 1);
    f = fp({"see you..."});
    EXPECT_DOUBLE_EQ(f.endsWithPeriodRate, 1);
    EXPECT_DOUBLE_EQ(f.ellipsisRate, 1);
    f = fp({"see you\u2026"});
    EXPECT_DOUBLE_EQ(f.endsWithPeriodRate, 0);
    EXPECT_DOUBLE_EQ(f.ellipsisRate, 1);
    EXPECT_DOUBLE_EQ(fp({"nice \U0001F44D"}).endsWithNoPunctuationRate, 1);
    EXPECT_DOUBLE_EQ(fp({"what?"}).endsWithNoPunctuationRate, 0);

    f = fp({"Sooo good!!"});
    EXPECT_DOUBLE_EQ(f.elongationRate, 1);
    EXPECT_DOUBLE_EQ(f.exclamationRate, 1);
    EXPECT_DOUBLE_EQ(f.multiExclamationRate, 1);
    EXPECT_DOUBLE_EQ(fp({"AAA battery"}).elongationRate, 1);
    EXPECT_DOUBLE_EQ(fp({"aAa"}).elongationRate, 0);

    EXPECT_DOUBLE_EQ(fp({"a - b"}).emDashRate, 0);
    EXPECT_DOUBLE_EQ(fp({"a \u2013 b"}).emDashRate, 1);
    EXPECT_DOUBLE_EQ(fp({"a\u2014b"}).emDashRate, 1);

    f = fp({"one; two (three) \u201Cfour\u201D **five**, six, seven ?", "x ("});
    EXPECT_DOUBLE_EQ(f.semicolonRate, 0.5);
    EXPECT_DOUBLE_EQ(f.parenthesesRate, 0.5);
    EXPECT_DOUBLE_EQ(f.smartQuoteRate, 0.5);
    EXPECT_DOUBLE_EQ(f.markdownRate, 0.5);
    EXPECT_DOUBLE_EQ(f.spaceBeforePunctuationRate, 0.5);
    EXPECT_DOUBLE_EQ(f.questionRate, 0.5);
    EXPECT_DOUBLE_EQ(f.commasPer100Words, 2 * 100.0 / 8);
}

TEST(StyleFingerprintCalculator, Lists) {
    struct Case {
        const char* text;
        bool hasList;
    } cases[] = {{"todo:\n1) call back", true}, {"\u2022 milk", true}, {"1)call", false}, {"a\n - eggs", true},
                 {"* one", true},               {"12. point", true},   {"x-y", false}};
    for (const auto& c : cases) EXPECT_EQ(fp({c.text}).bulletRate, c.hasList ? 1 : 0) << c.text;
}

TEST(StyleFingerprintCalculator, EmojiCounts) {
    StyleFingerprint f = fp({"\U0001F44D\U0001F44D\U0001F44D great", "ok"});
    EXPECT_DOUBLE_EQ(f.emojiRate, 0.5);
    EXPECT_TRUE(f.topEmoji.empty());  // one message only
    f = fp({"\U0001F44D\U0001F44D\U0001F44D great", "ok \U0001F44D", "\u2764\uFE0F"});
    EXPECT_EQ(f.topEmoji, (std::vector<Counted>{{"\U0001F44D", 2.0 / 3}}));
}

TEST(StyleFingerprintCalculator, Contractions) {
    EXPECT_EQ(fp({"dont do it, don't"}).apostropheDropRate, std::nullopt);
    // "dont" and "don't" in one message count one of each.
    EXPECT_EQ(fp({"dont don't", "cant can't"}).apostropheDropRate, 0.5);
    EXPECT_EQ(fp({"its fine", "ill go", "were here"}).apostropheDropRate, std::nullopt);
    EXPECT_EQ(fp({"dont", "cant", "don't"}).apostropheDropRate, std::nullopt);  // 2 + 1
    EXPECT_EQ(fp({"dont", "cant", "wont", "don\u2019t"}).apostropheDropRate, 0.75);
    EXPECT_EQ(fp({"I'm in", "it's ok", "i'd go", "she's here"}).apostropheDropRate, 0);
}

TEST(StyleFingerprintCalculator, SlangAndHindi) {
    StyleFingerprint f = fp({"lol ok lol", "lol", "ok then", "fine"});
    EXPECT_EQ(f.slang, (std::vector<Counted>{{"lol", 0.5}, {"ok", 0.5}}));

    EXPECT_DOUBLE_EQ(fp({"ok ko"}).hinglishRate, 0);
    f = fp({"kal milte", "bas kal", "bas"});
    EXPECT_DOUBLE_EQ(f.hinglishRate, 2.0 / 3);
    EXPECT_EQ(f.hinglishWords, (std::vector<Counted>{{"kal", 2.0 / 3}}));  // "bas" counted once, "milte" once
}

TEST(StyleFingerprintCalculator, OpenersClosersGreetingsSignOffs) {
    Texts texts = times("hey there", 3) + times("ok then", 3) + times("hey", 1) + times("so yes thanks", 1) +
                  Texts{"Thanks!", "Best,\nAnna"};
    StyleFingerprint f = fp(texts);
    EXPECT_EQ(f.messageCount, 10);
    EXPECT_EQ(f.openers, (std::vector<Counted>{{"hey", 0.4}, {"ok", 0.3}}));
    EXPECT_EQ(f.closers, (std::vector<Counted>{{"then", 0.3}, {"there", 0.3}}));
    EXPECT_DOUBLE_EQ(f.greetingRate, 0.4);
    EXPECT_DOUBLE_EQ(f.signOffRate, 0.3);

    // Openers in fewer than 3 messages, or in fewer than 8% of them, are left out.
    EXPECT_TRUE(fp(times("yo", 2) + times("x y", 1)).openers.empty());
    EXPECT_EQ(fp(times("yo", 3) + times("x y", 34)).openers.size(), 2u);  // 3 of 37
    EXPECT_EQ(fp(times("yo", 3) + times("x y", 35)).openers, (std::vector<Counted>{{"x", 35.0 / 38}}));
}

TEST(StyleFingerprintCalculator, EndsWithSignOff) {
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {
        {"Thanks!", true},          {"Best,\nAnna", true},
        {"ok talk soon", true},     {"see you\nKind regards\nAnna\nACME", true},
        {"thanks a lot", false},    {"cheers mate", false},
        {"", false},                {"a\nb\nc\nthanks\nd\ne\nf", false},
        {"-- Thank you! --", true}, {"call me, thx", true},
        {"regards to your mum", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Calc::endsWithSignOff(c.text), c.expected) << c.text;
}

TEST(StyleFingerprintCalculator, SignaturePhrases) {
    // Ten messages: «see you tomorrow» (and so «see you») in 5.
    Texts texts = times("see you tomorrow", 5) + times("ok", 5);
    StyleFingerprint f = fp(texts);
    EXPECT_EQ(f.signaturePhrases, (std::vector<Counted>{{"see you tomorrow", 0.5}}));

    texts = times("see you tomorrow", 5) + times("see you", 3) + times("ok", 2);
    f = fp(texts);
    EXPECT_EQ(f.signaturePhrases, (std::vector<Counted>{{"see you", 0.8}, {"see you tomorrow", 0.5}}));

    // Stop-word runs never count; the threshold rises with the number of messages.
    EXPECT_TRUE(fp(times("in the", 5)).signaturePhrases.empty());
    Texts many = times("x", 97) + times("good call", 3);
    EXPECT_EQ(fp(many).signaturePhrases, (std::vector<Counted>{{"good call", 0.03}}));
    many.push_back("x");  // 101 messages: the threshold is 4
    EXPECT_TRUE(fp(many).signaturePhrases.empty());

    // At most 8, and a shorter phrase held more often than its longer one stays.
    Texts eight;
    for (char c = 'a'; c < 'k'; ++c) eight = eight + times(std::string("p") + c + " q" + c, 3);
    EXPECT_EQ(fp(eight).signaturePhrases.size(), 8u);
}

TEST(StyleFingerprintCalculator, OrderDoesNotMatter) {
    Texts texts = {"hey there!", "ok cool \U0001F44D", "see you tomorrow lol", "I'm in, dont worry",
                   "see you tomorrow", "kal milte bhai", "Thanks,\nAnna", "see you tomorrow...",
                   "OK sounds good", "hmm ok", "yes; fine (really)"};
    StyleFingerprint f = fp(texts);
    std::mt19937 random(7);
    for (int i = 0; i < 5; ++i) {
        std::shuffle(texts.begin(), texts.end(), random);
        EXPECT_EQ(fp(texts), f);
    }
}

}  // namespace
}  // namespace daxel
