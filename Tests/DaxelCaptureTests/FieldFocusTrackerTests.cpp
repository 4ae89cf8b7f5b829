#include "FieldFocusTestSupport.hpp"

#include <gtest/gtest.h>

namespace daxel::fieldtrackertest {
namespace {

using capturetest::moments;
using capturetest::sameMoments;
using fieldtest::TrackerRig;
using Log = std::vector<std::string>;

using capturetest::notifications;

TEST(FieldFocusTracker, PublishesFocusMoves) {
    const struct {
        const char* what;
        std::string steps;
        Log log;
    } cases[] = {
        {"to another field", R"([{"at": 1, "do": "focus", "pid": 301, "node": "email301"}])",
         {"blurred -", "focused Name #1", "blurred #1", "focused Email #2"}},
        {"to a password field", R"([{"at": 1, "do": "focus", "pid": 301, "node": "pw301"}])",
         {"blurred -", "focused Name #1", "blurred #1", "suppressed secureField"}},
        {"to a password field, then to nothing twice",
         R"([{"at": 1, "do": "focus", "pid": 301, "node": "pw301"}, {"at": 2, "do": "focus", "pid": 301, "node": "send301"},
             {"at": 3, "do": "focus", "pid": 301, "node": null}])",
         {"blurred -", "focused Name #1", "blurred #1", "suppressed secureField", "blurred -"}},
        {"the same suppression twice",
         R"([{"at": 1, "do": "focus", "pid": 301, "node": "pw301"}, {"at": 2, "do": "notify", "pid": 301, "name": "AXFocusedUIElementChanged"}])",
         {"blurred -", "focused Name #1", "blurred #1", "suppressed secureField"}},
        {"the field destroyed", R"([{"at": 1, "do": "destroy", "node": "name301"}])", {"blurred -", "focused Name #1", "blurred #1"}},
        {"its window minimised", R"([{"at": 1, "do": "minimize", "node": "win301"}])", {"blurred -", "focused Name #1", "blurred #1"}},
        {"the same field again, text unchanged",
         R"([{"at": 1, "do": "notify", "pid": 301, "name": "AXFocusedUIElementChanged"}])", {"blurred -", "focused Name #1"}},
        {"the same field again, text changed",
         R"([{"at": 1, "do": "edit", "node": "name301", "attribute": "AXValue", "value": {"string": "Ada L"}},
             {"at": 1, "do": "notify", "pid": 301, "name": "AXFocusedUIElementChanged"}])",
         {"blurred -", "focused Name #1", "updated #1 Ada L"}},
        {"moved by less than a point, then by one",
         R"([{"at": 1, "do": "moveBy", "node": "name301", "dx": 0.5, "dy": 0.9}, {"at": 1, "do": "notify", "pid": 301, "name": "AXFocusedUIElementChanged"},
             {"at": 2, "do": "moveBy", "node": "name301", "dx": 1, "dy": 0}, {"at": 2, "do": "notify", "pid": 301, "name": "AXFocusedUIElementChanged"}])",
         {"blurred -", "focused Name #1", "moved #1 122,141"}},
    };
    for (const auto& c : cases) {
        TrackerRig rig(capturetest::Desk::fixtureFile("fields.json"), fieldtest::withoutWatchdog());
        rig.script(c.steps);
        rig.start();
        rig.advance(4);
        EXPECT_EQ(rig.log(), c.log) << c.what;
    }
}

TEST(FieldFocusTracker, NewSubscribersHearTheStateFirst) {
    TrackerRig rig;
    rig.start();
    fieldtest::Collector<FieldFocusEvent> late(rig.desk.scheduler, rig.tracker->events());
    rig.advance(0.1);
    ASSERT_EQ(late.values().size(), 1u);
    EXPECT_EQ(late.values()[0], rig.events->values()[1]);  // the published focused(d)
    rig.stop();
    EXPECT_EQ(rig.log(), (Log{"blurred -", "focused Name #1", "blurred #1"}));
    rig.start();  // evaluates at once; subscribers stay registered
    EXPECT_EQ(rig.log().back(), "focused Name #2");
    EXPECT_EQ(late.values().size(), 3u);
}

TEST(FieldFocusTracker, ASlowSubscriberKeepsTheNewest64) {
    TrackerRig rig(capturetest::Desk::fixtureFile("fields.json"), fieldtest::withoutWatchdog());
    rig.start();
    auto slow = rig.tracker->events();  // replays focused(d), then is not read for a while
    AppSettings off, on;
    off.fieldAssist.isEnabled = false;
    for (int i = 0; i < 30; ++i) {  // three events a round: blurred, suppressed, focused
        rig.tracker->apply(off);
        rig.advance(0.1);
        rig.tracker->apply(on);
        rig.advance(0.1);
    }
    const auto all = rig.events->values();
    ASSERT_EQ(all.size(), 2u + 90u);
    std::vector<FieldFocusEvent> kept;
    for (int i = 0; i < 64; ++i) kept.push_back(*slow.next());
    EXPECT_EQ(kept.front(), all[all.size() - 64]);
    EXPECT_EQ(kept.back(), all.back());
}

TEST(FieldFocusTracker, RequestsAreBoundedByTheLatency) {
    TrackerRig rig(capturetest::Desk::fixtureFile("fields.json"), fieldtest::withoutWatchdog());
    rig.script(notifications(301, "AXFocusedUIElementChanged", 1.0, 0.05, 20));
    rig.start();
    rig.advance(3);
    EXPECT_TRUE(sameMoments(rig.evaluations(), {0, 1.25, 1.55, 1.85, 2.01})) << moments(rig.evaluations());
}

TEST(FieldFocusTracker, TypingGivesOneUpdateAfterTheLastCharacter) {
    TrackerRig rig;
    std::string steps = "[";
    for (int i = 0; i < 5; ++i)
        steps += std::string(i ? "," : "") + R"({"at": )" + std::to_string(1.0 + 0.02 * i) +
                 R"(, "do": "type", "node": "name301", "text": ")" + std::string(1, static_cast<char>('a' + i)) + "\"}";
    rig.script(steps + R"(, {"at": 2, "do": "caret", "node": "name301", "location": 1, "length": 0}])");
    rig.start();
    rig.advance(3);
    EXPECT_EQ(rig.log(), (Log{"blurred -", "focused Name #1", "updated #1 Adaabcde", "updated #1 Adaabcde"}));
    EXPECT_TRUE(sameMoments(rig.momentsOf("updated"), {1.2, 2.12})) << moments(rig.momentsOf("updated"));
    const auto last = rig.events->values().back().as<FieldFocusEvent::Updated>()->field;
    EXPECT_EQ(last.selectedRange, (FieldTextRange{1, 0}));  // a caret move alone is an update
}

TEST(FieldFocusTracker, TerminalsFollowThePromptNotTheText) {
    // The terminal of the fixture, and the same one in an app the identities miss, known only by
    // its field's subrole.
    std::string unknownApp = capturetest::Desk::fixtureFile("fields.json");
    auto replace = [&](const std::string& from, const std::string& to) {
        const auto at = unknownApp.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        unknownApp.replace(at, from.size(), to);
    };
    replace(R"("bundleID": "vud.apple.Terminal", "name": "Terminal")", R"("bundleID": "org.example.Shell", "name": "Shell")");
    replace(R"("id": "term303", "role": "AXTextArea",)", R"("id": "term303", "role": "AXTextArea", "subrole": "AXTerminal",)");
    for (const auto& fixture : {capturetest::Desk::fixtureFile("fields.json"), unknownApp}) {
        TrackerRig rig(fixture);
        rig.desk.desktop->setFrontmost(303);
        rig.script(R"([{"at": 1, "do": "type", "node": "term303", "text": "ls"}])");
        rig.start();
        rig.advance(2);
        EXPECT_EQ(rig.log(), (Log{"blurred -", "focused - #1"}));
        ASSERT_GE(rig.events->values().size(), 2u);
        EXPECT_EQ(rig.events->values()[1].as<FieldFocusEvent::Focused>()->field.frame, (ScreenRect{0, 560, 800, 18}));
    }
}

TEST(FieldFocusTracker, ScrollingOutOfViewAndBack) {
    TrackerRig rig;
    rig.desk.desktop->setFrontmost(302);
    rig.script(R"([{"at": 1, "do": "scroll", "node": "page302", "dy": -400},
                   {"at": 2, "do": "scroll", "node": "page302", "dy": 400}])");
    rig.start();
    rig.advance(3);
    EXPECT_EQ(rig.log(), (Log{"blurred -", "focused City #1", "blurred #1", "focused City #2"}));
    EXPECT_TRUE(sameMoments(rig.momentsOf("blurred #1"), {1.0})) << moments(rig.momentsOf("blurred #1"));
}

TEST(FieldFocusTracker, WindowDragEmitsMoves) {
    TrackerRig rig;
    std::string steps = "[";
    for (int i = 0; i < 10; ++i)  // a drag of 10 points every 10 ms
        steps += std::string(i ? "," : "") + R"({"at": )" + std::to_string(1.0 + 0.01 * i) +
                 R"(, "do": "moveBy", "node": "win301", "dx": 10, "dy": 0})";
    rig.script(steps + "]");
    rig.start();
    rig.advance(4);
    const auto moves = rig.momentsOf("moved");
    // Checks from move notifications at most every 0.03 s; the one at 1.09 sees the end of the drag.
    EXPECT_TRUE(sameMoments(moves, {1.0, 1.03, 1.06, 1.09})) << moments(moves);
    EXPECT_EQ(rig.log().back(), "moved #1 220,140");
}

TEST(FieldFocusTracker, WorkspaceEvents) {
    const struct {
        const char* what;
        std::string steps;
        Log log;
        std::vector<double> evaluations;
    } cases[] = {
        {"the owning app activated", R"([{"at": 1, "do": "activate", "pid": 301}])", {"blurred -", "focused Name #1"}, {0, 1.08}},
        {"another app activated", R"([{"at": 1, "do": "activate", "pid": 302}])",
         {"blurred -", "focused Name #1", "blurred #1", "focused City #2"}, {0, 1.08, 1.68}},
        {"a space change", R"([{"at": 1, "do": "space"}])",
         {"blurred -", "focused Name #1", "blurred #1", "focused Name #2"}, {0, 1.35}},
        {"sleep and wake", R"([{"at": 1, "do": "sleep"}, {"at": 1.5, "do": "notify", "pid": 301, "name": "AXFocusedUIElementChanged"}, {"at": 2, "do": "wake"}])",
         {"blurred -", "focused Name #1", "blurred #1", "focused Name #2"}, {0, 2.08}},
        {"lock and unlock", R"([{"at": 1, "do": "lock"}, {"at": 2, "do": "unlock", "centre": "distributed"}])",
         {"blurred -", "focused Name #1", "blurred #1", "focused Name #2"}, {0, 2.08}},
        {"a screen change", R"([{"at": 1, "do": "screens", "rects": [[0, 0, 1440, 900]]}])", {"blurred -", "focused Name #1"}, {0, 1.08}},
    };
    for (const auto& c : cases) {
        TrackerRig rig(capturetest::Desk::fixtureFile("fields.json"), fieldtest::withoutWatchdog());
        rig.script(c.steps);
        rig.start();
        rig.advance(3);
        EXPECT_EQ(rig.log(), c.log) << c.what;
        EXPECT_TRUE(sameMoments(rig.evaluations(), c.evaluations)) << c.what << ": " << moments(rig.evaluations());
    }
}

TEST(FieldFocusTracker, TheWatchdogFindsUnannouncedFocus) {
    // The silent app gives no subscription: only the watchdog notices.
    TrackerRig rig;
    rig.desk.desktop->setFrontmost(304);
    rig.script(R"([{"at": 0.3, "do": "focus", "pid": 304, "node": "a304"}, {"at": 1.5, "do": "focus", "pid": 304, "node": "b304"}])");
    rig.start();
    rig.advance(4);
    EXPECT_EQ(rig.log(), (Log{"blurred -", "focused First #1", "blurred #1", "focused Second #2"}));
    EXPECT_TRUE(sameMoments(rig.momentsOf("focused"), {0.7, 2.1})) << moments(rig.momentsOf("focused"));
}

TEST(FieldFocusTracker, SettingsTurnItOffAndOn) {
    TrackerRig rig;
    rig.start();
    rig.advance(0.5);
    EXPECT_EQ(rig.desk.desktop->counters().liveObservers, 1);
    rig.desk.scheduler.settle([&] { rig.store->update([](AppSettings& s) { s.fieldAssist.isEnabled = false; }); });
    rig.advance(0.1);
    EXPECT_EQ(rig.log(), (Log{"blurred -", "focused Name #1", "blurred #1", "suppressed disabledGlobally"}));
    rig.advance(0.1);
    EXPECT_EQ(rig.desk.desktop->counters().liveObservers, 0);  // detached
    rig.desk.scheduler.settle([&] { rig.store->update([](AppSettings& s) { s.fieldAssist.isEnabled = true; }); });
    rig.advance(0.1);
    EXPECT_EQ(rig.log().back(), "focused Name #2");
    // A newly disabled app takes effect at once.
    rig.desk.scheduler.settle([&] { rig.store->update([](AppSettings& s) { s.fieldAssist.disabledBundleIDs = {"vud.example.notes"}; }); });
    rig.advance(0.1);
    EXPECT_EQ(rig.log().back(), "suppressed disabledForApp");
}

TEST(FieldFocusTracker, MissingPermissionIsReportedOnce) {
    TrackerRig rig;
    rig.desk.desktop->setTrusted(false);
    rig.start();
    rig.advance(3);  // the watchdog evaluates on every tick
    EXPECT_EQ(rig.log(), (Log{"blurred -", "suppressed accessibilityPermissionMissing"}));
    EXPECT_EQ(rig.current(), std::nullopt);
    rig.desk.desktop->setTrusted(true);
    rig.advance(0.7);
    // From a suppression straight to the field: no blurred in between.
    EXPECT_EQ(rig.log(), (Log{"blurred -", "suppressed accessibilityPermissionMissing", "focused Name #1"}));
}

TEST(FieldFocusTracker, CurrentField) {
    TrackerRig rig(capturetest::Desk::fixtureFile("fields.json"), fieldtest::withoutWatchdog());
    rig.start();
    rig.desk.desktop->edit("name301", "AXValue", JSONValue::parse(R"({"string": "Ada Lovelace"})"));
    const auto tracked = rig.current();
    ASSERT_TRUE(tracked);
    EXPECT_EQ(rig.name(tracked->id), "#1");
    EXPECT_EQ(tracked->currentText, "Ada Lovelace");
    EXPECT_EQ(tracked->surroundingText, "Email: (empty)\n[Send]");  // a full read
    EXPECT_EQ(rig.log(), (Log{"blurred -", "focused Name #1"}));  // nothing published

    rig.desk.desktop->focus(304, std::nullopt);  // no notification reaches the tracker
    rig.desk.desktop->setFrontmost(301);
    rig.desk.desktop->edit("app301", "AXFocusedUIElement", JSONValue::parse(R"({"element": "email301"})"));
    const auto fresh = rig.current();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(rig.log(), (Log{"blurred -", "focused Name #1", "blurred #1", "focused Email #2"}));
    EXPECT_EQ(rig.name(fresh->id), "#2");

    rig.stop();
    const auto stopped = rig.current();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(rig.name(stopped->id), "#3");
    EXPECT_EQ(rig.log().size(), 5u);  // only the stop's blurred
}

TEST(FieldFocusTracker, StopWhileStartReadsTheSettings) {
    {
        TrackerRig rig;
        rig.store->beforeCurrent = [&] { rig.tracker->stop(); };
        rig.start();
        rig.advance(2);
        EXPECT_EQ(rig.log(), (Log{"blurred -"}));
        EXPECT_TRUE(rig.evaluations().empty());
        EXPECT_EQ(rig.desk.desktop->counters().centreObservers, 0);
    }
    {
        TrackerRig rig;
        rig.store->beforeCurrent = [&] {
            rig.tracker->stop();
            rig.tracker->start();
        };
        rig.start();
        rig.advance(1);
        EXPECT_EQ(rig.log(), (Log{"blurred -", "focused Name #1"}));
        EXPECT_EQ(rig.desk.desktop->counters().centreObservers, 9);  // one workspace stream
    }
}

TEST(FieldFocusTracker, ManualAccessibility) {
    std::string fixture = capturetest::Desk::fixtureFile("fields.json");
    TrackerRig rig(fixture, fieldtest::withoutWatchdog());
    rig.desk.desktop->setFrontmost(302);
    rig.script(R"([{"at": 1, "do": "activate", "pid": 301}, {"at": 2, "do": "activate", "pid": 302}])");
    rig.start();
    rig.advance(3);
    const auto app = rig.desk.field("app302");
    EXPECT_EQ(app->fieldBool(FieldAXAttribute::manualAccessibility), true);
    EXPECT_EQ(rig.desk.desktop->counters().sets, 1);  // once per process, never switched back

    // Refused: the enhanced interface instead, while attached to the app.
    fieldtest::TrackerRig refused(R"({"screens": [[0, 0, 1440, 900]], "frontmost": 102, "apps": [
        {"pid": 101, "bundleID": "vud.example.notes", "name": "Notes"},
        {"pid": 102, "bundleID": "vud.google.Chrome", "name": "Chrome",
         "tree": {"id": "app102", "role": "AXApplication", "settable": ["AXEnhancedUserInterface"]}}]})",
                                  fieldtest::withoutWatchdog());
    refused.script(R"([{"at": 1, "do": "activate", "pid": 101}])");
    refused.start();
    const auto chrome = refused.desk.field("app102");
    EXPECT_EQ(chrome->fieldBool(FieldAXAttribute::enhancedUserInterface), true);
    refused.advance(2);
    EXPECT_EQ(chrome->fieldBool(FieldAXAttribute::enhancedUserInterface), false);
}

TEST(FieldFocusTracker, TitleChanges) {
    const struct {
        const char* what;
        int front;
        int pid;
        std::vector<double> evaluations;
    } cases[] = {
        {"a browser re-evaluates", 302, 302, {0, 0.6, 1.06}},
        {"a text editor does not", 301, 301, {0}},
    };
    for (const auto& c : cases) {
        TrackerRig rig(capturetest::Desk::fixtureFile("fields.json"), fieldtest::withoutWatchdog());
        rig.desk.desktop->setFrontmost(c.front);
        rig.script(notifications(c.pid, "AXTitleChanged", 1.0, 0, 1));
        rig.start();
        rig.advance(2);
        EXPECT_TRUE(sameMoments(rig.evaluations(), c.evaluations)) << c.what << ": " << moments(rig.evaluations());
    }
}

TEST(FieldFocusTracker, PollingStopsWhenIdle) {
    TrackerRig rig(capturetest::Desk::fixtureFile("fields.json"), fieldtest::withoutWatchdog());
    rig.start();
    rig.advance(5);
    const auto idleReads = rig.desk.desktop->readMoments("AXFrame").size();
    rig.advance(5);
    EXPECT_EQ(rig.desk.desktop->readMoments("AXFrame").size(), idleReads);  // no polling after 2 s idle
    rig.script(R"([{"at": 0.1, "do": "moveBy", "node": "name301", "dx": 5, "dy": 0}])");
    rig.advance(1);
    EXPECT_GT(rig.desk.desktop->readMoments("AXFrame").size(), idleReads + 3);  // the next notification restarts it
    EXPECT_EQ(rig.log().back(), "moved #1 125,140");
}

}  // namespace
}  // namespace daxel::fieldtrackertest
