// Readings through the read cache: after every kind of change the reading equals a fresh one,
// while an element that reported nothing is not asked again; without change reports, when asked
// to and when in doubt, everything is read afresh.

#include "CaptureTestSupport.hpp"

#include "DaxelCapture/Reading/AccessibilityReadCache.hpp"
#include "DaxelCapture/Reading/AccessibilitySnapshotReader.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace daxel::readcachetest {
namespace {

using capturetest::Desk;
using capturetest::staticText;

/// A window of 40 lines in groups, a nested group, a heading and a text area.
std::string workspace(const std::string& appExtra = "") {
    std::string lines;
    for (int i = 1; i <= 40; ++i) lines += (i > 1 ? "," : "") + staticText("l" + std::to_string(i), "Line " + std::to_string(i));
    const std::string window = capturetest::windowNode(
        101, "Plans",
        R"({"id": "h1", "role": "AXHeading", "title": "Week"},
           {"id": "g1", "role": "AXGroup", "children": [)" + lines + R"(,
               {"id": "g2", "role": "AXGroup", "children": [)" + staticText("deep", "Deep line") + R"(]}]},
           {"id": "ta", "role": "AXTextArea", "value": "Draft"})");
    return R"({"trusted": true, "frontmost": 101, "apps": [)" +
           capturetest::appFixture("vud.example.plans", "Plans", window, 101, appExtra) + "]}";
}

struct Rig {
    explicit Rig(const std::string& fixture = workspace()) : desk(fixture) {
        settings = capturetest::standardSettings();
        desk.desktop->focus(101, std::string("ta"));
        bool reported = false;
        changes = desk.system->changeEventsWithElements(101, cache.changeHandler(), reported);
        cache.follow(101, reported);
    }

    static std::string textOf(const SnapshotOutcome& outcome) {
        auto* o = std::get_if<SnapshotOutcome::Observation>(&outcome.value);
        if (!o) return "(no observation)";
        return o->observation.windowTitle.value_or("") + " | " + o->observation.visibleText + " | " +
               o->observation.focusedFieldText.value_or("");
    }
    /// One reading through the cache: its text, and the desktop reads it made.
    std::pair<std::string, int64_t> cachedReading(bool reuse = true) {
        const auto before = desk.desktop->counters();
        auto root = cache.beginReading(101, desk.system->applicationElement(101), desk.scheduler.now(), reuse);
        const std::string text = textOf(reader.read(identity(), root, settings, capturetest::wallStart));
        cache.endReading();
        const auto after = desk.desktop->counters();
        return {text, (after.reads - before.reads) + (after.listReads - before.listReads)};
    }
    std::string freshReading() {
        return textOf(reader.read(identity(), desk.system->applicationElement(101), settings, capturetest::wallStart));
    }
    AppIdentity identity() const { return AppIdentity{"vud.example.plans", "Plans", 101}; }

    Desk desk;
    CaptureSettings settings;
    AccessibilitySnapshotReader reader{TreeWalkLimits::standard, CaptureExclusionPolicy{}, nullptr};
    AccessibilityReadCache cache;
    std::optional<AsyncStream<AXChangeKind>> changes;  // the observer lives as long as its stream
};

TEST(AccessibilityReadCache, EveryChangeShowsInTheNextReading) {
    const auto value = [](const std::string& text) { return JSONValue::object({{"string", text}}); };
    const struct {
        const char* what;
        std::function<void(desktop::ScriptedDesktop&)> change;
        const char* shown;
    } cases[] = {
        {"a line's text", [&](auto& d) { d.edit("l7", "AXValue", value("Line seven")); }, "Line seven"},
        {"a line deep below", [&](auto& d) { d.edit("deep", "AXValue", value("Deep, edited")); }, "Deep, edited"},
        {"a heading renamed", [&](auto& d) { d.edit("h1", "AXTitle", value("Month")); }, "Month"},
        {"the window renamed", [&](auto& d) { d.edit("win101", "AXTitle", value("Plans, again")); }, "Plans, again"},
        {"typing in the text area", [](auto& d) { d.type("ta", " and more"); }, "Draft and more"},
        {"an element added",
         [](auto& d) { d.insert("g2", JSONValue::parse(R"({"id": "new", "role": "AXStaticText", "value": "New line"})"), 0); },
         "New line"},
        {"an element removed", [](auto& d) { d.remove("l3"); }, nullptr},
        {"a group removed with what it holds", [](auto& d) { d.remove("g2"); }, nullptr},
        {"a line turned into a heading", [&](auto& d) {
             d.edit("l9", "AXRole", value("AXHeading"));
             d.edit("l9", "AXTitle", value("Now a heading"));
         }, "Now a heading"},
    };
    for (const auto& c : cases) {
        Rig rig;
        for (int i = 0; i < 3; ++i) rig.cachedReading();  // the first keeps nothing, the second keeps
        c.change(*rig.desk.desktop);
        const auto [cached, reads] = rig.cachedReading();
        EXPECT_EQ(cached, rig.freshReading()) << c.what;
        if (c.shown) {
            EXPECT_NE(cached.find(c.shown), std::string::npos) << c.what << ": " << cached;
        }
        // And the reading after it, which reuses it, too.
        EXPECT_EQ(rig.cachedReading().first, rig.freshReading()) << c.what;
    }
}

TEST(AccessibilityReadCache, OnlyWhatChangedIsAskedAgain) {
    Rig rig;
    rig.cachedReading();  // keeps nothing
    const int64_t full = rig.cachedReading().second;
    const auto [unchanged, quiet] = rig.cachedReading();
    EXPECT_EQ(unchanged, rig.freshReading());
    rig.desk.desktop->type("ta", "!");
    const auto [typed, afterTyping] = rig.cachedReading();
    EXPECT_EQ(typed, rig.freshReading());
    // A quiet reading asks only what is never kept (the window, the focus, flags); one after an
    // edit adds the edited element and the texts of those above it.
    EXPECT_LT(quiet * 5, full) << quiet << " of " << full;
    EXPECT_LT(afterTyping * 4, full) << afterTyping << " of " << full;
    EXPECT_GT(rig.cache.keptElements(), 40u);
}

TEST(AccessibilityReadCache, InDoubtEverythingIsReadAfresh) {
    const struct {
        const char* what;
        std::string fixture;
        std::function<void(Rig&)> between;
        bool reuse = true;
    } cases[] = {
        {"a reading that asks for everything afresh", workspace(), [](Rig&) {}, false},
        {"an application that reports no element changes",
         workspace(R"("notifications": ["AXValueChanged", "AXTitleChanged"], )"), [](Rig&) {}},
        {"the longest reuse passed", workspace(),
         [](Rig& rig) { rig.desk.advance(AccessibilityReadCache::standardFullReadInterval); }},
        {"after a reset", workspace(), [](Rig& rig) { rig.cache.reset(); }},
    };
    for (const auto& c : cases) {
        Rig rig(c.fixture);
        rig.cachedReading();
        const int64_t full = rig.cachedReading().second;
        c.between(rig);
        EXPECT_GE(rig.cachedReading(c.reuse).second, full) << c.what;
    }
}

TEST(AccessibilityReadCache, WhatAReadingNoLongerReachesIsDropped) {
    Rig rig;
    for (int i = 0; i < 3; ++i) rig.cachedReading();
    const size_t kept = rig.cache.keptElements();
    rig.desk.desktop->remove("g1");
    rig.cachedReading();
    EXPECT_LT(rig.cache.keptElements() + 40, kept);
}

}  // namespace
}  // namespace daxel::readcachetest
