// Reminders found in memory: when scans run, what they offer the planner, what they add and mark,
// and how a failure holds them off; over a real memory database and to-do store.

#include "DaxelUITests/Reminders/ReminderBench.hpp"

#include "DaxelStore/Database/SQLiteDatabase.hpp"

#include <algorithm>
#include <set>

using namespace daxel;
using namespace daxel::ui;
using daxel::testing::ReminderBench;
using daxel::testing::phase;

namespace {

struct ScanBench : ReminderBench {
    explicit ScanBench(bool idlePipeline = false) : ReminderBench(true, true, idlePipeline) {}

    void source(const std::string& id, const std::string& text) {
        SourceRecord r;
        r.id = TypedID<SourceRecord>(id);
        r.capturedAt = Date(start - 4000);
        r.lastSeenAt = r.capturedAt;
        r.app = AppIdentity{"org.example.mail", "Mail", std::nullopt};
        r.text = text;
        r.contentHash = "hash-" + id;
        sqlite->insertSource(r);
    }
    /// An active commitment updated `ago` seconds before the start, citing those captures.
    void commitment(const std::string& id, double ago, std::vector<std::string> sources) {
        Memory m;
        m.id = TypedID<Memory>(id);
        m.layer = MemoryLayer::extracted;
        m.kind = MemoryKind::commitment;
        m.statement = "Promised " + id;
        m.confidence = Confidence(0.8);
        std::vector<EvidenceRef> evidence;
        for (const auto& s : sources)
            evidence.push_back(EvidenceRef{TypedID<SourceRecord>(s), std::nullopt, std::nullopt, std::nullopt});
        m.provenance = Provenance{ProvenanceOrigin::llmExtraction, "tests", Date(start - ago), evidence};
        m.createdAt = Date(start - ago);
        m.updatedAt = Date(start - ago);
        sqlite->insertMemory(m);
    }
    PlannedReminder plan(const std::string& memoryID, const std::string& title) {
        return PlannedReminder{TypedID<Memory>(memoryID), title, Date(start + 3600), "I'll send it", "Mail"};
    }
    /// Runs one scan to its end.
    void scanNow() {
        bool over = false;
        engine->scan([&] { over = true; });
        ASSERT_TRUE(settle([&] { return over; }));
        sync();
    }
    std::set<std::string> reviewed() { return todos->reviewedMemoryIDs(); }
};

TEST(ReminderScanSchedule, anIdlePipelineScansAtOnceThenTheLoopAfter20SecondsAndEvery600) {
    ScanBench bench(true);
    bench.engine->start();
    bench.sync();
    ASSERT_TRUE(bench.settle([&] { return bench.engine->lastScan().has_value(); }));
    EXPECT_EQ(bench.engine->lastScan(), Date(ReminderBench::start));
    bench.advance(19);
    EXPECT_EQ(bench.engine->lastScan(), Date(ReminderBench::start));
    bench.advance(1);
    EXPECT_EQ(bench.engine->lastScan(), Date(ReminderBench::start + 20));
    bench.advance(599);
    EXPECT_EQ(bench.engine->lastScan(), Date(ReminderBench::start + 20));
    bench.advance(1);
    EXPECT_EQ(bench.engine->lastScan(), Date(ReminderBench::start + 620));
    bench.advance(600);
    EXPECT_EQ(bench.engine->lastScan(), Date(ReminderBench::start + 1220));
}

TEST(ReminderScanSchedule, aRequestedScanWaits45SecondsFromTheLastEndAndOnlyOneIsPending) {
    ScanBench bench;
    bench.engine->start();
    bench.advance(20);  // the loop's first scan
    ASSERT_EQ(bench.engine->lastScan(), Date(ReminderBench::start + 20));
    bench.advance(10);
    bench.status->applyPipelineStatus(phase(PipelineStatus::Phase::idle));
    EXPECT_TRUE(bench.engine->hasPendingScan());
    bench.advance(20);
    bench.status->applyPipelineStatus(phase(PipelineStatus::Phase::idle));  // changes nothing
    bench.advance(14);
    EXPECT_EQ(bench.engine->lastScan(), Date(ReminderBench::start + 20));
    bench.advance(1);
    EXPECT_EQ(bench.engine->lastScan(), Date(ReminderBench::start + 65));
    EXPECT_FALSE(bench.engine->hasPendingScan());
    // A busy pipeline asks for nothing.
    bench.status->applyPipelineStatus(phase(PipelineStatus::Phase::indexing));
    EXPECT_FALSE(bench.engine->hasPendingScan());
}

TEST(ReminderScanFailures, aFailedMemoryQueryHoldsEveryScanOffFor900Seconds) {
    ScanBench bench;
    bench.sqlite->write([](Database& db) { db.execute("DROP TABLE memories"); });
    bench.scanNow();
    EXPECT_EQ(bench.engine->retryAfter(), Date(ReminderBench::start + 900));
    EXPECT_EQ(bench.engine->lastScan(), Date(ReminderBench::start));
    // Scans in between return at once, without ever showing progress.
    int progress = 0;
    auto watch = bench.engine->isScanning.observe([&](bool on) { progress += on ? 1 : 0; });
    bench.advance(600);
    bench.scanNow();
    EXPECT_EQ(progress, 0);
    EXPECT_EQ(bench.engine->lastScan(), Date(ReminderBench::start));
}

TEST(ReminderScanFailures, aFailingPlannerAddsNothingLeavesCandidatesFreshAndHoldsOff) {
    ScanBench bench;
    bench.source("s1", "I'll send the deck on Friday");
    bench.commitment("m-offered", 100, {"s1"});
    bench.commitment("m-bare", 200, {});
    bench.planner->failing(true);
    bench.scanNow();
    EXPECT_TRUE(bench.todos->list().empty());
    EXPECT_EQ(bench.reviewed(), std::set<std::string>{"m-bare"});
    EXPECT_EQ(bench.engine->retryAfter(), Date(ReminderBench::start + 900));

    bench.planner->failing(false);
    bench.advance(900);
    bench.scanNow();
    EXPECT_EQ(bench.engine->retryAfter(), std::nullopt);
    EXPECT_EQ(bench.planner->offered().back(), std::vector<std::string>{"m-offered"});
    EXPECT_EQ(bench.reviewed(), (std::set<std::string>{"m-bare", "m-offered"}));
}

TEST(ReminderScanCandidates, onlyTheTwelveNewestFreshCommitmentsAreOfferedEachScan) {
    ScanBench bench;
    for (int i = 0; i < 20; ++i) {
        const auto id = "s" + std::to_string(i);
        bench.source(id, "Promise number " + id);
        bench.commitment("m" + std::to_string(100 + i), 1000.0 * (i + 1), {id});
    }
    bench.scanNow();
    ASSERT_EQ(bench.planner->offered().size(), 1u);
    std::vector<std::string> newest;
    for (int i = 0; i < 12; ++i) newest.push_back("m" + std::to_string(100 + i));
    EXPECT_EQ(bench.planner->offered()[0], newest);

    bench.scanNow();
    ASSERT_EQ(bench.planner->offered().size(), 2u);
    std::vector<std::string> rest;
    for (int i = 12; i < 20; ++i) rest.push_back("m" + std::to_string(100 + i));
    EXPECT_EQ(bench.planner->offered()[1], rest);

    bench.scanNow();  // nothing fresh: the planner is not asked
    EXPECT_EQ(bench.planner->offered().size(), 2u);
}

TEST(ReminderScanCandidates, commitmentsWithoutEvidenceOrOutsideTheWindowNeverReachThePlanner) {
    ScanBench bench;
    bench.commitment("m-none", 10, {});
    bench.commitment("m-gone", 20, {"s-deleted"});
    bench.source("s-old", "An old promise");
    bench.commitment("m-old", ReminderEngine::lookBack + 100, {"s-old"});
    bench.scanNow();
    EXPECT_TRUE(bench.planner->offered().empty());
    EXPECT_EQ(bench.reviewed(), (std::set<std::string>{"m-none", "m-gone"}));
}

TEST(ReminderScanCandidates, aPlanForOneOfThreeAddsOneMemoryReminderAndMarksAllThree) {
    ScanBench bench;
    for (const auto* id : {"a", "b", "c"}) {
        bench.source(std::string("s-") + id, std::string("Promise ") + id);
        bench.commitment(std::string("m-") + id, 100, {std::string("s-") + id});
    }
    bench.planner->answer({bench.plan("m-b", "Send Noor the deck")});
    bench.engine->start();
    bench.scanNow();
    ASSERT_EQ(bench.engine->items->size(), 1u);
    const auto item = bench.engine->items->front();
    EXPECT_EQ(item.title, "Send Noor the deck");
    EXPECT_EQ(item.origin, TodoOrigin::memory);
    EXPECT_EQ(item.memoryID, "m-b");
    EXPECT_EQ(item.evidence, "I'll send it");
    EXPECT_EQ(item.sourceApp, "Mail");
    EXPECT_EQ(item.dueAt, Date(ReminderBench::start + 3600));
    EXPECT_EQ(bench.reviewed(), (std::set<std::string>{"m-a", "m-b", "m-c"}));
    EXPECT_FALSE(bench.engine->isScanning.get());
}

TEST(ReminderScanCandidates, withoutAPlannerNothingScans) {
    ReminderBench bench(true, false, true);
    EXPECT_FALSE(bench.engine->canFindInMemory());
    bench.engine->start();
    bench.engine->requestScan();
    EXPECT_FALSE(bench.engine->hasPendingScan());
    bool over = false;
    bench.engine->scan([&] { over = true; });
    ASSERT_TRUE(bench.settle([&] { return over; }));
    EXPECT_EQ(bench.engine->lastScan(), std::nullopt);
}

}  // namespace
