#include <gtest/gtest.h>

#include "DaxelStore/Records/OperationLogs.hpp"
#include "StoreTestSupport.hpp"

namespace daxel {
namespace {

using testing::captureDaxelError;
using testing::openFileStore;
using testing::TempFolder;

TEST(TransmissionPreview, CapsOnWholeCharacters) {
    struct Case {
        std::string text;
        size_t bytes;
    } cases[] = {
        {std::string(4096, 'a'), 4096},
        {std::string(4097, 'a'), 4096},
        {std::string(4095, 'a') + "é", 4095},
        {std::string(4094, 'a') + "é", 4096},
        {std::string(4090, 'a') + "\U0001F44D\U0001F3FD" + "tail", 4090},  // a thumb with a skin tone: 8 bytes
        {std::string(4094, 'a') + "e\u0301\u0301", 4094},                  // e with two combining accents
        {"short", 5},
    };
    for (const auto& c : cases) {
        std::string capped = TransmissionPreview::cap(c.text);
        EXPECT_EQ(capped.size(), c.bytes);
        EXPECT_EQ(capped, c.text.substr(0, c.bytes));
    }
}

class OperationLogsTest : public ::testing::Test {
protected:
    void SetUp() override { store = openFileStore(tmp / "daxel.sqlite"); }
    static OutboundTransmission entry(const std::string& id, double at) {
        OutboundTransmission t;
        t.id = TypedID<OutboundTransmission>(id);
        t.occurredAt = Date(at);
        t.providerID = TypedID<ProviderConfiguration>("provider-1");
        t.providerName = "Local Model";
        t.endpointHost = "localhost";
        t.isLocal = true;
        t.modelID = "llama";
        t.purpose = LLMPurpose::styleLearning;
        t.byteCount = 1234;
        t.payloadPreview = "Summarise these notes";
        t.includedSourceIDs = {TypedID<SourceRecord>("s1"), TypedID<SourceRecord>("s2")};
        return t;
    }
    std::vector<std::string> listed(int64_t limit, std::optional<Date> before = std::nullopt) {
        std::vector<std::string> out;
        for (const auto& t : store->transmissions(limit, before)) out.push_back(t.id.rawValue);
        return out;
    }
    TempFolder tmp;
    std::unique_ptr<SQLiteMemoryStore> store;
};

TEST_F(OperationLogsTest, AnEntryIsWrittenPendingAndRewrittenWhole) {
    OutboundTransmission t = entry("t1", 100);
    store->recordTransmission(t);
    EXPECT_EQ(store->transmissions(5, std::nullopt), std::vector<OutboundTransmission>{t});
    t.outcome = TransmissionOutcome::sent;
    t.usage = LLMUsage{120, 45};
    store->recordTransmission(t);
    auto list = store->transmissions(5, std::nullopt);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], t);
    t.outcome = TransmissionOutcome::failed;
    t.usage.reset();
    t.errorDescription = "HTTP 500";
    store->recordTransmission(t);
    EXPECT_EQ(store->transmissions(5, std::nullopt), std::vector<OutboundTransmission>{t});
    // A row with only the input count reads as usage with no output.
    store->write([](Database& db) { db.execute("UPDATE outbound_transmissions SET input_tokens = 7"); });
    EXPECT_EQ(store->transmissions(5, std::nullopt)[0].usage, (LLMUsage{7, 0}));
}

TEST_F(OperationLogsTest, PreviewsAndErrorsAreRedactedAndCapped) {
    OutboundTransmission t = entry("t1", 100);
    const std::string key = "sk-proj-abcdefghijklmnopqrstuvwxyz0123";
    t.payloadPreview = "Use " + key + " now " + std::string(5000, 'x');
    t.errorDescription = "rejected key " + key;
    store->recordTransmission(t);
    auto stored = store->transmissions(1, std::nullopt).at(0);
    EXPECT_EQ(stored.payloadPreview.find(key), std::string::npos);
    EXPECT_EQ(stored.payloadPreview.rfind("Use [REDACTED:api_key] now xxx", 0), 0u) << stored.payloadPreview.substr(0, 60);
    EXPECT_EQ(stored.payloadPreview.size(), 4096u);
    EXPECT_EQ(stored.errorDescription, "rejected key [REDACTED:api_key]");
}

TEST_F(OperationLogsTest, ListingIsNewestFirstAndStrictlyBefore) {
    store->recordTransmission(entry("b", 200));
    store->recordTransmission(entry("a", 200));
    store->recordTransmission(entry("c", 100));
    store->recordTransmission(entry("d", 300));
    EXPECT_EQ(listed(20), (std::vector<std::string>{"d", "a", "b", "c"}));
    EXPECT_EQ(listed(2), (std::vector<std::string>{"d", "a"}));
    EXPECT_EQ(listed(20, Date(200)), std::vector<std::string>{"c"});
    EXPECT_TRUE(listed(0).empty());
}

TEST_F(OperationLogsTest, ExtractionRuns) {
    ExtractionRun run;
    run.id = TypedID<ExtractionRun>("r1");
    run.startedAt = Date(100);
    run.extractorVersion = "v3";
    run.sourceIDs = {TypedID<SourceRecord>("s1"), TypedID<SourceRecord>("s2"), TypedID<SourceRecord>("s3")};
    store->recordExtractionRun(run);
    auto row = store->read([](Database& db) {
        return db.fetchOne("SELECT source_count, source_ids_json FROM extraction_runs", {},
                           [](const Row& r) { return std::make_pair(r.int64(0), r.text(1)); });
    });
    EXPECT_EQ(row, std::make_pair(int64_t{3}, std::string(R"(["s1","s2","s3"])")));
    run.finishedAt = Date(160);
    run.modelID = "model";
    run.acceptedEntities = 4;
    run.acceptedEdges = 2;
    run.acceptedMemories = 5;
    run.rejectedCount = 1;
    run.status = ExtractionRunStatus::failed;
    run.error = "timed out";
    store->recordExtractionRun(run);
    ExtractionRun other = run;
    other.id = TypedID<ExtractionRun>("r0");
    other.error.reset();
    other.status = ExtractionRunStatus::succeeded;
    store->recordExtractionRun(other);  // same start: ties by id
    EXPECT_EQ(store->extractionRuns(10), (std::vector<ExtractionRun>{other, run}));
    EXPECT_TRUE(store->extractionRuns(0).empty());
    store->write([](Database& db) { db.execute("UPDATE extraction_runs SET status = 'done' WHERE id = 'r1'"); });
    EXPECT_EQ(captureDaxelError([&] { store->extractionRuns(10); }),
              DaxelError::storage("Unknown ExtractionRunStatus value 'done' in the database."));
}

TEST_F(OperationLogsTest, UnknownStoredTextsAndReadOnlyWrites) {
    store->recordTransmission(entry("t1", 100));
    store->write([](Database& db) { db.execute("UPDATE outbound_transmissions SET purpose = 'chat'"); });
    EXPECT_EQ(captureDaxelError([&] { store->transmissions(5, std::nullopt); }),
              DaxelError::storage("Unknown LLMPurpose value 'chat' in the database."));
    store->write([](Database& db) {
        db.execute("UPDATE outbound_transmissions SET purpose = 'recall', outcome = 'lost'");
    });
    EXPECT_EQ(captureDaxelError([&] { store->transmissions(5, std::nullopt); }),
              DaxelError::storage("Unknown TransmissionOutcome value 'lost' in the database."));
    store.reset();
    SQLiteMemoryStore ro(StoreLocation::file(tmp / "daxel.sqlite"), true, nullptr);
    const DaxelError readOnly = DaxelError::storage("The database is open read-only.");
    EXPECT_EQ(captureDaxelError([&] { ro.recordTransmission(entry("t2", 1)); }), readOnly);
    ExtractionRun run;
    run.id = TypedID<ExtractionRun>("r");
    EXPECT_EQ(captureDaxelError([&] { ro.recordExtractionRun(run); }), readOnly);
}

}  // namespace
}  // namespace daxel
