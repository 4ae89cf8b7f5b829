#include <gtest/gtest.h>

#include <string>

#include "DaxelPipeline/Intake/ChangeGate.hpp"
#include "DaxelPipeline/Intake/IntakeQueue.hpp"

namespace daxel {
namespace {

TEST(ContextKeyTest, StableTitles) {
    struct Case {
        const char* title;
        const char* stable;
    } cases[] = {
        {"Inbox (3) - Mail", "inbox - mail"},   {"Inbox (12) - Mail", "inbox - mail"},
        {"Chat [99+]", "chat"},                 {"\u25CF Untitled", "untitled"},
        {"\u2022 Draft \u2022", "draft"},       {"Report (2023)", "report"},
        {"Report (123456)", "report (123456)"}, {"Inbox (3 new)", "inbox (3 new)"},
        {"Odd (3]", "odd (3]"},                 {"End (12", "end (12"},
        {"Plus (5+", "plus (5+"},               {"()", "()"},
    };
    for (const auto& c : cases) EXPECT_EQ(ContextKey::stableTitle(c.title), c.stable) << c.title;
}

TEST(ContextKeyTest, KeysByBundleOrNameAndCanonicalAddress) {
    const ContextKey named(AppIdentity{std::nullopt, "Notes", std::nullopt}, std::nullopt, std::nullopt);
    EXPECT_EQ(named.app, "Notes");
    EXPECT_EQ(named.title, "");
    const ContextKey web(AppIdentity{"com.browser", "Browser", 3}, "Docs (2)",
                         "https://Example.com/a?utm_source=x#top");
    EXPECT_EQ(web.app, "com.browser");
    EXPECT_EQ(web.title, "docs");
    EXPECT_EQ(web.url, "https://example.com/a");
}

TEST(LRUCacheTest, EvictsTheLeastRecentlyUsed) {
    LRUCache<std::string, int> cache(2);
    cache.set(1, "a");
    cache.set(2, "b");
    EXPECT_EQ(cache.value("a"), 1);  // b is now the least recently used
    cache.set(3, "c");
    EXPECT_EQ(cache.value("b"), std::nullopt);
    EXPECT_EQ(cache.value("a"), 1);
    EXPECT_EQ(cache.value("c"), 3);
    const uint64_t tick = cache.tick();
    EXPECT_EQ(cache.value("missing"), std::nullopt);
    EXPECT_EQ(cache.tick(), tick);
    cache.removeAll();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.tick(), tick);
}

SourceRecord record(const std::string& text, const std::string& hash, const std::string& title = "Doc",
                    SourceKind kind = SourceKind::windowText) {
    SourceRecord r;
    r.kind = kind;
    r.app = AppIdentity{"com.editor", "Editor", std::nullopt};
    r.windowTitle = title;
    r.text = text;
    r.contentHash = hash;
    return r;
}

const std::string base = "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
                         "fifteen sixteen seventeen eighteen nineteen twenty twentyone twentytwo";

TEST(ChangeGateTest, RecentDuplicatesAndBaselines) {
    ChangeGate gate(256, 0.9, 60);
    const SourceRecord first = record(base, "h1");
    EXPECT_EQ(gate.evaluate(first, Date(0)), ChangeGate::Verdict::needsBaseline);
    gate.setBaseline(std::nullopt, first);
    EXPECT_EQ(gate.evaluate(first, Date(0)), ChangeGate::Verdict::accept);
    gate.learn(first, Date(100));
    EXPECT_EQ(gate.evaluate(first, Date(159.9)), ChangeGate::Verdict::recentDuplicate);
    EXPECT_EQ(gate.evaluate(first, Date(50)), ChangeGate::Verdict::recentDuplicate);  // stored "in the future"
    EXPECT_EQ(gate.evaluate(first, Date(160)), ChangeGate::Verdict::accept);           // same hash as the baseline

    // Small edits are each compared with the stored text, until the text has drifted away.
    std::string text = base;
    ChangeGate::Verdict verdict = ChangeGate::Verdict::cosmeticChange;
    int edits = 0;
    while (verdict == ChangeGate::Verdict::cosmeticChange && edits < 20) {
        text += " extra" + std::to_string(++edits);
        verdict = gate.evaluate(record(text, "e" + std::to_string(edits)), Date(200));
    }
    EXPECT_EQ(edits, 3);  // 20 shared shingles of 23 fall below 0.9
    EXPECT_EQ(verdict, ChangeGate::Verdict::accept);
    EXPECT_EQ(gate.evaluate(record(base + " extra1", "e1"), Date(200)), ChangeGate::Verdict::cosmeticChange);

    // A previous record of another kind leaves an absent baseline.
    const SourceRecord field = record("typed", "f1", "Doc", SourceKind::focusedField);
    gate.setBaseline(first, field);
    EXPECT_EQ(gate.evaluate(field, Date(300)), ChangeGate::Verdict::accept);
}

TEST(ChangeGateTest, EvictedContextNeedsABaselineAgain) {
    ChangeGate gate(256, 0.9, 60);
    for (int i = 0; i <= 256; ++i) gate.setBaseline(std::nullopt, record("x", "h", "Window " + std::to_string(i)));
    EXPECT_EQ(gate.evaluate(record("x", "other", "Window 0"), Date(0)), ChangeGate::Verdict::needsBaseline);
    EXPECT_EQ(gate.evaluate(record("x", "other", "Window 256"), Date(0)), ChangeGate::Verdict::accept);
    gate.reset();
    EXPECT_EQ(gate.evaluate(record("x", "other", "Window 256"), Date(0)), ChangeGate::Verdict::needsBaseline);
}

CaptureObservation observation(const std::string& title, const std::string& text = "") {
    CaptureObservation o;
    o.app = AppIdentity{"com.mail", "Mail", std::nullopt};
    o.windowTitle = title;
    o.visibleText = text;
    return o;
}

TEST(IntakeQueueTest, CoalescesByContextAndShedsTheOldest) {
    using O = IntakeQueue::PushOutcome;
    IntakeQueue queue(64);
    EXPECT_EQ(queue.push(observation("A", "1")), O::enqueued);
    EXPECT_EQ(queue.push(observation("A", "2")), O::coalesced);
    EXPECT_EQ(queue.push(observation("B")), O::enqueued);
    EXPECT_EQ(queue.push(observation("A", "3")), O::coalesced);
    EXPECT_EQ(queue.push(observation("B (4)", "b")), O::coalesced);  // an unread counter only
    ASSERT_EQ(queue.items.size(), 2u);
    EXPECT_EQ(queue.items[0].observation.visibleText, "3");
    EXPECT_EQ(queue.items[1].observation.visibleText, "b");
    EXPECT_EQ(queue.coalescedCount, 3);

    for (int i = 0; i < 62; ++i) EXPECT_EQ(queue.push(observation("W" + std::to_string(i))), O::enqueued);
    EXPECT_EQ(queue.push(observation("B")), O::coalesced);
    EXPECT_EQ(queue.push(observation("W64")), O::shed);
    EXPECT_EQ(queue.items.size(), 64u);
    EXPECT_EQ(queue.items.front().key.title, "b");
    EXPECT_EQ(queue.droppedCount, 1);
    EXPECT_EQ(IntakeQueue(0).capacity, 1);
}

}  // namespace
}  // namespace daxel
