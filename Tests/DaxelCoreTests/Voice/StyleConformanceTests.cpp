#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DaxelCore/Voice/StyleConformance.hpp"

namespace daxel {
namespace {

using K = StyleDeviation::Kind;

/// A reliable fingerprint against which a plain draft breaks no habit.
StyleFingerprint baseline() {
    StyleFingerprint f;
    f.messageCount = 20;
    f.wordsP10 = 2;
    f.wordsP25 = 3;
    f.wordsMedian = 5;
    f.wordsP75 = 8;
    f.wordsP90 = 12;
    f.startsLowercaseRate = 0.5;
    f.endsWithPeriodRate = 0.5;
    f.emojiRate = f.emDashRate = f.semicolonRate = f.markdownRate = f.bulletRate = 0.5;
    f.multiLineRate = f.exclamationRate = f.ellipsisRate = f.smartQuoteRate = 0.5;
    f.greetingRate = f.signOffRate = 0.5;
    return f;
}

std::string words(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? " w" : "w") + std::to_string(i);
    return out;
}

AuthoredSample sampleWith(std::string text) {
    return AuthoredSample::make(TypedID<AuthoredSample>::make(), std::nullopt, std::move(text),
                                AppIdentity{std::nullopt, "x", std::nullopt}, AppCategory::chat, WritingRegister::chat,
                                std::nullopt, std::nullopt, std::nullopt, Date(0), std::nullopt,
                                AuthoredSample::Origin::typed(), true);
}

TEST(StyleConformance, EachCheckAlone) {
    struct Case {
        const char* name;
        void (*change)(StyleFingerprint&);
        std::string draft;
        K kind;
        int64_t severity;
        std::string fix;
    } cases[] = {
        {"1a length", [](StyleFingerprint&) {}, words(21), K::length, 2,
         "Much too long: 21 words, where this person's messages are usually about 5 (rarely over 12). Cut it down "
         "hard; keep only what matters."},
        {"1b length", [](StyleFingerprint& f) { f.wordsP10 = 10; }, "w0 w1 w2", K::length, 1,
         "Shorter than they usually write (about 5 words); add the missing detail."},
        {"2a startCase", [](StyleFingerprint& f) { f.startsLowercaseRate = 0.9; }, "2 Fish are ready", K::startCase, 2,
         "Start with a lowercase letter, like they do."},
        {"2b startCase", [](StyleFingerprint& f) { f.startsLowercaseRate = 0.2; }, "\U0001F41F fish are ready",
         K::startCase, 1, "Start with a capital letter."},
        {"3 lowercaseI", [](StyleFingerprint& f) { f.lowercaseIRate = 0.8; }, "so I can go", K::lowercaseI, 2,
         "Write \"i\" in lowercase, never \"I\"."},
        {"4 endPeriod", [](StyleFingerprint& f) { f.endsWithPeriodRate = 0.15; }, "ok.", K::endPeriod, 2,
         "Remove the final period; they almost never end a message with one."},
        {"5 emoji", [](StyleFingerprint& f) { f.emojiRate = 0.03; }, "ok \U0001F44D", K::emoji, 3,
         "Remove the emoji; this person doesn't use them."},
        {"6 emDash", [](StyleFingerprint& f) { f.emDashRate = 0.02; }, "yes \u2013 fine", K::emDash, 3,
         "Replace every em dash (\u2014) with a comma, a period or \"and\"; they never use them."},
        {"7 semicolon", [](StyleFingerprint& f) { f.semicolonRate = 0; }, "yes; fine", K::semicolon, 2,
         "Replace semicolons with a period or a comma."},
        {"8 markdown", [](StyleFingerprint& f) { f.markdownRate = 0.03; }, "**yes** fine", K::markdown, 3,
         "Remove markdown (**bold**, headings); write plain text."},
        {"9 bullets", [](StyleFingerprint& f) { f.bulletRate = 0.05; }, "\u2022 milk", K::bullets, 2,
         "Turn the list into plain sentences; they don't write bullet lists."},
        {"10 lineBreaks", [](StyleFingerprint& f) { f.multiLineRate = 0.1; }, "yes\n\nfine", K::lineBreaks, 2,
         "Put it on one line; they don't use line breaks in messages."},
        {"11 exclamation", [](StyleFingerprint& f) { f.exclamationRate = 0.08; }, "Great!", K::exclamation, 2,
         "Remove the exclamation marks; they rarely use them."},
        {"11 exclamations", [](StyleFingerprint& f) { f.exclamationRate = 0.08; }, "Great!!", K::exclamation, 3,
         "Remove the exclamation marks; they rarely use them."},
        {"12 ellipsis", [](StyleFingerprint& f) { f.ellipsisRate = 0.02; }, "ok\u2026", K::ellipsis, 1,
         "Drop the ellipsis."},
        {"13 smartQuotes", [](StyleFingerprint& f) { f.smartQuoteRate = 0.02; }, "it\u2019s ok", K::smartQuotes, 1,
         "Use plain straight quotes and apostrophes."},
        {"14 apostrophes", [](StyleFingerprint& f) { f.apostropheDropRate = 0.7; }, "i don't know", K::apostrophes, 1,
         "Drop the apostrophes in contractions (dont, im, cant), as they do."},
        {"15 greeting", [](StyleFingerprint& f) { f.greetingRate = 0.1; }, "hey can you call", K::greeting, 2,
         "Drop the greeting and start with the point."},
        {"16 signOff", [](StyleFingerprint& f) { f.signOffRate = 0.08; }, "send it to me thanks", K::signOff, 2,
         "Drop the sign-off; they don't end messages with thanks or regards."},
        {"17 aiPhrase", [](StyleFingerprint&) {}, "Certainly! I'd be happy to help", K::aiPhrase, 3,
         "Remove \"certainly\"; it sounds like an AI, not like them."},
        {"18 hinglish", [](StyleFingerprint& f) {
             f.hinglishRate = 0.4;
             f.hinglishWords = {{"hai", 0.3}, {"yaar", 0.2}};
         },
         words(6), K::hinglish, 1, "They mix in romanized Hindi (hai, yaar); do the same where it is natural."},
    };
    for (const auto& c : cases) {
        StyleFingerprint f = baseline();
        c.change(f);
        StyleConformance result = StyleConformance::evaluate(c.draft, f, {});
        EXPECT_EQ(result.deviations, (std::vector<StyleDeviation>{{c.kind, c.fix, c.severity}})) << c.name;
        EXPECT_DOUBLE_EQ(result.score, 1 - 0.11 * static_cast<double>(c.severity)) << c.name;
        // The same draft against the baseline breaks nothing.
        EXPECT_TRUE(StyleConformance::evaluate(c.draft, baseline(), {}).deviations.empty() ||
                    c.kind == K::length || c.kind == K::aiPhrase)
            << c.name;
    }
}

TEST(StyleConformance, UnreliableFingerprintOrEmptyDraft) {
    StyleFingerprint f = baseline();
    f.messageCount = 7;
    f.emojiRate = 0;
    auto r = StyleConformance::evaluate("Certainly! \U0001F44D", f, {});
    EXPECT_DOUBLE_EQ(r.score, 1);
    EXPECT_TRUE(r.deviations.empty());
    r = StyleConformance::evaluate(" \n\t ", baseline(), {});
    EXPECT_DOUBLE_EQ(r.score, 1);
    EXPECT_TRUE(r.deviations.empty());
}

TEST(StyleConformance, LengthBounds) {
    struct Case {
        double p10, p75, p90;
        int words;
        std::optional<int64_t> severity;
    } cases[] = {
        {2, 10, 12, 23, 2}, {2, 10, 12, 36, 3}, {2, 10, 12, 22, std::nullopt}, {2, 2, 3, 10, std::nullopt},
        {10, 8, 12, 3, 1},  {10, 8, 12, 4, std::nullopt},  {5.9, 8, 12, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        StyleFingerprint f = baseline();
        f.wordsP10 = c.p10;
        f.wordsP75 = c.p75;
        f.wordsP90 = c.p90;
        auto r = StyleConformance::evaluate(words(c.words), f, {});
        if (c.severity) {
            ASSERT_EQ(r.deviations.size(), 1u) << c.words;
            EXPECT_EQ(r.deviations[0].severity, *c.severity) << c.words;
        } else {
            EXPECT_TRUE(r.deviations.empty()) << c.words;
        }
    }
    StyleFingerprint f = baseline();
    f.wordsP75 = 10;
    f.wordsP90 = 12;
    f.wordsMedian = 6.5;
    EXPECT_EQ(StyleConformance::evaluate(words(36), f, {}).deviations[0].fix,
              "Much too long: 36 words, where this person's messages are usually about 7 (rarely over 14). Cut it "
              "down hard; keep only what matters.");
}

TEST(StyleConformance, FirstLetterAndEndings) {
    StyleFingerprint f = baseline();
    f.startsLowercaseRate = 0.5;
    EXPECT_TRUE(StyleConformance::evaluate("2 Fish are ready", f, {}).deviations.empty());
    f.startsLowercaseRate = 0.9;
    EXPECT_TRUE(StyleConformance::evaluate("\u0928\u092E\u0938\u094D\u0924\u0947 ji", f, {}).deviations.empty());

    f = baseline();
    f.endsWithPeriodRate = 0;
    f.ellipsisRate = 0;
    auto kinds = [&](const std::string& draft) {
        std::vector<K> out;
        for (const auto& d : StyleConformance::evaluate(draft, f, {}).deviations) out.push_back(d.kind);
        return out;
    };
    EXPECT_EQ(kinds("ok."), (std::vector<K>{K::endPeriod}));
    EXPECT_EQ(kinds("ok..."), (std::vector<K>{K::ellipsis}));
    EXPECT_EQ(kinds("ok\u2026"), (std::vector<K>{K::ellipsis}));
}

TEST(StyleConformance, AiPhrasesTheUserNeverWrote) {
    StyleFingerprint f = baseline();
    auto fixes = [&](const std::vector<AuthoredSample>& corpus) {
        return StyleConformance::evaluate("Certainly! I'd be happy to help", f, corpus).deviations.at(0).fix;
    };
    EXPECT_EQ(fixes({}), "Remove \"certainly\"; it sounds like an AI, not like them.");
    // Excluded samples are the user's own writing too.
    EXPECT_EQ(fixes({sampleWith("CERTAINLY! will do")}), "Remove \"i'd be happy to\"; it sounds like an AI, not like them.");
    EXPECT_TRUE(StyleConformance::evaluate("Certainly! I'd be happy to help", f,
                                           {sampleWith("certainly!"), sampleWith("i'd be happy to")})
                    .deviations.empty());
}

TEST(StyleConformance, Hinglish) {
    StyleFingerprint f = baseline();
    f.hinglishRate = 0.5;
    EXPECT_EQ(StyleConformance::evaluate(words(6), f, {}).deviations.size(), 1u);
    EXPECT_EQ(StyleConformance::evaluate(words(6), f, {}).deviations[0].fix,
              "They mix in romanized Hindi (); do the same where it is natural.");
    EXPECT_TRUE(StyleConformance::evaluate(words(5), f, {}).deviations.empty());
    EXPECT_TRUE(StyleConformance::evaluate(words(5) + " ko", f, {}).deviations.empty());
}

TEST(StyleConformance, OrderScoreAndRepair) {
    StyleFingerprint f = baseline();
    f.emojiRate = 0;
    f.semicolonRate = 0;
    f.multiLineRate = 0;
    auto r = StyleConformance::evaluate(words(21) + "; \U0001F44D\nmore", f, {});
    std::vector<K> kinds;
    for (const auto& d : r.deviations) kinds.push_back(d.kind);
    // Fired in check order length (2), emoji (3), semicolon (2), lineBreaks (2).
    EXPECT_EQ(kinds, (std::vector<K>{K::emoji, K::length, K::semicolon, K::lineBreaks}));
    EXPECT_EQ(r.severityTotal(), 9);
    EXPECT_NEAR(r.score, 0.01, 1e-12);
    f.markdownRate = 0;  // a fifth deviation takes the score below 0, limited to 0
    EXPECT_DOUBLE_EQ(StyleConformance::evaluate(words(21) + "; \U0001F44D **x**\nmore", f, {}).score, 0);

    auto deviation = [](int64_t severity) { return StyleDeviation{K::length, "fix", severity}; };
    StyleConformance twoThree{0.45, {deviation(3), deviation(2)}};
    EXPECT_TRUE(twoThree.needsRepair());
    EXPECT_FALSE((StyleConformance{0.78, {deviation(1), deviation(1)}}).needsRepair());
    EXPECT_TRUE((StyleConformance{0.78, {deviation(2)}}).needsRepair());
    EXPECT_TRUE((StyleConformance{0.67, {deviation(3)}}).needsRepair());
    EXPECT_FALSE((StyleConformance{1, {}}).needsRepair());
    EXPECT_FALSE((StyleConformance{0.8, {deviation(2)}}).needsRepair());

    StyleConformance two{0.5, {{K::emoji, "Remove it.", 3}, {K::length, "Cut it.", 2}}};
    EXPECT_EQ(two.repairInstructions(), "1. Remove it.\n2. Cut it.");
    EXPECT_EQ(StyleConformance{}.repairInstructions(), "");
    EXPECT_EQ(StyleConformance{}.severityTotal(), 0);

    // Worked scores.
    f = baseline();
    f.emojiRate = 0;
    f.semicolonRate = 0;
    EXPECT_NEAR(StyleConformance::evaluate("a; \U0001F44D", f, {}).score, 0.45, 1e-12);
}

TEST(StyleDeviationKind, RawValues) {
    EXPECT_EQ(allCases<StyleDeviationKind>().size(), 18u);
    EXPECT_EQ(enumText(K::startCase), "startCase");
    EXPECT_EQ(parseEnum<StyleDeviationKind>("hinglish"), K::hinglish);
    EXPECT_EQ(parseEnum<StyleDeviationKind>("start_case"), std::nullopt);
}

}  // namespace
}  // namespace daxel
