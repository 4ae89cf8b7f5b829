#include <gtest/gtest.h>

#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
#include "StoreTestSupport.hpp"

namespace daxel {
namespace {

using testing::captureDaxelError;
using testing::openFileStore;
using testing::TempFolder;

constexpr double kHour = 3600;

/// Rows written straight into the tables the dashboard reads.
class DashboardTest : public ::testing::Test {
protected:
    void SetUp() override { store = openFileStore(tmp / "daxel.sqlite"); }

    void source(const std::string& id, double at, std::optional<std::string> bundle, const std::string& app,
                const std::string& state = "done") {
        store->write([&](Database& db) {
            db.execute(
                "INSERT INTO source_records (id, kind, captured_at, last_seen_at, app_bundle_id, app_name, text, "
                "content_hash, extraction_state) VALUES (?, 'window_text', ?, ?, ?, ?, 'text', ?, ?)",
                {id, Date(at), Date(at), bundle, app, "hash-" + id, state});
        });
    }
    void node(const std::string& id, const std::string& kind, const std::string& name) {
        store->write([&](Database& db) {
            db.execute(
                "INSERT INTO nodes (id, kind, name, normalized_name, layer, confidence, provenance_json, created_at, "
                "updated_at) VALUES (?, ?, ?, ?, 'extracted', 0.8, ?, ?, ?)",
                {id, kind, name, name, JSONColumn::encode(ProvenanceHeader{}), Date(1), Date(1)});
        });
    }
    void memory(const std::string& id, const std::string& kind, double updatedAt,
                const std::vector<std::string>& subjects = {}, const std::string& status = "active",
                std::optional<double> occurredAt = std::nullopt) {
        store->write([&](Database& db) {
            db.execute(
                "INSERT INTO memories (id, layer, kind, statement, confidence, status, occurred_at, provenance_json, "
                "created_at, updated_at) VALUES (?, 'extracted', ?, ?, 0.7, ?, ?, ?, ?, ?)",
                {id, kind, "statement " + id, status,
                 occurredAt ? DatabaseValue(Date(*occurredAt)) : DatabaseValue(), JSONColumn::encode(ProvenanceHeader{}),
                 Date(1), Date(updatedAt)});
            for (size_t i = 0; i < subjects.size(); ++i)
                db.execute("INSERT INTO memory_subjects (memory_id, node_id, position) VALUES (?, ?, ?)",
                           {id, subjects[i], static_cast<int64_t>(i)});
        });
    }
    void sent(const std::string& id, double at, TransmissionOutcome outcome, LLMPurpose purpose, bool local,
              int64_t bytes, std::optional<LLMUsage> usage = std::nullopt) {
        OutboundTransmission t;
        t.id = TypedID<OutboundTransmission>(id);
        t.occurredAt = Date(at);
        t.providerID = TypedID<ProviderConfiguration>("p");
        t.providerName = "Provider";
        t.endpointHost = "api.example.com";
        t.isLocal = local;
        t.modelID = "model";
        t.purpose = purpose;
        t.byteCount = bytes;
        t.payloadPreview = "preview";
        t.outcome = outcome;
        t.usage = usage;
        store->recordTransmission(t);
    }
    static std::vector<std::string> ids(const std::vector<Memory>& memories) {
        std::vector<std::string> out;
        for (const auto& m : memories) out.push_back(m.id.rawValue);
        return out;
    }

    TempFolder tmp;
    std::unique_ptr<SQLiteMemoryStore> store;
};

/// A request over a UTC day starting at `dayStart`, at `hours` into it.
DashboardRequest utcRequest(double dayStart, double hours, int64_t listLimit = 8) {
    return DashboardRequest{Date(dayStart + hours * kHour), DateInterval{Date(dayStart), 24 * kHour},
                            DateInterval::between(Date(dayStart + hours * kHour - 7 * 24 * kHour),
                                                  Date(dayStart + hours * kHour)),
                            259200, listLimit};
}

TEST_F(DashboardTest, AnEmptyStoreGivesZerosEmptyListsAndOneEmptyBucketPerHourSoFar) {
    const double day = 86400.0 * 9000;
    const DashboardSnapshot s = store->snapshot(utcRequest(day, 5.5));
    EXPECT_EQ(s.generatedAt, Date(day + 5.5 * kHour));
    const int64_t pageBytes = store->read([](Database& db) {
        return *db.fetchInt64("PRAGMA page_count") * *db.fetchInt64("PRAGMA page_size");
    });
    EXPECT_GT(pageBytes, 0);
    EXPECT_EQ(s.statistics, (StoreStatistics{0, 0, 0, 0, 0, 0, pageBytes, std::nullopt}));
    EXPECT_TRUE(s.memoryCountsByKind.empty());
    EXPECT_TRUE(s.nodeCountsByKind.empty());
    EXPECT_EQ(s.capturesToday, 0);
    ASSERT_EQ(s.todayTimeline.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(s.todayTimeline[i], (ActivityBucket{DateInterval{Date(day + static_cast<double>(i) * kHour), kHour}, 0, {}}));
    EXPECT_TRUE(s.recentMemories.empty() && s.recentDecisions.empty() && s.openCommitments.empty());
    EXPECT_TRUE(s.topPeopleThisWeek.empty() && s.topProjectsThisWeek.empty() && s.recentTransmissions.empty());
    EXPECT_EQ(s.pipeline, PipelineHealth{});
    EXPECT_EQ(s.usage, ModelUsageSummary{});
}

TEST_F(DashboardTest, DaysWithAClockChangeHaveTwentyThreeOrTwentyFiveHourlyBuckets) {
    const GregorianCalendar berlin(TimeZone{"Europe/Berlin"});
    struct Case {
        int32_t month, day;
        size_t buckets;
    } cases[] = {{3, 31, 23}, {10, 27, 25}, {6, 1, 24}};
    for (const auto& c : cases) {
        const Date midnight = *berlin.date(2024, c.month, c.day);
        const Date nextMidnight = *berlin.addingDays(1, midnight);
        // Half an hour before the next midnight, by the clock.
        const auto request = DashboardRequest::make(nextMidnight.adding(-1800), berlin);
        const auto timeline = store->snapshot(request).todayTimeline;
        ASSERT_EQ(timeline.size(), c.buckets) << c.month << "-" << c.day;
        EXPECT_EQ(timeline.front().interval.start, midnight);
        EXPECT_EQ(timeline.back().interval.end(), nextMidnight);
    }
}

TEST_F(DashboardTest, CapturesCountWithinTodayAndRankAppsPerHour) {
    const double day = 86400.0 * 9000;
    source("at-start", day, "com.a", "Alpha");
    source("at-end", day + 24 * kHour, "com.a", "Alpha");
    source("before", day - 1, "com.a", "Alpha");
    source("b1", day + 10, std::nullopt, "Notes");
    source("b2", day + 20, std::nullopt, "Notes");  // same name, no bundle: one app
    source("b3", day + 30, "com.notes", "Notes");   // a bundle never merges with a name
    source("b4", day + 40, "com.b", "Beta");
    source("late", day + 2.9 * kHour, "com.a", "Alpha", "pending");  // after now, in the current hour
    const auto s = store->snapshot(utcRequest(day, 2.5));
    EXPECT_EQ(s.capturesToday, 6);
    ASSERT_EQ(s.todayTimeline.size(), 3u);
    EXPECT_EQ(s.todayTimeline[0].sourceCount, 5);
    EXPECT_EQ(s.todayTimeline[0].topApps, (std::vector<AppCount>{{std::nullopt, "Notes", 2},
                                                                 {"com.a", "Alpha", 1},
                                                                 {"com.b", "Beta", 1}}));
    EXPECT_EQ(s.todayTimeline[2].sourceCount, 1);
    EXPECT_EQ(s.statistics.sourceCount, 8);
    EXPECT_EQ(s.statistics.pendingExtractionCount, 1);
    EXPECT_EQ(s.pipeline.pendingExtraction, 1);
    EXPECT_EQ(s.statistics.oldestSourceAt, Date(day - 1));
}

TEST_F(DashboardTest, MemoriesCommitmentsAndEntitiesFollowStatusKindAndTheWeek) {
    const auto request = utcRequest(86400.0 * 9000, 12);
    const double weekStart = request.week.start.secondsSince2001;
    const double now = request.now.secondsSince2001;
    node("ada", "person", "ada");
    node("bo", "person", "bo");
    node("cy", "person", "cy");
    node("proj", "project", "apollo");
    memory("m-old-edge", "fact", weekStart, {"bo"});
    memory("m-end-edge", "decision", now, {"bo", "proj"});
    memory("m-before-week", "fact", weekStart - 1, {"ada"});
    memory("m-ada-1", "fact", now - 100, {"ada"});
    memory("m-retracted", "decision", now - 50, {"ada", "cy"}, "retracted");
    memory("c-undated", "commitment", now - 10);
    memory("c-late", "commitment", now - 20, {}, "active", now + 5000);
    memory("c-soon", "commitment", now - 30, {}, "active", now - 9000);  // overdue still open
    const auto s = store->snapshot(request);

    EXPECT_EQ(s.statistics.memoryCount, 8);
    EXPECT_EQ(s.memoryCountsByKind, (std::map<MemoryKind, int64_t>{
                                        {MemoryKind::fact, 3}, {MemoryKind::decision, 1}, {MemoryKind::commitment, 3}}));
    EXPECT_EQ(s.nodeCountsByKind, (std::map<NodeKind, int64_t>{{NodeKind::person, 3}, {NodeKind::project, 1}}));
    EXPECT_EQ(ids(s.recentMemories), (std::vector<std::string>{"m-end-edge", "c-undated", "c-late", "c-soon",
                                                               "m-ada-1", "m-old-edge", "m-before-week"}));
    EXPECT_EQ(ids(s.recentDecisions), (std::vector<std::string>{"m-end-edge"}));
    std::vector<std::string> commitments;
    for (const auto& c : s.openCommitments) {
        commitments.push_back(c.memory.id.rawValue);
        EXPECT_EQ(c.dueAt, c.memory.occurredAt);
    }
    EXPECT_EQ(commitments, (std::vector<std::string>{"c-soon", "c-late", "c-undated"}));
    EXPECT_EQ(s.recentMemories[0].subjects, (std::vector<TypedID<Node>>{TypedID<Node>("bo"), TypedID<Node>("proj")}));

    ASSERT_EQ(s.topPeopleThisWeek.size(), 2u);  // cy is named only by a retracted memory
    EXPECT_EQ(s.topPeopleThisWeek[0].node.id, TypedID<Node>("bo"));
    EXPECT_EQ(s.topPeopleThisWeek[0].mentionCount, 2);
    EXPECT_EQ(s.topPeopleThisWeek[0].lastSeenAt, Date(now));
    EXPECT_EQ(s.topPeopleThisWeek[1].node.id, TypedID<Node>("ada"));
    EXPECT_EQ(s.topPeopleThisWeek[1].mentionCount, 1);
    ASSERT_EQ(s.topProjectsThisWeek.size(), 1u);
    EXPECT_EQ(s.topProjectsThisWeek[0].node.name, "apollo");

    // No rows for the lists, everything else still there.
    const auto none = store->snapshot(utcRequest(86400.0 * 9000, 12, -1));
    EXPECT_TRUE(none.recentMemories.empty() && none.recentDecisions.empty() && none.openCommitments.empty() &&
                none.topPeopleThisWeek.empty() && none.topProjectsThisWeek.empty() && none.recentTransmissions.empty());
    EXPECT_EQ(none.memoryCountsByKind, s.memoryCountsByKind);

    store->write([](Database& db) { db.execute("UPDATE memories SET kind = 'musing' WHERE id = 'm-ada-1'"); });
    EXPECT_EQ(captureDaxelError([&] { store->snapshot(request); }),
              DaxelError::storage("Unknown MemoryKind value 'musing' in the database."));
}

TEST_F(DashboardTest, PipelineAndUsageCountRunsCallsBytesAndTokensOfTheWeek) {
    const auto request = utcRequest(86400.0 * 9000, 12);
    const double weekStart = request.week.start.secondsSince2001;
    const double today = request.today.start.secondsSince2001;
    const auto run = [&](const std::string& id, double at, ExtractionRunStatus status, std::optional<std::string> error) {
        ExtractionRun r;
        r.id = TypedID<ExtractionRun>(id);
        r.startedAt = Date(at);
        r.extractorVersion = "v1";
        r.status = status;
        r.error = std::move(error);
        store->recordExtractionRun(r);
    };
    run("r-edge", weekStart, ExtractionRunStatus::failed, "first failure");
    run("r-mid", weekStart + 100, ExtractionRunStatus::failed, "later failure");
    run("r-quiet", weekStart + 200, ExtractionRunStatus::failed, std::nullopt);
    run("r-old", weekStart - 1, ExtractionRunStatus::failed, "too old");
    run("r-b", today + 10, ExtractionRunStatus::succeeded, std::nullopt);
    run("r-a", today + 10, ExtractionRunStatus::running, std::nullopt);

    sent("t1", today + 5, TransmissionOutcome::sent, LLMPurpose::agentChat, false, 100, LLMUsage{10, 20});
    sent("t2", today + 6, TransmissionOutcome::failed, LLMPurpose::agentChat, true, 50, LLMUsage{1, 0});
    sent("t3", today - 100, TransmissionOutcome::pending, LLMPurpose::recall, false, 30);
    sent("t4", today + 7, TransmissionOutcome::declinedByUser, LLMPurpose::recall, false, 999, LLMUsage{5, 5});
    sent("t5", today + 8, TransmissionOutcome::blockedByPolicy, LLMPurpose::extraction, false, 999);
    sent("t6", weekStart - 1, TransmissionOutcome::sent, LLMPurpose::recall, false, 999, LLMUsage{100, 100});
    store->write([](Database& db) { db.execute("UPDATE outbound_transmissions SET output_tokens = NULL WHERE id = 't1'"); });

    const auto s = store->snapshot(request);
    EXPECT_EQ(s.pipeline.failedRunsThisWeek, 3);
    EXPECT_EQ(s.pipeline.lastError, "later failure");
    ASSERT_TRUE(s.pipeline.lastRun);
    EXPECT_EQ(s.pipeline.lastRun->id, TypedID<ExtractionRun>("r-a"));

    const ModelUsageSummary& u = s.usage;
    EXPECT_EQ(u.callsToday, 2);
    EXPECT_EQ(u.callsThisWeek, 3);
    EXPECT_EQ(u.callsByPurposeThisWeek,
              (std::map<LLMPurpose, int64_t>{{LLMPurpose::agentChat, 2}, {LLMPurpose::recall, 1}}));
    EXPECT_EQ(u.outcomesThisWeek, (std::map<TransmissionOutcome, int64_t>{{TransmissionOutcome::sent, 1},
                                                                          {TransmissionOutcome::failed, 1},
                                                                          {TransmissionOutcome::pending, 1},
                                                                          {TransmissionOutcome::declinedByUser, 1},
                                                                          {TransmissionOutcome::blockedByPolicy, 1}}));
    EXPECT_EQ(u.bytesSentThisWeek, 130);
    EXPECT_EQ(u.inputTokensThisWeek, 16);
    EXPECT_EQ(u.outputTokensThisWeek, 5);
    EXPECT_EQ(u.dailyCallSoftLimit, std::nullopt);

    std::vector<std::string> recent;
    for (const auto& t : s.recentTransmissions) recent.push_back(t.id.rawValue);
    EXPECT_EQ(recent, (std::vector<std::string>{"t5", "t4", "t2", "t1", "t3", "t6"}));
    EXPECT_EQ(s.recentTransmissions[3].usage, std::nullopt);  // only one of the two token values
    EXPECT_EQ(s.recentTransmissions[2].usage, (LLMUsage{1, 0}));
}

}  // namespace
}  // namespace daxel
