#include "DaxelCapture/Change/ChangeDetector.hpp"

#include <gtest/gtest.h>

namespace daxel::detectortest {
namespace {

const Date t0{700000000.0};

std::string words(int count, const std::string& stem = "word") {
    std::string out;
    for (int i = 0; i < count; ++i) out += (i ? " " : "") + stem + std::to_string(i);
    return out;
}

CaptureObservation reading(std::string text, std::string title = "Doc", std::optional<std::string> url = std::nullopt,
                           std::string bundleID = "vud.example.editor") {
    CaptureObservation o;
    o.app = AppIdentity{bundleID, "Editor", 7};
    o.windowTitle = std::move(title);
    o.url = std::move(url);
    o.visibleText = std::move(text);
    return o;
}

ChangeDecision emitted(ChangeKind k) { return ChangeDecision::emit(k); }

TEST(ChangeDetector, DecisionsAlongEachPath) {
    ChangeDetector d;
    const std::string text = words(200);
    std::string oneWordOff = text;
    oneWordOff.replace(oneWordOff.rfind("word199"), 7, "other199");
    const struct {
        const char* what;
        std::string text;
        double at;
        ChangeDecision decision;
    } steps[] = {
        {"first reading", text, 0, emitted(ChangeKind::newContext)},
        {"the same again", text, 100, ChangeDecision::suppress(SuppressionReason::duplicate)},
        {"case and spacing only", "WORD0  " + text.substr(6), 110, ChangeDecision::suppress(SuppressionReason::duplicate)},
        {"one word of two hundred", oneWordOff, 120, ChangeDecision::suppress(SuppressionReason::insignificantChange)},
        {"unchanged after the revisit interval", text, 600, emitted(ChangeKind::revisit)},
        {"clearly different before the minimum interval", words(200, "other"), 610, ChangeDecision::deferUntil(t0.adding(630))},
        {"clearly different after it", words(200, "other"), 630, emitted(ChangeKind::contentChanged)},
    };
    for (const auto& s : steps)
        EXPECT_EQ(d.assess(reading(s.text), 30, t0.adding(s.at)), s.decision) << s.what;
}

TEST(ChangeDetector, ContextsAreAppTitleAndCanonicalAddress) {
    ChangeDetector d;
    EXPECT_EQ(d.assess(reading("hello world", "A", "https://x.example/p?utm_source=m#top"), 0, t0), emitted(ChangeKind::newContext));
    EXPECT_EQ(d.assess(reading("hello world", "a", "https://X.example/p"), 0, t0.adding(5)),
              ChangeDecision::suppress(SuppressionReason::duplicate));
    EXPECT_EQ(d.assess(reading("hello world", "B", "https://x.example/p"), 0, t0.adding(10)), emitted(ChangeKind::newContext));
    EXPECT_EQ(d.contextCount(), 2u);
    // The focused field's text is part of what is compared.
    auto withField = reading("hello world", "B", "https://x.example/p");
    withField.focusedFieldText = words(40, "typed");
    EXPECT_EQ(ChangeDetector::content(withField), "hello world\n" + *withField.focusedFieldText);
}

TEST(ChangeDetector, RateLimitPerApplication) {
    ChangeDetector d;
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(d.assess(reading("text", "window " + std::to_string(i)), 0, t0.adding(i * 2)), emitted(ChangeKind::newContext));
    // Twelve emissions in the last minute: the thirteenth waits until the oldest is 60 s old.
    EXPECT_EQ(d.assess(reading("text", "window 12"), 0, t0.adding(30)), ChangeDecision::deferUntil(t0.adding(60)));
    EXPECT_EQ(d.assess(reading("text", "window 12"), 0, t0.adding(59.99)),
              ChangeDecision::deferUntil(t0.adding(59.99 + 0.05)));

    ChangeDetector gap;
    gap.assess(reading("a", "one"), 0, t0);
    EXPECT_EQ(gap.assess(reading("a", "two"), 0, t0.adding(0.4)), ChangeDecision::deferUntil(t0.adding(1.0)));
    EXPECT_EQ(gap.assess(reading("a", "two"), 0, t0.adding(1.0)), emitted(ChangeKind::newContext));
}

TEST(ChangeDetector, ForgetsTheContextEmittedLongestAgo) {
    ChangeDetector d;
    for (int i = 0; i < 49; ++i)
        ASSERT_EQ(d.assess(reading("text", "w" + std::to_string(i), std::nullopt, "vud.app" + std::to_string(i)), 0,
                           t0.adding(i)),
                  emitted(ChangeKind::newContext));
    EXPECT_EQ(d.contextCount(), 48u);
    EXPECT_FALSE(d.remembers(ChangeDetector::key(reading("text", "w0", std::nullopt, "vud.app0"))));
    EXPECT_TRUE(d.remembers(ChangeDetector::key(reading("text", "w1", std::nullopt, "vud.app1"))));
    d.reset();
    EXPECT_EQ(d.contextCount(), 0u);
}

// The wall clock set back an hour: emission times then lie in the future. They count as long
// past, so a changed window is not held back until the clock catches up, and the application's
// rate limit is not filled by them.
TEST(ChangeDetector, WallClockSetBackDefersNothing) {
    ChangeDetector d;
    ASSERT_EQ(d.assess(reading(words(100)), 30, t0), emitted(ChangeKind::newContext));
    for (int i = 1; i < 12; ++i)
        ASSERT_EQ(d.assess(reading("text", "w" + std::to_string(i)), 30, t0.adding(i * 2)), emitted(ChangeKind::newContext));
    const Date back = t0.adding(30 - 3600);
    EXPECT_EQ(d.assess(reading(words(100, "changed")), 30, back), emitted(ChangeKind::contentChanged));
    EXPECT_EQ(d.assess(reading("new window text", "fresh"), 30, back.adding(2)), emitted(ChangeKind::newContext));
}

TEST(SimHash, FingerprintAndDistance) {
    EXPECT_EQ(SimHash::fingerprint("", 3), 0u);
    EXPECT_EQ(SimHash::fingerprint(" \n\t ", 3), 0u);
    const uint64_t f = SimHash::fingerprint(words(50), 3);
    EXPECT_EQ(SimHash::distance(f, f), 0);
    EXPECT_EQ(SimHash::distance(f, ~f), 64);
    // One shingle: each bit follows the mixed hash of that shingle alone.
    const uint64_t single = SimHash::fingerprint("one two", 3);
    uint64_t z = 0xcbf29ce484222325ULL;
    for (unsigned char c : std::string("one two")) z = (z ^ c) * 0x100000001b3ULL;
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    EXPECT_EQ(single, z);
}

}  // namespace
}  // namespace daxel::detectortest
