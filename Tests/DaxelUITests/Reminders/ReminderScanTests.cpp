// Reminders found in memory: when scans run, what they offer the planner, what they add and mark,
// and how a failure holds them off; over a real memory database and to-do store. The last test
// plans with the application's planner, asking a local model server on the loopback interface.

#include "DaxelUITests/Reminders/ReminderBench.hpp"

#include "DaxelAI/Providers/SettingsLLMProviderSource.hpp"
#include "DaxelAI/Secrets/KeychainSecretStore.hpp"
#include "DaxelAI/Services/Reminders/LLMReminderPlanner.hpp"
#include "DaxelAI/Transparency/ConfirmingOutboundDataGate.hpp"
#include "DaxelAI/Transport/CurlHTTPTransport.hpp"
#include "DaxelAITests/ProviderTestSupport.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelPlatform/Keychain/InMemoryKeychain.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUI/Lifecycle/ProviderSetup.hpp"
#include "Support/LoopbackHTTPServer.hpp"

#include <algorithm>
#include <set>

using namespace daxel;
using namespace daxel::ui;
using daxel::testing::ReminderBench;
using daxel::testing::TempFolder;
using daxel::testing::phase;

namespace {

struct ScanBench : ReminderBench {
    explicit ScanBench(bool idlePipeline = false, std::shared_ptr<ReminderPlanning> otherPlanner = nullptr)
        : ReminderBench(true, true, idlePipeline, std::move(otherPlanner)) {}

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
    /// A to-do a scan added for a memory whose evidence was captured in Mail.
    static void expectFromMemory(const TodoItem& item, const std::string& title, const std::string& memoryID,
                                 const std::string& evidence, std::optional<Date> due) {
        EXPECT_EQ(item.title, title);
        EXPECT_EQ(item.origin, TodoOrigin::memory);
        EXPECT_EQ(item.memoryID, memoryID);
        EXPECT_EQ(item.evidence, evidence);
        EXPECT_EQ(item.sourceApp, "Mail");
        EXPECT_EQ(item.dueAt, due);
    }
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
    ScanBench::expectFromMemory(bench.engine->items->front(), "Send Noor the deck", "m-b", "I'll send it",
                                Date(ReminderBench::start + 3600));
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

/// The application's planner over its provider source, whose active provider is an
/// OpenAI-compatible server on the loopback interface; what is sent is logged in a database of
/// its own.
struct LoopbackPlanner {
    testsupport::LoopbackHTTPServer server;
    TempFolder folder;
    std::shared_ptr<JSONSettingsStore> settings = std::make_shared<JSONSettingsStore>(folder.path() / "settings.json");
    std::shared_ptr<SQLiteMemoryStore> log =
        std::make_shared<SQLiteMemoryStore>(StoreLocation::inMemory(), false, std::make_shared<SystemWallClock>());
    std::shared_ptr<LLMReminderPlanner> planner;

    LoopbackPlanner() {
        ProviderConfiguration local = ProviderSetup::makeOpenAICompatible(ProviderSetup::OpenAICompatiblePreset::lmStudio);
        local.baseURL = server.url("/v1");
        settings->update([&](AppSettings& s) {
            s.ai.providers = {local};
            s.ai.activeProviderID = local.id;
        });
        auto secrets = std::make_shared<KeychainSecretStore>("vud.corvanelle.daxel", std::make_shared<InMemoryKeychain>());
        auto source = std::make_shared<SettingsLLMProviderSource>(SettingsLLMProviderSource::Dependencies{
            settings, secrets, std::make_shared<ConfirmingOutboundDataGate>(settings, nullptr),
            std::make_shared<SharedStoreInterfaces>(log), std::make_shared<CurlHTTPTransport>(),
            testsupport::instantRetries(1), std::make_shared<SystemWallClock>(), std::nullopt});
        planner = std::make_shared<LLMReminderPlanner>(source);
    }

    /// A chat completion whose message is the "record_reminders" object holding `items`.
    static testsupport::ScriptedReply answer(JSONValue items) {
        const std::string content = JSONValue::object({{"reminders", std::move(items)}}).compact();
        const JSONValue choice = JSONValue::object(
            {{"message", JSONValue::object({{"role", "assistant"}, {"content", content}})}, {"finish_reason", "stop"}});
        return testsupport::ScriptedReply::json(
            200, JSONValue::object({{"model", "local-model"}, {"choices", JSONValue::array({choice})}}).compact());
    }
};

TEST(ReminderScanOverLoopback, theReminderTheModelRecordsIsAddedAndARefusedRequestHoldsOff) {
    LoopbackPlanner loopback;
    ScanBench bench(false, loopback.planner);
    bench.source("s-deck", "Noor: can you send me the deck? Me: Sure, I'll send Noor the deck on Friday.");
    bench.source("s-lunch", "Sam will book the table for lunch.");
    bench.commitment("m-deck", 100, {"s-deck"});
    bench.commitment("m-lunch", 200, {"s-lunch"});
    bench.engine->start();

    // The server refuses the first request: nothing is added, both stay fresh, scans hold off.
    loopback.server.enqueue(testsupport::ScriptedReply::json(500, R"({"error":{"message":"model is loading"}})"));
    bench.scanNow();
    EXPECT_TRUE(bench.todos->list().empty());
    EXPECT_TRUE(bench.reviewed().empty());
    EXPECT_EQ(bench.engine->retryAfter(), Date(ReminderBench::start + 900));

    // 900 seconds on, the model records the user's own promise with its day, and not Sam's.
    const Date friday = bench.now().adding(2 * 86'400);
    const std::string due = formatDate(friday, "yyyy-MM-dd", TimeZone::current()) + "T17:00";
    const auto item = [&](const char* memory, const char* owner, const char* action, const char* source,
                          const char* quote) {
        return JSONValue::object({{"memory_id", memory},
                                  {"owner", owner},
                                  {"action", action},
                                  {"source_id", source},
                                  {"quote", quote},
                                  {"due", due},
                                  {"due_word", "friday"},
                                  {"confidence", 0.9}});
    };
    loopback.server.enqueue(LoopbackPlanner::answer(JSONValue::array(
        {item("m-deck", "user", "Send Noor the deck", "s-deck", "I'll send Noor the deck on Friday"),
         item("m-lunch", "other", "Book the table", "s-lunch", "Sam will book the table")})));
    bench.advance(900);
    bench.scanNow();
    ASSERT_EQ(bench.engine->items->size(), 1u) << loopback.server.waitForRequest(1).body;
    ScanBench::expectFromMemory(bench.engine->items->front(), "Send Noor the deck", "m-deck",
                                "I'll send Noor the deck on Friday", LLMReminderPlanner::parseLocal(due, TimeZone::current()));
    EXPECT_EQ(bench.reviewed(), (std::set<std::string>{"m-deck", "m-lunch"}));
    EXPECT_EQ(bench.engine->retryAfter(), std::nullopt);

    // One request a scan, to the local server's chat completions with the schema and the captures.
    const auto request = loopback.server.waitForRequest(1);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/chat/completions");
    EXPECT_NE(request.body.find("record_reminders"), std::string::npos);
    EXPECT_NE(request.body.find("I'll send Noor the deck on Friday."), std::string::npos);
    EXPECT_NE(request.body.find("Sam will book the table for lunch."), std::string::npos);
    EXPECT_EQ(loopback.server.requestCount(), 2u);
}

}  // namespace
