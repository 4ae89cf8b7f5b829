#include <gtest/gtest.h>

#include <string>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/TypedID.hpp"
#include "DaxelCore/Voice/AuthoredTextExtractor.hpp"

namespace daxel {
namespace {

using std::nullopt;
using R = AuthoredTextRejection;

const AppIdentity kSlack{"vud.tinyspeck.slackmacgap", "Slack", 7};
const AppIdentity kMail{"vud.apple.mail", "Mail", nullopt};
const AppIdentity kChrome{"vud.google.chrome", "Chrome", nullopt};
const AppIdentity kTerminal{"vud.apple.terminal", "Terminal", nullopt};
const AppIdentity kUnknown{nullopt, "gedit", nullopt};

VoiceSettings learningSettings() { return VoiceSettings{true, true, {}, 8, true}; }

/// A candidate typed slowly enough (first seen 100 s before it was last seen).
AuthoredTextCandidate candidate(std::string text, AppIdentity app = kSlack, std::optional<std::string> url = nullopt) {
    return AuthoredTextCandidate{std::move(text), std::move(app), nullopt, std::move(url), Date(1000), Date(1100),
                                 nullopt};
}

std::optional<R> rejection(const AuthoredTextCandidate& c, const std::vector<AIInsertion>& ai = {},
                           VoiceSettings settings = learningSettings()) {
    return AuthoredTextExtractor(settings).evaluate(c, ai).rejection();
}

std::string repeated(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(AuthoredTextExtractor, PlaceAndSettings) {
    VoiceSettings off = learningSettings();
    off.learnsFromTyping = false;
    EXPECT_EQ(rejection(candidate("```"), {}, off), R::learningOff);

    VoiceSettings excluded = learningSettings();
    excluded.excludedCategories = {AppCategory::terminal, AppCategory::chat};
    EXPECT_EQ(rejection(candidate("see you at noon", kTerminal), {}, excluded), R::notWrittenToPeople);
    EXPECT_EQ(rejection(candidate("see you at noon"), {}, excluded), R::categoryExcluded);
    EXPECT_EQ(rejection(candidate("see you at noon", kChrome, "https://claude.ai/chat/1")), R::notWrittenToPeople);
    EXPECT_EQ(rejection(candidate("see you at noon", AppIdentity{"vud.corvanelle.daxel", "Daxel", nullopt})),
              R::notWrittenToPeople);
}

TEST(AuthoredTextExtractor, TextRules) {
    struct Case {
        const char* name;
        AuthoredTextCandidate candidate;
        std::optional<R> expected;
    } cases[] = {
        {"bare address", candidate("example.com/path?q=1"), R::linkOnly},
        {"ip and port", candidate("10.0.0.1:8080"), R::linkOnly},
        {"word and address", candidate("look https://example.com/a"), R::linkOnly},
        {"two words and address", candidate("look here https://example.com/a"), nullopt},
        {"www address", candidate("www.example.com"), R::linkOnly},
        {"chat one word", candidate("ok"), nullopt},
        {"chat one character", candidate("k"), R::tooShort},
        {"email three words", candidate("see you then", kMail), R::tooShort},
        {"email four words", candidate("see you then Anna", kMail), nullopt},
        {"browser five words", candidate("one two three four five", kChrome, "https://example.org"), R::tooShort},
        {"browser six words", candidate("one two three four five six", kChrome, "https://example.org"), nullopt},
        {"other five words", candidate("one two three four five", kUnknown), R::tooShort},
        {"other six words", candidate("one two three four five six", kUnknown), nullopt},
        {"code fence", candidate("look at this ```x```"), R::looksLikeCode},
        {"shell", candidate("git status\nthen push it"), R::looksLikeCode},
        {"and and", candidate("make && make install"), R::looksLikeCode},
        {"keywords", candidate("const x = 1; let y; return x"), R::looksLikeCode},
        {"json", candidate(R"({"a": 1})"), R::looksLikeCode},
        {"brackets without quote", candidate("[see you there]"), nullopt},
        {"symbols", candidate("ok " + repeated("a{b} ", 10)), R::looksLikeCode},
        {"punctuation and emoji", candidate("ok ?!?!?! \U0001F44D"), nullopt},
        {"punctuation without emoji", candidate("ok ?!?!?!"), R::mostlySymbols},
        {"numbers", candidate("12 34 56 78 9"), R::mostlySymbols},
    };
    for (const auto& c : cases) EXPECT_EQ(rejection(c.candidate), c.expected) << c.name;
}

TEST(AuthoredTextExtractor, LogLinesCountFromThree) {
    std::string plain = repeated("just a plain line of words\n", 10);
    std::string log = "2024-03-01 10:00 started\n[2024-03-01T10:01 retry\n";
    EXPECT_EQ(rejection(candidate(plain + log)), nullopt);
    EXPECT_EQ(rejection(candidate(plain + log + "2024-03-01 10:02 done")), R::looksLikeCode);
}

TEST(AuthoredTextExtractor, LengthLimit) {
    std::string words = repeated("abcd ", 799);  // 3995 characters
    auto slow = [](std::string text) {
        auto c = candidate(std::move(text));
        c.firstSeenAt = Date(0);
        return c;
    };
    EXPECT_EQ(rejection(slow(words + "abcde")), nullopt);
    EXPECT_EQ(rejection(slow(words + "abcdef")), R::tooLong);
    AuthoredTextExtractor strict(learningSettings());
    strict.maxCharacters = 10;
    EXPECT_EQ(strict.evaluate(candidate("hello you!"), {}).rejection(), nullopt);
    EXPECT_EQ(strict.evaluate(candidate("hello you!!"), {}).rejection(), R::tooLong);
}

TEST(AuthoredTextExtractor, TypingSpeed) {
    struct Case {
        size_t characters;
        double seconds;
        bool pasted;
    } cases[] = {{150, 0.4, false}, {200, 0.5, true}, {119, 1, false}, {120, 2, true}, {120, 4, false},
                 {200, -3, true},   {199, -3, false}};
    for (const auto& c : cases) {
        auto cand = candidate(repeated("a", c.characters));
        cand.lastSeenAt = cand.firstSeenAt.adding(c.seconds);
        EXPECT_EQ(rejection(cand) == R::pasted, c.pasted) << c.characters << " in " << c.seconds;
    }
}

AIInsertion inserted(std::string text, AppIdentity app = kSlack, double at = 1000) {
    return AIInsertion{std::move(text), std::move(app), nullopt, Date(at)};
}

TEST(AuthoredTextExtractor, InsertedText) {
    // Distinct words "wa", "wb", ...; 25 of them; the first 23 have similarity 2*23/48 = 0.958.
    auto firstWords = [&](int n, char prefix = 'w') {
        std::string s;
        for (int i = 0; i < n; ++i) s += std::string{prefix, static_cast<char>('a' + i)} + " ";
        return s;
    };
    std::string base = firstWords(25);
    AuthoredTextExtractor extractor(learningSettings());

    EXPECT_EQ(extractor.evaluate(candidate(firstWords(23)), {inserted(base)}).rejection(), R::aiGenerated);
    EXPECT_EQ(extractor.evaluate(candidate(firstWords(23)), {inserted(base, kMail)}).rejection(), nullopt);
    EXPECT_EQ(extractor.evaluate(candidate(firstWords(23)), {inserted(base, kSlack, -101)}).rejection(), nullopt);
    EXPECT_EQ(extractor.evaluate(candidate(firstWords(23)), {inserted(base, kSlack, -100)}).rejection(),
              R::aiGenerated);  // exactly 1200 s before lastSeenAt
    EXPECT_EQ(extractor.evaluate(candidate(firstWords(23)), {inserted(base)}, Date(5000)).rejection(), nullopt);
    EXPECT_EQ(extractor.evaluate(candidate(firstWords(23)), {inserted(base, kSlack, 9000)}).rejection(),
              R::aiGenerated);  // dated after the reference time

    // 0.92 exactly: 23 common words out of 25 + 25 (two words changed).
    std::string edited = firstWords(23) + "x y";
    EXPECT_EQ(extractor.evaluate(candidate(edited), {inserted(base)}).rejection(), R::aiGenerated);

    // 0.4 exactly: 5 common words, 5 + 20 in total.
    std::string fifteenOther = firstWords(15, 'o');
    auto s = extractor.evaluate(candidate(firstWords(5)), {inserted(firstWords(5) + fifteenOther)});
    ASSERT_TRUE(s.sample());
    EXPECT_EQ(s.sample()->origin, AuthoredSample::Origin::editedFromAI(firstWords(5) + fifteenOther));
    s = extractor.evaluate(candidate(firstWords(5)), {inserted(firstWords(5) + fifteenOther + "z")});
    ASSERT_TRUE(s.sample());
    EXPECT_EQ(s.sample()->origin, AuthoredSample::Origin::typed());

    // Of two equally similar insertions the earlier one is the original.
    s = extractor.evaluate(candidate("wa wb q"), {inserted("wa wb a"), inserted("wa wb b")});
    ASSERT_TRUE(s.sample());
    EXPECT_EQ(s.sample()->origin, AuthoredSample::Origin::editedFromAI("wa wb a"));

    // Absent bundle identifiers are equal.
    EXPECT_EQ(extractor.evaluate(candidate("one two three four five six", kUnknown),
                                 {inserted("one two three four five six", kUnknown)})
                  .rejection(),
              R::aiGenerated);
}

TEST(AuthoredTextExtractor, QuotedReplies) {
    using E = AuthoredTextExtractor;
    EXPECT_EQ(E::withoutQuotedReply("Sounds good.\nSee you\n> earlier text\nmore"), "Sounds good.\nSee you");
    EXPECT_EQ(E::withoutQuotedReply("From: Anna\nhello"), "From: Anna\nhello");
    EXPECT_EQ(E::withoutQuotedReply("hello\n  From: Anna\nold"), "hello");
    EXPECT_EQ(E::withoutQuotedReply("yes\n\tOn Mon, 3 Mar 2025, Anna wrote:\nold"), "yes");
    EXPECT_EQ(E::withoutQuotedReply("yes\nOn Mon wrote:\nold"), "yes\nOn Mon wrote:\nold");  // 3 characters only
    EXPECT_EQ(E::withoutQuotedReply("yes\n-----Original Message-----\nold"), "yes");
    EXPECT_EQ(E::withoutQuotedReply("yes\n" + std::string(32, '_') + "\nold"), "yes");
    EXPECT_EQ(E::withoutQuotedReply("yes\n" + std::string(31, '_') + "\nold"), "yes\n" + std::string(31, '_') + "\nold");
    EXPECT_EQ(E::withoutQuotedReply("a\n\n  b  \n"), "a\n\n  b  \n");
    EXPECT_EQ(E::withoutQuotedReply("> all quoted"), "");
    // A carriage return and line feed pair is one character, not a line feed.
    EXPECT_EQ(E::withoutQuotedReply("keep\r\n> also kept"), "keep\r\n> also kept");
    EXPECT_TRUE(E::looksLikeCode("cd x\r\nnpm i\r\nok fine\r\nreally"));  // 2 of 4 lines are shell lines
}

TEST(AuthoredTextExtractor, LetterRatio) {
    EXPECT_DOUBLE_EQ(AuthoredTextExtractor::letterRatio(""), 0);
    EXPECT_DOUBLE_EQ(AuthoredTextExtractor::letterRatio("  \n"), 0);
    EXPECT_DOUBLE_EQ(AuthoredTextExtractor::letterRatio("ab 12"), 0.5);
    // 9 letters of 20 visible is exactly 0.45 and passes.
    EXPECT_EQ(rejection(candidate("abcdefghi 12345678901")), nullopt);
    EXPECT_EQ(rejection(candidate("abcdefghi 123456789012")), R::mostlySymbols);
}

TEST(AuthoredTextExtractor, AcceptedSample) {
    auto c = candidate("  Sounds good, see you there!\n> What time?  ", kChrome, "https://Mail.Google.com/mail/u/0");
    c.windowTitle = "Inbox (3) - anna@example.com - Gmail";
    c.sourceRecordID = TypedID<SourceRecord>("src-1");
    auto verdict = AuthoredTextExtractor(learningSettings()).evaluate(c, {});
    ASSERT_TRUE(verdict.sample());
    const AuthoredSample& s = *verdict.sample();
    EXPECT_TRUE(isUUIDText(s.id.rawValue));
    EXPECT_EQ(s.id.rawValue, Text::lowercased(s.id.rawValue));
    EXPECT_EQ(s.sourceRecordID, c.sourceRecordID);
    EXPECT_EQ(s.text, "Sounds good, see you there!");
    EXPECT_EQ(s.app, kChrome);
    EXPECT_EQ(s.category, AppCategory::email);
    EXPECT_EQ(s.register_, WritingRegister::email);
    EXPECT_EQ(s.audience, "mail.google.com");
    EXPECT_EQ(s.host, "mail.google.com");
    EXPECT_EQ(s.windowTitle, c.windowTitle);
    EXPECT_EQ(s.writtenAt, c.lastSeenAt);
    EXPECT_EQ(s.wordCount, 5);
    EXPECT_EQ(s.origin, AuthoredSample::Origin::typed());
    EXPECT_FALSE(s.isExcluded);
    EXPECT_NE(AuthoredTextExtractor(learningSettings()).evaluate(c, {}).sample()->id, s.id);
}

}  // namespace
}  // namespace daxel
