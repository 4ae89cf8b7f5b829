#include "CaptureTestSupport.hpp"

#include "DaxelCore/Support/DaxelError.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace daxel::sourcetest {
namespace {

using capturetest::moments;
using capturetest::sameMoments;
using capturetest::SourceRig;

using capturetest::notifications;

TEST(ContextCaptureSource, NotificationsAreDebounced) {
    const struct {
        const char* what;
        std::string steps;
        double until;
        std::vector<double> readings;
    } cases[] = {
        // Session start reads at once; the poll's first tick is 3 s later (15 s once notifications flow).
        {"one structural notification", notifications(101, "AXTitleChanged", 1.0, 0, 1), 3.5, {0, 1.6, 3.0}},
        {"a burst every 0.3 s is read at the cap, then in a new window",
         notifications(101, "AXTitleChanged", 5.0, 0.3, 20), 12.0, {0, 3.0, 9.0, 11.3}},
        {"value changes are debounced alike", notifications(101, "AXValueChanged", 4.0, 0.3, 3), 6.0, {0, 3.0, 5.2}},
        {"notifications of another process are not followed", notifications(102, "AXTitleChanged", 1.0, 0, 1), 3.5, {0, 3.0}},
    };
    for (const auto& c : cases) {
        SourceRig rig;
        rig.script(c.steps);
        rig.open();
        rig.advanceTo(c.until);
        EXPECT_TRUE(sameMoments(rig.readings(), c.readings)) << c.what << ": " << moments(rig.readings());
    }
}

TEST(ContextCaptureSource, IdleValueChangesWidenTheLatencyCap) {
    SourceRig rig;
    // Value changes every 0.35 s for four minutes that change nothing on screen.
    rig.script(notifications(101, "AXValueChanged", 1.0, 0.35, 690));
    rig.open();
    std::vector<double> caps{rig.source->eventLatency()};
    for (int step = 0; step < 2400; ++step) {
        rig.advance(0.1);
        if (rig.source->eventLatency() != caps.back()) caps.push_back(rig.source->eventLatency());
    }
    EXPECT_EQ(caps, (std::vector<double>{4, 8, 16, 32, 60}));
    // One structural notification brings the cap back at once; so does a reading that emits.
    rig.script(R"([{"at": 0.1, "do": "notify", "pid": 101, "name": "AXTitleChanged"}])");
    rig.advance(0.2);
    EXPECT_EQ(rig.source->eventLatency(), 4);
}

TEST(ContextCaptureSource, PollWaits) {
    const struct {
        const char* what;
        int front;
        bool lowPower;
        std::string steps;
        double until;
        std::vector<double> readings;
    } cases[] = {
        {"backing off without change (no notifications from this app)", 105, false, "[]", 110,
         {0, 3, 7.8, 15.48, 27.768, 47.4288, 77.4288, 107.4288}},
        {"a poll that emits starts again at 3 s", 105, false,
         R"([{"at": 20, "do": "edit", "node": "body105", "attribute": "AXValue", "value": {"string": "milk eggs bread butter cheese apples pears plums"}}])",
         40, {0, 3, 7.8, 15.48, 27.768, 30.768, 35.568}},
        {"notifications flowing and low power", 101, true, "[]", 250, {0, 6, 36, 66, 96, 135.3216, 195.3216}},
    };
    for (const auto& c : cases) {
        SourceRig rig;
        rig.desk.desktop->setFrontmost(c.front);
        rig.desk.desktop->setLowPower(c.lowPower);
        rig.script(c.steps);
        rig.open();
        rig.advanceTo(c.until);
        EXPECT_TRUE(sameMoments(rig.readings(), c.readings)) << c.what << ": " << moments(rig.readings());
    }
}

TEST(ContextCaptureSource, SleepAndLock) {
    using C = CaptureCondition;
    enum Event { willSleep, didWake, screenLocked, screenUnlocked };
    const std::string stepNames[] = {"sleep", "wake", "lock", "unlock"};
    // State before: 0 active, 1 asleep, 2 locked, 3 asleep and locked.
    const std::string reach[] = {"[]", R"([{"at": 0.1, "do": "sleep"}])", R"([{"at": 0.1, "do": "lock"}])",
                                 R"([{"at": 0.1, "do": "sleep"}, {"at": 0.2, "do": "lock"}])"};
    const C sleepC = C::suspended(PauseReason::systemSleep), lockC = C::suspended(PauseReason::screenLocked);
    const struct {
        int before;
        Event event;
        C condition;
        bool readsAfterSettling;
    } table[] = {
        {0, willSleep, sleepC, false}, {0, didWake, C::active(), false}, {0, screenLocked, lockC, false}, {0, screenUnlocked, C::active(), false},
        {1, willSleep, sleepC, false}, {1, didWake, C::active(), true},  {1, screenLocked, sleepC, false}, {1, screenUnlocked, sleepC, false},
        {2, willSleep, sleepC, false}, {2, didWake, lockC, false},       {2, screenLocked, lockC, false}, {2, screenUnlocked, C::active(), true},
        {3, willSleep, sleepC, false}, {3, didWake, lockC, false},       {3, screenLocked, sleepC, false}, {3, screenUnlocked, sleepC, false},
    };
    for (const auto& row : table) {
        SourceRig rig;
        rig.script(reach[row.before]);
        rig.open();
        rig.advanceTo(1.0);
        // The lock is reported by one centre only, so one event is one step of the table.
        const std::string centre = row.event == screenLocked || row.event == screenUnlocked ? R"(, "centre": "workspace")" : "";
        rig.script(R"([{"at": 0, "do": ")" + stepNames[row.event] + R"(")" + centre + "}]");
        rig.advanceTo(2.0);
        const std::string label = "state " + std::to_string(row.before) + ", " + stepNames[row.event];
        EXPECT_EQ(rig.source->currentCondition(), row.condition) << label;
        const bool read = !rig.readingsBetween(1.0, 2.0).empty();
        EXPECT_EQ(read, row.readsAfterSettling) << label << ": " << moments(rig.readingsBetween(1.0, 2.0));
        if (row.readsAfterSettling) {
            EXPECT_TRUE(sameMoments(rig.readingsBetween(1.0, 2.0), {1.25})) << label;
        }
    }
}

TEST(ContextCaptureSource, SleepCancelsPendingReadingsAndPollTicks) {
    SourceRig rig;
    rig.script(R"([{"at": 1.0, "do": "notify", "pid": 101, "name": "AXTitleChanged"}, {"at": 1.3, "do": "sleep"},
                   {"at": 1.4, "do": "activate", "pid": 102},
                   {"at": 20, "do": "wake", "centre": "workspace"}])");
    rig.open();
    rig.advanceTo(19.0);
    // No reading at 1.6 (cancelled), none at the poll tick at 3 s, none after the activation.
    EXPECT_TRUE(sameMoments(rig.readings(), {0})) << moments(rig.readings());
    rig.advanceTo(21.0);
    EXPECT_TRUE(sameMoments(rig.readingsBetween(19, 21), {20.25})) << moments(rig.readings());
    EXPECT_EQ(rig.source->currentCondition(), CaptureCondition::active());
}

TEST(ContextCaptureSource, SessionsReplaceEachOther) {
    SourceRig rig;
    rig.open();
    rig.advance(0);
    ASSERT_EQ(rig.emittedCount(), 1u);
    auto firstEnded = rig.streamEnded;
    auto first = std::move(rig.consumer);
    rig.open();  // a second subscription finishes the first stream
    rig.advance(0.5);
    EXPECT_TRUE(*firstEnded);
    EXPECT_EQ(rig.source->abandonedSessionCount(), 1u);
    rig.desk.scheduler.settle([&] { first.reset(); });
    // Only the new session reads: one reading at its start (a duplicate, not yielded) and its own polls.
    rig.advanceTo(3.5);
    EXPECT_TRUE(sameMoments(rig.readings(), {0, 0, 3.0})) << moments(rig.readings());
}

TEST(ContextCaptureSource, OwnAndExcludedApplications) {
    SourceRig rig;
    std::vector<CaptureCondition> published;
    auto conditions = std::make_shared<AsyncStream<CaptureCondition>>(rig.source->conditionUpdates());
    std::mutex m;
    std::unique_ptr<Task<void>> listener;
    rig.desk.scheduler.settle([&] {
        listener = std::make_unique<Task<void>>([&, conditions](std::stop_token token) {
            while (auto c = conditions->next(token)) {
                std::lock_guard lock(m);
                published.push_back(*c);
            }
        });
    });
    rig.script(R"([{"at": 1, "do": "activate", "pid": 104}, {"at": 2, "do": "activate", "pid": 103},
                   {"at": 3, "do": "notify", "pid": 103, "name": "AXTitleChanged"},
                   {"at": 4, "do": "activate", "pid": 105}])");
    rig.open();
    rig.advanceTo(1.9);
    // The own application: nothing read, nothing published, the editor's observer stays.
    EXPECT_TRUE(sameMoments(rig.readings(), {0})) << moments(rig.readings());
    EXPECT_EQ(rig.desk.desktop->counters().liveObservers, 1);
    rig.advanceTo(3.9);
    EXPECT_EQ(rig.source->currentCondition(), CaptureCondition::excluded(DropReason::sensitiveApp("vud.bitwarden.desktop")));
    EXPECT_EQ(rig.desk.desktop->counters().liveObservers, 0);
    EXPECT_TRUE(sameMoments(rig.readings(), {0})) << "the excluded window is never read: " << moments(rig.readings());
    rig.advanceTo(5.0);
    EXPECT_EQ(rig.emittedCount(), 2u);
    EXPECT_EQ(rig.emitted.back().app.name, "Notes");
    rig.desk.scheduler.settle([&] { listener.reset(); });
    const std::vector<CaptureCondition> expected{
        CaptureCondition::active(), CaptureCondition::excluded(DropReason::sensitiveApp("vud.bitwarden.desktop")),
        CaptureCondition::active()};
    EXPECT_EQ(published, expected);
}

TEST(ContextCaptureSource, RetriesAndManualAccessibility) {
    auto settings = capturetest::standardSettings();
    settings.minimumInterval = 30;
    SourceRig rig(capturetest::Desk::fixtureFile("workspace.json"), settings);
    rig.script(R"([{"at": 5, "do": "edit", "node": "body101", "attribute": "AXValue", "value": {"string": "Something entirely different is on screen now, a long list of other words"}},
                   {"at": 5, "do": "notify", "pid": 101, "name": "AXValueChanged"}])");
    rig.open();
    rig.advanceTo(6.0);
    ASSERT_TRUE(rig.source->pendingRetry());
    EXPECT_EQ(rig.source->pendingRetry()->secondsSince(capturetest::wallStart), 30.0);
    rig.advanceTo(30.5);
    EXPECT_EQ(rig.emittedCount(), 2u);
    EXPECT_NEAR(rig.emittedAt.back(), 30.0, 1e-6);
    EXPECT_FALSE(rig.source->pendingRetry());

    // An Electron application that shows no window yet is asked once per process to expose its
    // tree; it accepts, and the window is read again 1 s later.
    rig.script(R"([{"at": 0.1, "do": "activate", "pid": 106}, {"at": 5, "do": "activate", "pid": 101},
                   {"at": 10, "do": "activate", "pid": 106}])");
    rig.advanceTo(32.0);
    EXPECT_EQ(rig.desk.desktop->counters().sets, 1);
    EXPECT_TRUE(sameMoments(rig.readingsBetween(30.5, 32.0), {30.85, 31.85})) << moments(rig.readingsBetween(30.5, 32));
    rig.advanceTo(42.0);
    EXPECT_EQ(rig.desk.desktop->counters().sets, 1);

    // A Chromium-family browser that refuses is never asked again.
    rig.script(R"([{"at": 0.1, "do": "activate", "pid": 102}, {"at": 2, "do": "activate", "pid": 101},
                   {"at": 4, "do": "activate", "pid": 102}])");
    rig.advance(6);
    EXPECT_EQ(rig.desk.desktop->counters().sets, 2);
}

TEST(ContextCaptureSource, TrustSnapshotsAndConditions) {
    SourceRig rig;
    // Without a session, settings are only stored, and a snapshot leaves the detector alone.
    rig.source->apply(capturetest::standardSettings());
    rig.advance(1);
    EXPECT_TRUE(rig.readings().empty());
    auto snap = rig.source->snapshot();
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->documentPath, "/home/me/Plan.txt");
    EXPECT_EQ(rig.source->latestObservation(), snap);
    rig.open();
    rig.advance(0);
    EXPECT_EQ(rig.emittedCount(), 1u);  // still a new context for the detector

    rig.desk.desktop->setFrontmost(103);
    EXPECT_THROW(
        {
            try {
                rig.source->snapshot();
            } catch (const DaxelError& e) {
                EXPECT_EQ(e, DaxelError::captureExcluded(DropReason::sensitiveApp("vud.bitwarden.desktop")));
                throw;
            }
        },
        DaxelError);
    EXPECT_EQ(rig.source->currentCondition(), CaptureCondition::active());  // a snapshot publishes nothing

    // Trust lost: the next live reading ends the stream.
    rig.desk.desktop->setFrontmost(101);
    rig.desk.desktop->setTrusted(false);
    rig.advance(3.5);
    EXPECT_TRUE(rig.ended());
    EXPECT_EQ(rig.source->permissionStatus(), PermissionStatus::notDetermined);
    rig.source->requestPermission();
    EXPECT_EQ(rig.source->permissionStatus(), PermissionStatus::denied);
    EXPECT_THROW(rig.source->snapshot(), DaxelError);
}

// The wall clock set back an hour while the editor is known: its next change is still captured at
// once, not an hour later when the clock has caught up with the old emission times.
TEST(ContextCaptureSource, WallClockSetBack) {
    auto settings = capturetest::standardSettings();
    settings.minimumInterval = 30;
    SourceRig rig(capturetest::Desk::fixtureFile("workspace.json"), settings);
    rig.script(R"([{"at": 50, "do": "shiftClock", "by": -3600},
                   {"at": 60, "do": "edit", "node": "body101", "attribute": "AXValue", "value": {"string": "An entirely new plan replaces the old one with many other words on screen"}},
                   {"at": 60, "do": "notify", "pid": 101, "name": "AXValueChanged"}])");
    rig.open();
    rig.advanceTo(61.0);
    ASSERT_EQ(rig.emittedCount(), 2u);
    EXPECT_NEAR(rig.emittedAt.back(), 60.6, 1e-6);
    EXPECT_FALSE(rig.source->pendingRetry());
}

// One pending retry at a time: a later deferral keeps the earlier date, an earlier one replaces
// it, an emitted reading cancels it.
TEST(ContextCaptureSource, PendingRetryKeepsTheEarlierDate) {
    auto settings = capturetest::standardSettings();
    settings.minimumInterval = 30;
    SourceRig rig(capturetest::Desk::fixtureFile("workspace.json"), settings);
    auto body = [](double at, const std::string& text) {
        return R"({"at": )" + std::to_string(at) + R"(, "do": "edit", "node": "body101", "attribute": "AXValue", "value": {"string": ")" +
               text + R"("}}, {"at": )" + std::to_string(at) + R"(, "do": "notify", "pid": 101, "name": "AXValueChanged"})";
    };
    auto title = [](double at, const std::string& text) {
        return R"({"at": )" + std::to_string(at) + R"(, "do": "edit", "node": "win101", "attribute": "AXTitle", "value": {"string": ")" +
               text + R"("}}, {"at": )" + std::to_string(at) + R"(, "do": "notify", "pid": 101, "name": "AXTitleChanged"})";
    };
    rig.script("[" + body(5, "first rewrite of the whole plan with entirely different words in it") + "," +
               title(7, "Other.txt") + "," +
               body(9, "second rewrite that again shares nothing with any earlier version at all") + "," +
               title(11, "Plan.txt") + "," + title(13, "Other.txt") + "]");
    rig.open();
    auto retryAt = [&]() -> std::optional<double> {
        auto r = rig.source->pendingRetry();
        if (!r) return std::nullopt;
        return r->secondsSince(capturetest::wallStart);
    };
    const struct {
        double at;
        std::optional<double> retry;
        const char* what;
    } checks[] = {
        {6, 30.0, "Plan.txt changed within the minimum interval"},
        {8, std::nullopt, "Other.txt is a new context and is emitted, which cancels the retry"},
        {10, 37.6, "Other.txt changed within its minimum interval"},
        {12, 30.0, "Plan.txt again: its earlier date replaces the later one"},
        {14, 30.0, "Other.txt again: its later date leaves the earlier one"},
    };
    for (const auto& c : checks) {
        rig.advanceTo(c.at);
        auto r = retryAt();
        ASSERT_EQ(r.has_value(), c.retry.has_value()) << c.what;
        if (r) {
            EXPECT_NEAR(*r, *c.retry, 1e-6) << c.what;
        }
    }
}

TEST(ContextCaptureSource, AbandonedSessionsStayBounded) {
    SourceRig rig;
    std::vector<AsyncStream<CaptureObservation>> streams;
    for (int i = 0; i < 34; ++i) streams.push_back(rig.source->observations());
    EXPECT_EQ(rig.source->abandonedSessionCount(), 33u);
    streams.push_back(rig.source->observations());  // the 34th replaced session empties the set first
    EXPECT_EQ(rig.source->abandonedSessionCount(), 1u);
    EXPECT_EQ(streams.front().next(), std::nullopt);  // a replaced stream is finished
    rig.advance(0);
    EXPECT_EQ(streams.back().next()->windowTitle, "Plan.txt");
}

TEST(ContextCaptureSource, UnobservableApplicationIsAskedOncePerVisit) {
    SourceRig rig;
    rig.desk.desktop->setFrontmost(105);
    rig.script(R"([{"at": 1, "do": "activate", "pid": 105}, {"at": 2, "do": "activate", "pid": 101},
                   {"at": 3, "do": "activate", "pid": 105}])");
    rig.open();
    rig.advanceTo(1.5);
    EXPECT_EQ(rig.desk.desktop->counters().observersCreated, 1);
    rig.advanceTo(3.5);
    EXPECT_EQ(rig.desk.desktop->counters().observersCreated, 3);  // notes, editor, notes again
}


/// Two applications: a notes window (a heading, lines in a group, a nested group, a text area
/// with focus) and a second one to switch to.
std::string changingWorkspace() {
    using capturetest::staticText;
    const std::string notes = capturetest::windowNode(
        101, "Plans",
        R"({"id": "h1", "role": "AXHeading", "title": "Week"},
           {"id": "g1", "role": "AXGroup", "children": [)" +
            staticText("s1", "First line") + "," + staticText("s2", "Second line") + "," +
            R"({"id": "g2", "role": "AXGroup", "children": [)" + staticText("s3", "Deep line") + R"(]}]},
           {"id": "ta", "role": "AXTextArea", "value": "Draft"})");
    const std::string other =
        capturetest::windowNode(102, "Inbox", staticText("m1", "One message") + "," + staticText("m2", "Another"));
    return R"({"trusted": true, "frontmost": 101, "apps": [)" +
           capturetest::appFixture("vud.example.plans", "Plans", notes, 101) +
           "," + capturetest::appFixture("vud.example.mail", "Mail", other, 102) + "]}";
}

TEST(ContextCaptureSource, ScriptedChangesEmitTheirObservations) {
    SourceRig rig(changingWorkspace());
    rig.desk.desktop->focus(101, std::string("ta"));
    const auto value = [](const std::string& text) { return R"({"string": ")" + text + R"("})"; };
    // Each change as the application reports it: the edit, then its notification.
    rig.script(R"([
        {"at": 1.0, "do": "edit", "node": "s2", "attribute": "AXValue", "value": )" + value("Second line, renamed") + R"(},
        {"at": 1.0, "do": "notify", "pid": 101, "name": "AXValueChanged"},
        {"at": 3.0, "do": "type", "node": "ta", "text": " and more"},
        {"at": 3.0, "do": "notify", "pid": 101, "name": "AXValueChanged"},
        {"at": 6.0, "do": "insert", "node": "g1", "index": 1, "child": {"id": "s9", "role": "AXStaticText", "value": "Added line"}},
        {"at": 6.0, "do": "notify", "pid": 101, "name": "AXValueChanged"},
        {"at": 9.0, "do": "remove", "node": "s1"},
        {"at": 9.0, "do": "notify", "pid": 101, "name": "AXValueChanged"},
        {"at": 12.0, "do": "edit", "node": "win101", "attribute": "AXTitle", "value": )" + value("Plans, week two") + R"(},
        {"at": 12.0, "do": "notify", "pid": 101, "name": "AXTitleChanged"},
        {"at": 14.0, "do": "edit", "node": "s3", "attribute": "AXValue", "value": )" + value("Deep line, edited") + R"(},
        {"at": 14.0, "do": "notify", "pid": 101, "name": "AXValueChanged"},
        {"at": 17.0, "do": "notify", "pid": 101, "name": "AXValueChanged"},
        {"at": 20.0, "do": "activate", "pid": 102},
        {"at": 23.0, "do": "edit", "node": "s9", "attribute": "AXValue", "value": )" + value("Added line, changed meanwhile") + R"(},
        {"at": 23.0, "do": "edit", "node": "m2", "attribute": "AXValue", "value": )" + value("Another, edited") + R"(},
        {"at": 23.0, "do": "notify", "pid": 102, "name": "AXValueChanged"},
        {"at": 27.0, "do": "activate", "pid": 101}
    ])");
    rig.open();
    rig.advanceTo(17.5);
    // The readings so far reused what earlier ones found.
    EXPECT_GT(rig.source->keptElements(), 0u);
    rig.advanceTo(32.0);
    struct Emitted {
        double at;
        std::string title, text, field;
        bool operator==(const Emitted&) const = default;
    };
    std::vector<Emitted> seen;
    {
        std::lock_guard lock(rig.mutex);
        for (size_t i = 0; i < rig.emitted.size(); ++i)
            seen.push_back({std::round(rig.emittedAt[i] * 1000) / 1000, rig.emitted[i].windowTitle.value_or(""),
                            rig.emitted[i].visibleText, rig.emitted[i].focusedFieldText.value_or("")});
    }
    const std::string typed = "Draft and more";
    const std::vector<Emitted> expected = {
        {0, "Plans", "Week\nFirst line\nSecond line\nDeep line\nDraft", "Draft"},
        {1.6, "Plans", "Week\nFirst line\nSecond line, renamed\nDeep line\nDraft", "Draft"},
        {3.0, "Plans", "Week\nFirst line\nSecond line, renamed\nDeep line\n" + typed, typed},
        {6.6, "Plans", "Week\nFirst line\nAdded line\nSecond line, renamed\nDeep line\n" + typed, typed},
        {9.6, "Plans", "Week\nAdded line\nSecond line, renamed\nDeep line\n" + typed, typed},
        {12.6, "Plans, week two", "Week\nAdded line\nSecond line, renamed\nDeep line\n" + typed, typed},
        {14.6, "Plans, week two", "Week\nAdded line\nSecond line, renamed\nDeep line, edited\n" + typed, typed},
        // A notification that changed nothing (17 s) emits nothing.
        {20.25, "Inbox", "One message\nAnother", ""},
        {23.6, "Inbox", "One message\nAnother, edited", ""},
        // What changed in the first application while it was behind shows when it is back.
        {27.25, "Plans, week two",
         "Week\nAdded line, changed meanwhile\nSecond line, renamed\nDeep line, edited\n" + typed, typed},
    };
    std::string shown;
    for (const auto& e : seen)
        shown += std::to_string(e.at) + " | " + e.title + " | " + e.text + " | " + e.field + "\n";
    EXPECT_EQ(seen, expected) << shown;
}

}  // namespace
}  // namespace daxel::sourcetest
