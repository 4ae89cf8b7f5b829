// The About You engine: when learning runs, what each pass reads and offers the curator, what it
// applies and marks, how a failure holds runs off, and the user's own changes; over a real fact
// store and memory database on virtual time.

#include "DaxelUITests/AboutYou/AboutYouBench.hpp"

#include "DaxelPlatform/Account/UserAccount.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

#include <algorithm>
#include <set>

using namespace daxel;
using namespace daxel::ui;
using daxel::testing::AboutYouBench;
using daxel::testing::pipelinePhase;

namespace {

constexpr double T0 = AboutYouBench::start;

TEST(AboutYouEngineSchedule, anIdlePipelineRunsAtOnceThenTheLoopAfter40SecondsAndEvery1200FromTheEnd) {
    AboutYouBench bench({.idlePipeline = true});
    bench.engine->start();
    ASSERT_TRUE(bench.settle([&] { return bench.engine->lastScan().has_value(); }));
    EXPECT_EQ(bench.engine->lastScan(), Date(T0));
    bench.advance(39);
    EXPECT_EQ(bench.engine->lastScan(), Date(T0));
    bench.advance(1);
    EXPECT_EQ(bench.engine->lastScan(), Date(T0 + 40));
    bench.advance(1199);
    EXPECT_EQ(bench.engine->lastScan(), Date(T0 + 40));
    bench.advance(1);
    EXPECT_EQ(bench.engine->lastScan(), Date(T0 + 1240));
    // A second start changes nothing: still one loop.
    bench.engine->start();
    bench.advance(1200);
    EXPECT_EQ(bench.engine->lastScan(), Date(T0 + 2440));
}

TEST(AboutYouEngineSchedule, requestedScansStartNoSoonerThan300SecondsAfterTheLastEndAndOnlyOneWaits) {
    struct Case {
        double requestedAfterEnd;
        double waits;
    } cases[] = {{100, 200}, {299, 1}, {300, 0}, {400, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requestedAfterEnd);
        AboutYouBench bench;
        bench.engine->start();
        bench.advance(40);  // the loop's first run
        const double end = T0 + 40;
        ASSERT_EQ(bench.engine->lastScan(), Date(end));
        bench.advance(c.requestedAfterEnd);
        bench.status->applyPipelineStatus(pipelinePhase(PipelineStatus::Phase::idle));
        bench.status->applyPipelineStatus(pipelinePhase(PipelineStatus::Phase::idle));  // ignored: one waits
        if (c.waits > 0) {
            EXPECT_TRUE(bench.engine->hasPendingScan());
            bench.advance(c.waits - 1);
            EXPECT_EQ(bench.engine->lastScan(), Date(end));
            bench.advance(1);
        } else {
            bench.sync();
        }
        EXPECT_EQ(bench.engine->lastScan(), Date(end + c.requestedAfterEnd + c.waits));
        EXPECT_FALSE(bench.engine->hasPendingScan());
    }
}

TEST(AboutYouEngineSchedule, aBusyPipelineAndAMissingCuratorAskForNothing) {
    AboutYouBench bench;
    bench.engine->start();
    bench.status->applyPipelineStatus(pipelinePhase(PipelineStatus::Phase::indexing));
    EXPECT_FALSE(bench.engine->hasPendingScan());

    AboutYouBench noCurator({.withCurator = false, .idlePipeline = true});
    noCurator.memories("m", 3);
    noCurator.engine->start();
    EXPECT_FALSE(noCurator.engine->hasPendingScan());
    noCurator.learnNow(true);
    noCurator.advance(40);
    EXPECT_EQ(noCurator.engine->lastScan(), std::nullopt);
    EXPECT_FALSE(noCurator.engine->canLearn());
}

TEST(AboutYouEnginePasses, aRunTakesPassesOf40UntilFewerAreNewOrThreePassesAreDone) {
    struct Case {
        int fresh;
        std::vector<std::size_t> batches;
        std::size_t leftUnreviewed;
    } cases[] = {{0, {}, 0}, {1, {1}, 0}, {39, {39}, 0}, {40, {40}, 0}, {41, {40, 1}, 0}, {130, {40, 40, 40}, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fresh);
        AboutYouBench bench;
        bench.memories("m", c.fresh);
        bench.learnNow();
        std::vector<std::size_t> batches;
        for (const auto& call : bench.curator->calls()) batches.push_back(call.memoryIDs.size());
        EXPECT_EQ(batches, c.batches);
        EXPECT_EQ(bench.reviewed().size(), c.fresh - c.leftUnreviewed);
        EXPECT_EQ(*bench.engine->lastError, std::nullopt);
        EXPECT_EQ(bench.engine->retryAfter(), std::nullopt);
        EXPECT_FALSE(*bench.engine->isLearning);
    }
}

TEST(AboutYouEnginePasses, batchesGoNewestFirstAndTheRestWaitForTheNextRun) {
    AboutYouBench bench;
    bench.memories("m", 130);
    bench.learnNow();
    const auto calls = bench.curator->calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].memoryIDs.front(), "m0");
    EXPECT_EQ(calls[0].memoryIDs.back(), "m39");
    EXPECT_EQ(calls[2].memoryIDs.back(), "m119");
    bench.learnNow();
    const auto later = bench.curator->calls();
    ASSERT_EQ(later.size(), 4u);
    EXPECT_EQ(later[3].memoryIDs, (std::vector<std::string>{"m120", "m121", "m122", "m123", "m124", "m125", "m126",
                                                             "m127", "m128", "m129"}));
}

TEST(AboutYouEnginePasses, onlyActiveMemoriesOfTheLearnedKindsInTheWindowAreOffered) {
    AboutYouBench bench;
    bench.memory("fact", 10, MemoryKind::fact);
    bench.memory("event", 20, MemoryKind::event);
    bench.memory("decision", 30, MemoryKind::decision);
    bench.memory("preference", 40, MemoryKind::preference);
    bench.memory("observation", 50, MemoryKind::observation);
    bench.memory("commitment", 60, MemoryKind::commitment);
    bench.memory("summary", 70, MemoryKind::summary);
    bench.memory("superseded", 80, MemoryKind::fact, MemoryStatus::superseded);
    bench.memory("retracted", 90, MemoryKind::fact, MemoryStatus::retracted);
    bench.memory("old", 7'776'000 + 100);
    bench.memory("tomorrow", -86'400 + 100);
    bench.memory("too far ahead", -86'400 - 100);
    bench.learnNow();
    ASSERT_EQ(bench.curator->calls().size(), 1u);
    EXPECT_EQ(bench.curator->calls()[0].memoryIDs,
              (std::vector<std::string>{"tomorrow", "fact", "event", "decision", "preference", "observation"}));
}

TEST(AboutYouEnginePasses, anUnreviewedMemoryBehind300NewerReviewedOnesIsNotSeen) {
    AboutYouBench bench;
    bench.memories("seen", 300);
    std::vector<std::string> ids;
    for (int i = 0; i < 300; ++i) ids.push_back("seen" + std::to_string(i));
    bench.facts->markReviewed(ids);
    bench.memory("hidden", 100'000);
    bench.learnNow();
    EXPECT_TRUE(bench.curator->calls().empty());
    EXPECT_FALSE(bench.reviewed().contains("hidden"));
}

TEST(AboutYouEngineChanges, changesAreAppliedTheBatchMarkedAndTheFactsArrive) {
    AboutYouBench bench;
    bench.engine->start();
    bench.memories("m", 2);
    bench.curator->answer(AboutYouBench::adding(AboutCategory::work, "Works on the Daxel project.", {"m0"}));
    bench.learnNow();
    EXPECT_EQ(bench.texts(), std::vector<std::string>{"Works on the Daxel project."});
    EXPECT_EQ(bench.reviewed(), (std::set<std::string>{"m0", "m1"}));
    EXPECT_EQ(*bench.engine->learnedAt, Date(T0));
    EXPECT_EQ(bench.curator->calls()[0].userName, "Account Name");
    EXPECT_EQ(bench.curator->calls()[0].now, Date(T0));
}

TEST(AboutYouEngineChanges, emptyChangesStillMarkTheBatchAndLeaveLearnedAtAsItWas) {
    AboutYouBench bench;
    bench.engine->start();
    bench.memories("m", 2);
    bench.learnNow();
    EXPECT_EQ(bench.reviewed(), (std::set<std::string>{"m0", "m1"}));
    EXPECT_EQ(*bench.engine->learnedAt, std::nullopt);
    EXPECT_TRUE(bench.engine->facts->empty());
}

TEST(AboutYouEngineChanges, aLaterPassSeesTheFactsAnEarlierPassAdded) {
    AboutYouBench bench;
    bench.memories("m", 41);
    bench.curator->answer(AboutYouBench::adding(AboutCategory::goals, "Wants to run a marathon.", {"m0"}));
    bench.learnNow();
    const auto calls = bench.curator->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].currentFacts, 0u);
    EXPECT_EQ(calls[1].currentFacts, 1u);
}

TEST(AboutYouEngineFailures, aFailingCuratorMarksNothingShowsTheErrorAndHoldsUnforcedRunsOff) {
    AboutYouBench bench;
    bench.engine->start();
    bench.memories("m", 3);
    bench.curator->failing(true);
    bench.learnNow();
    EXPECT_EQ(*bench.engine->lastError, "The model is unreachable.");
    EXPECT_EQ(bench.engine->retryAfter(), Date(T0 + 1200));
    EXPECT_TRUE(bench.reviewed().empty());
    EXPECT_TRUE(bench.engine->facts->empty());

    bench.curator->failing(false);
    bench.advance(600);
    bench.learnNow();  // refused within the back-off, as was the loop's first run at 40 s
    EXPECT_EQ(bench.curator->calls().size(), 1u);
    EXPECT_EQ(bench.engine->lastScan(), Date(T0));
    EXPECT_EQ(*bench.engine->lastError, "The model is unreachable.");

    bench.learnNow(true);  // "Update now" ignores the back-off
    EXPECT_EQ(bench.curator->calls().size(), 2u);
    EXPECT_EQ(*bench.engine->lastError, std::nullopt);
    EXPECT_EQ(bench.engine->retryAfter(), std::nullopt);
    EXPECT_EQ(bench.reviewed().size(), 3u);
}

TEST(AboutYouEngineFailures, aFailedMemoryReadEndsTheRunWithItsText) {
    AboutYouBench bench;
    bench.sqlite->write([](Database& db) { db.execute("DROP TABLE memories"); });
    bench.learnNow();
    ASSERT_TRUE(bench.engine->lastError->has_value());
    EXPECT_FALSE((*bench.engine->lastError)->empty());
    EXPECT_EQ(bench.engine->retryAfter(), Date(T0 + 1200));
    EXPECT_EQ(bench.engine->lastScan(), Date(T0));
    EXPECT_FALSE(*bench.engine->isLearning);
}

TEST(AboutYouEngineRefusals, whatStopsARunBeforeItBegins) {
    // Learning off: unforced runs stop without setting the last run; forced runs go on.
    AboutYouBench off;
    off.memories("m", 1);
    off.engine->setLearns(false);
    ASSERT_TRUE(off.settle([&] { return !off.engine->learns(); }));
    off.learnNow();
    EXPECT_EQ(off.engine->lastScan(), std::nullopt);
    EXPECT_TRUE(off.curator->calls().empty());
    off.learnNow(true);
    EXPECT_EQ(off.curator->calls().size(), 1u);

    // A run in progress refuses a second one, forced or not.
    AboutYouBench busy;
    busy.memories("m", 1);
    bool first = false, second = false;
    busy.engine->learn(false, [&] { first = true; });
    EXPECT_TRUE(*busy.engine->isLearning);
    busy.engine->learn(true, [&] { second = true; });
    ASSERT_TRUE(busy.settle([&] { return first && second; }));
    EXPECT_EQ(busy.curator->calls().size(), 1u);

    // No store: nothing starts, nothing runs, nothing changes.
    AboutYouBench none({.withStore = false, .idlePipeline = true});
    none.memories("m", 1);
    none.engine->start();
    EXPECT_FALSE(none.engine->isStarted());
    EXPECT_FALSE(none.engine->isAvailable());
    none.learnNow(true);
    none.engine->add("Likes tea.", AboutCategory::preferences);
    none.main.drainUntilIdle();
    EXPECT_TRUE(none.curator->calls().empty());
    EXPECT_TRUE(none.facts->facts().empty());
}

TEST(AboutYouEngineNames, theSettingsNameGoesUnchangedAndTheAccountNameStandsInForNone) {
    struct Case {
        std::optional<std::string> displayName;
        std::optional<std::string> expected;
    } cases[] = {{std::nullopt, "Account Name"}, {"Sam", "Sam"}, {"", ""}};
    for (const auto& c : cases) {
        AboutYouBench bench;
        bench.memories("m", 1);
        bench.fakes.settings->update([&](AppSettings& s) { s.userDisplayName = c.displayName; });
        bench.status->refresh();
        ASSERT_TRUE(bench.settle([&] { return bench.status->settings()->userDisplayName == c.displayName; }));
        bench.learnNow();
        ASSERT_EQ(bench.curator->calls().size(), 1u);
        EXPECT_EQ(bench.curator->calls()[0].userName, c.expected);
    }
}

TEST(AboutYouEngineNames, theAccountNameIsTheGecosFieldUpToItsFirstComma) {
    struct Case {
        const char* gecos;
        std::optional<std::string> name;
    } cases[] = {{"Ada Lovelace,Room 1,555-1234,,", "Ada Lovelace"}, {"  Ada  ", "Ada"}, {",Room 1", std::nullopt},
                 {"", std::nullopt}, {"Grace Hopper", "Grace Hopper"}};
    for (const auto& c : cases) EXPECT_EQ(platform::fullNameFromGecos(c.gecos), c.name) << c.gecos;
}

TEST(AboutYouEngineUserChanges, theUsersChangesReachTheStoreInOrderAndComeBackThroughItsList) {
    AboutYouBench bench;
    bench.engine->start();
    bench.sync();
    int notified = 0;
    auto watch = bench.engine->facts.observe([&](const std::vector<AboutFact>&) { ++notified; });

    bench.engine->add("Lives in Porto.", AboutCategory::identity);
    bench.engine->add("Likes green tea.", AboutCategory::preferences);
    bench.sync();
    ASSERT_EQ(bench.texts(), (std::vector<std::string>{"Lives in Porto.", "Likes green tea."}));
    const AboutFact porto = (*bench.engine->facts)[0];
    EXPECT_EQ(porto.origin, AboutFact::Origin::user);
    EXPECT_TRUE(porto.isUserEdited);
    EXPECT_TRUE(porto.memoryIDs.empty());
    EXPECT_EQ(porto.evidence, std::nullopt);

    bench.engine->edit(porto, "Lives in Lisbon.");
    bench.engine->move(porto, AboutCategory::people);
    bench.sync();
    EXPECT_EQ(bench.engine->factsIn(AboutCategory::people).at(0).text, "Lives in Lisbon.");
    EXPECT_TRUE(bench.engine->factsIn(AboutCategory::identity).empty());

    bench.engine->remove((*bench.engine->facts)[1]);
    bench.sync();
    EXPECT_EQ(bench.texts(), std::vector<std::string>{"Lives in Lisbon."});

    // The same fact again (case and spaces aside) adds no row, and its list notifies nobody.
    const int before = notified;
    bench.engine->add("  lives   in LISBON. ", AboutCategory::people);
    bench.sync();
    EXPECT_EQ(bench.texts(), std::vector<std::string>{"Lives in Lisbon."});
    EXPECT_EQ(notified, before);
}

TEST(AboutYouEngineUserChanges, clearingEverythingForgetsTheReviewedMemoriesToo) {
    AboutYouBench bench;
    bench.engine->start();
    bench.memories("m", 2);
    bench.curator->answer(AboutYouBench::adding(AboutCategory::habits, "Runs every morning.", {"m1"}));
    bench.learnNow();
    ASSERT_EQ(bench.reviewed().size(), 2u);
    bench.engine->clearAll();
    bench.sync();
    EXPECT_TRUE(bench.engine->facts->empty());
    EXPECT_TRUE(bench.reviewed().empty());
    bench.learnNow(true);
    EXPECT_EQ(bench.curator->calls().back().memoryIDs, (std::vector<std::string>{"m0", "m1"}));
}

TEST(AboutYouEngineUserChanges, theSwitchesChangeTheSettingsAndStartNoRun) {
    AboutYouBench bench;
    bench.memories("m", 1);
    bench.engine->setLearns(false);
    bench.engine->setAgentUses(false);
    ASSERT_TRUE(bench.settle([&] { return !bench.engine->learns() && !bench.engine->agentUses(); }));
    EXPECT_FALSE(bench.fakes.settings->current().aboutYou.learns);
    EXPECT_FALSE(bench.fakes.settings->current().aboutYou.agentUses);
    bench.engine->setLearns(true);
    ASSERT_TRUE(bench.settle([&] { return bench.engine->learns(); }));
    bench.main.drainUntilIdle();
    EXPECT_TRUE(bench.curator->calls().empty());
    EXPECT_FALSE(*bench.engine->isLearning);
}

}  // namespace
