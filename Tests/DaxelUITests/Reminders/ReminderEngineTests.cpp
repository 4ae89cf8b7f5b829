// The reminder engine's mirror of the to-do store, its one alert timer and its queue of due
// reminders, on virtual time over a real store.

#include "DaxelUITests/Reminders/ReminderBench.hpp"

#include "DaxelUI/Reminders/ReminderTime.hpp"

using namespace daxel;
using namespace daxel::ui;
using daxel::testing::ReminderBench;

namespace {

TEST(ReminderEngineAdd, blankTitlesAreRefusedAndOthersAreStoredTrimmedWithTheTimeTheyName) {
    ReminderBench bench;
    bench.engine->start();
    bench.sync();
    EXPECT_FALSE(bench.engine->add(" \n\t "));
    EXPECT_TRUE(bench.engine->add("  water the plants\n"));
    bench.sync();
    ASSERT_EQ(bench.engine->items->size(), 1u);
    EXPECT_EQ(bench.engine->items->front().title, "water the plants");
    EXPECT_EQ(bench.engine->items->front().dueAt, std::nullopt);
    EXPECT_EQ(bench.engine->items->front().origin, TodoOrigin::manual);

    EXPECT_TRUE(bench.engine->add("call Noor tomorrow 5pm"));
    bench.sync();
    const auto named = bench.engine->items->front();
    EXPECT_EQ(named.title, "call Noor tomorrow 5pm");
    EXPECT_EQ(named.dueAt, ReminderTime::detect("call Noor tomorrow 5pm", bench.now()));
    ASSERT_TRUE(named.dueAt.has_value());

    // A given time is used as it is, whatever the words say.
    const Date given = bench.now().adding(7200);
    EXPECT_TRUE(bench.engine->add("send the report tomorrow 5pm", given));
    bench.sync();
    EXPECT_EQ(bench.engine->items->front().dueAt, given);
    EXPECT_EQ(bench.engine->items->size(), 3u);
}

TEST(ReminderEngineAlerts, twoDueInOneMinuteAlertOneAfterTheOtherInDueOrder) {
    ReminderBench bench;
    const auto later = bench.added("Second", Date(ReminderBench::start + 50));
    bench.added("First", Date(ReminderBench::start + 20));
    bench.engine->start();
    bench.sync();
    EXPECT_TRUE(bench.engine->hasTimer());
    bench.advance(60);
    EXPECT_EQ(bench.activeTitle(), "First");
    EXPECT_EQ(bench.sounds(), ReminderBench::tinks(1));
    EXPECT_EQ(bench.changes, 1);
    // The second came due while the first was shown: it waits, and nobody is told.
    EXPECT_EQ(bench.waitingTitles(), std::vector<std::string>{"Second"});

    bench.engine->complete(**bench.engine->active);
    EXPECT_EQ(bench.activeTitle(), "Second");
    EXPECT_TRUE(bench.engine->waiting->empty());
    EXPECT_EQ(bench.sounds(), ReminderBench::tinks(2));
    EXPECT_EQ(bench.changes, 3);  // once as the second became active, once after
    bench.sync();
    EXPECT_TRUE(bench.stored(bench.engine->items->back().id)->isDone);
    EXPECT_FALSE(bench.stored(later.id)->isDone);
}

TEST(ReminderEngineAlerts, dismissingShowsTheNextAndADismissedReminderNeverAlertsAgain) {
    ReminderBench bench;
    const auto a = bench.added("A", Date(ReminderBench::start - 300));
    const auto b = bench.added("B", Date(ReminderBench::start - 200));
    const auto c = bench.added("C", Date(ReminderBench::start - 100));
    bench.engine->start();
    bench.advance(1);
    // Overdue at start: all queued at once in due order, the first shown.
    EXPECT_EQ(bench.activeTitle(), "A");
    EXPECT_EQ(bench.waitingTitles(), (std::vector<std::string>{"B", "C"}));

    bench.engine->dismissActive();
    EXPECT_EQ(bench.activeTitle(), "B");
    EXPECT_EQ(bench.waitingTitles(), std::vector<std::string>{"C"});
    bench.engine->dismissActive();
    bench.engine->dismissActive();
    EXPECT_EQ(bench.activeTitle(), std::nullopt);
    const int changesBefore = bench.changes;
    bench.engine->dismissActive();  // nothing active: nothing happens
    EXPECT_EQ(bench.changes, changesBefore);
    bench.sync();
    for (const auto& id : {a.id, b.id, c.id}) EXPECT_TRUE(bench.stored(id)->remindedAt.has_value());
    EXPECT_FALSE(bench.engine->hasTimer());
    bench.advance(120);
    EXPECT_EQ(bench.activeTitle(), std::nullopt);
    EXPECT_EQ(bench.sounds(), ReminderBench::tinks(3));
}

TEST(ReminderEngineAlerts, dismissingTheLastClearsItWithOneChange) {
    ReminderBench bench;
    bench.added("Only", Date(ReminderBench::start - 10));
    bench.engine->start();
    bench.advance(1);
    ASSERT_EQ(bench.activeTitle(), "Only");
    const int before = bench.changes;
    bench.engine->dismissActive();
    EXPECT_EQ(bench.activeTitle(), std::nullopt);
    EXPECT_EQ(bench.changes, before + 1);
}

TEST(ReminderEngineAlerts, deletingOrTogglingAWaitingReminderTakesItOutQuietly) {
    ReminderBench bench;
    bench.added("Shown", Date(ReminderBench::start - 30));
    bench.added("Deleted", Date(ReminderBench::start - 20));
    bench.added("Toggled", Date(ReminderBench::start - 10));
    bench.engine->start();
    bench.advance(1);
    ASSERT_EQ(bench.waitingTitles(), (std::vector<std::string>{"Deleted", "Toggled"}));
    const int before = bench.changes;
    bench.engine->remove(bench.engine->waiting->front());
    bench.engine->toggle(bench.engine->waiting->front());
    EXPECT_TRUE(bench.engine->waiting->empty());
    EXPECT_EQ(bench.activeTitle(), "Shown");
    EXPECT_EQ(bench.changes, before);
    bench.sync();
    EXPECT_EQ(bench.engine->open().size(), 1u);
    ASSERT_EQ(bench.engine->done().size(), 1u);
    EXPECT_EQ(bench.engine->done().front().title, "Toggled");
}

TEST(ReminderEngineTimer, onlyAlertsWithin366DaysAreTimedAndTheTimerWakesEveryMinute) {
    ReminderBench far;
    far.added("Next year and a day", Date(ReminderBench::start + ReminderEngine::horizon + 10));
    far.engine->start();
    far.sync();
    EXPECT_FALSE(far.engine->hasTimer());
    EXPECT_EQ(far.scheduler.pendingTimerCount(), 1u);  // the scan loop's first wake only

    ReminderBench soon;
    soon.added("In three hours", Date(ReminderBench::start + 3 * 3600));
    soon.engine->start();
    soon.sync();
    for (int minute = 1; minute < 180; ++minute) {
        soon.advance(60);
        ASSERT_TRUE(soon.engine->hasTimer()) << minute;
        ASSERT_EQ(soon.activeTitle(), std::nullopt) << minute;
    }
    soon.advance(60);
    EXPECT_EQ(soon.activeTitle(), "In three hours");
    EXPECT_FALSE(soon.engine->hasTimer());
}

TEST(ReminderEngineTimer, aSnoozedReminderAlertsAgainAfterItsSnoozeAndNotOnceDismissed) {
    ReminderBench bench;
    const auto item = bench.added("Stretch", Date(ReminderBench::start + 30));
    bench.engine->start();
    bench.advance(30);
    ASSERT_EQ(bench.activeTitle(), "Stretch");
    const Date snoozedAt = bench.now();
    bench.engine->snoozeActive(600);
    EXPECT_EQ(bench.activeTitle(), std::nullopt);
    bench.sync();
    EXPECT_EQ(bench.stored(item.id)->snoozedUntil, snoozedAt.adding(600));
    bench.advance(599);
    EXPECT_EQ(bench.activeTitle(), std::nullopt);
    bench.advance(1);
    EXPECT_EQ(bench.activeTitle(), "Stretch");
    EXPECT_EQ(bench.sounds(), ReminderBench::tinks(2));
    bench.engine->dismissActive();
    bench.sync();
    EXPECT_FALSE(bench.engine->hasTimer());
    bench.advance(3600);
    EXPECT_EQ(bench.activeTitle(), std::nullopt);
}

TEST(ReminderEngineTimer, aNewDueTimeAlertsAgainEvenWhenTheOldAlertWasShowingOrDismissed) {
    ReminderBench bench;
    const auto item = bench.added("Dentist", Date(ReminderBench::start + 10));
    bench.engine->start();
    bench.advance(10);
    ASSERT_EQ(bench.activeTitle(), "Dentist");

    // Rescheduled while its alert shows: the alert goes at once and cannot mark it reminded.
    bench.engine->setDue(**bench.engine->active, bench.now().adding(120));
    EXPECT_EQ(bench.activeTitle(), std::nullopt);
    bench.engine->dismissActive();
    bench.sync();
    EXPECT_EQ(bench.stored(item.id)->remindedAt, std::nullopt);
    bench.advance(120);
    EXPECT_EQ(bench.activeTitle(), "Dentist");

    // Dismissed, then given a new time: it alerts at the new time.
    bench.engine->dismissActive();
    bench.sync();
    EXPECT_FALSE(bench.engine->hasTimer());
    bench.engine->setDue(*bench.stored(item.id), bench.now().adding(300));
    bench.sync();
    bench.advance(299);
    EXPECT_EQ(bench.activeTitle(), std::nullopt);
    bench.advance(1);
    EXPECT_EQ(bench.activeTitle(), "Dentist");
    EXPECT_EQ(bench.sounds(), ReminderBench::tinks(3));
}

TEST(ReminderEngineTimer, aReminderDueWhileAnotherShowsOnlyJoinsTheQueue) {
    ReminderBench bench;
    bench.added("Now", Date(ReminderBench::start - 1));
    bench.added("Soon", Date(ReminderBench::start + 90));
    bench.engine->start();
    bench.advance(1);
    ASSERT_EQ(bench.activeTitle(), "Now");
    const int before = bench.changes;
    bench.advance(90);
    EXPECT_EQ(bench.waitingTitles(), std::vector<std::string>{"Soon"});
    EXPECT_EQ(bench.changes, before);
    EXPECT_EQ(bench.sounds(), ReminderBench::tinks(1));
}

TEST(ReminderEngineWithoutStore, onlyTheAlertStateChangesAndNothingStarts) {
    ReminderBench bench(false);
    bench.engine->start();
    EXPECT_FALSE(bench.engine->isAvailable());
    EXPECT_FALSE(bench.engine->isStarted());
    EXPECT_FALSE(bench.engine->add("Anything"));
    TodoItem one{UUID::make(), "One"};
    TodoItem two{UUID::make(), "Two"};
    TodoItem three{UUID::make(), "Three"};
    TodoItem four{UUID::make(), "Four"};
    bench.engine->active.set(one);
    bench.engine->waiting.set({two, three, four});
    bench.engine->toggle(one);
    EXPECT_EQ(bench.activeTitle(), "Two");
    bench.engine->remove(two);
    EXPECT_EQ(bench.activeTitle(), "Three");
    bench.engine->snoozeActive(600);
    EXPECT_EQ(bench.activeTitle(), "Four");
    bench.engine->completeActive();
    EXPECT_EQ(bench.activeTitle(), std::nullopt);
    EXPECT_EQ(bench.sounds(), ReminderBench::tinks(3));
    bench.main.drainUntilIdle();
    EXPECT_TRUE(bench.todos->list().empty());
}

}  // namespace
