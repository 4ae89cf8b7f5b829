#include <gtest/gtest.h>

#include <limits>

#include "DaxelStore/Search/FTSQuery.hpp"
#include "StoreTestSupport.hpp"

namespace daxel {
namespace {

using testing::captureDaxelError;
using testing::openFileStore;
using testing::TempFolder;

const DaxelError kReadOnly = DaxelError::storage("The database is open read-only.");

SourceRecord makeSource(const std::string& id, const std::string& text, double capturedAt = 1000) {
    SourceRecord r;
    r.id = TypedID<SourceRecord>(id);
    r.kind = SourceKind::windowText;
    r.capturedAt = Date(capturedAt);
    r.lastSeenAt = Date(capturedAt);
    r.seenCount = 1;
    r.app = AppIdentity{"com.example.notes", "Notes", std::nullopt};
    r.text = text;
    r.contentHash = "hash-" + id;
    return r;
}

std::vector<std::string> idsOf(const std::vector<SourceRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.id.rawValue);
    return out;
}

class SourceRecordStoreTest : public ::testing::Test {
protected:
    void SetUp() override { store = openFileStore(tmp / "daxel.sqlite"); }
    void insertAll(const std::vector<SourceRecord>& records) {
        for (const auto& r : records) ASSERT_FALSE(store->insertSource(r).isDuplicate()) << r.id;
    }
    std::unique_ptr<SQLiteMemoryStore> readOnlyStore() {
        return std::unique_ptr<SQLiteMemoryStore>(
            new SQLiteMemoryStore(StoreLocation::file(tmp / "daxel.sqlite"), true, nullptr));
    }
    TempFolder tmp;
    std::unique_ptr<SQLiteMemoryStore> store;
};

TEST_F(SourceRecordStoreTest, RecordsRoundTripWithEveryField) {
    SourceRecord r = makeSource("s1", "Quarterly report draft");
    r.kind = SourceKind::webPage;
    r.lastSeenAt = Date(1500.25);
    r.seenCount = 0;  // stored as 1
    r.app.processID = 4242;
    r.windowTitle = "Report – Browser";
    r.url = "https://www.Example.com:8080/report?x=1";
    r.documentPath = "/tmp/report.txt";
    r.redactionCount = 2;
    r.extractionState = ExtractionState::failed;
    r.extractionAttempts = 3;
    r.extractedAt = Date(1400);
    r.extractorVersion = "v2";
    r.metadata = {{"b", "2"}, {"a", "1"}};
    EXPECT_EQ(store->insertSource(r), SourceInsertResult::inserted(r.id));

    SourceRecord expected = r;
    expected.seenCount = 1;
    expected.app.processID = std::nullopt;  // never stored
    EXPECT_EQ(store->source(r.id), expected);
    EXPECT_EQ(store->source(TypedID<SourceRecord>("missing")), std::nullopt);
    auto host = store->read([](Database& db) { return db.fetchText("SELECT url_host FROM source_records"); });
    EXPECT_EQ(host, "example.com");
}

TEST_F(SourceRecordStoreTest, DuplicatesCountASightingAndKeepTheStoredRow) {
    SourceRecord first = makeSource("s1", "same text", 1000);
    insertAll({first});
    SourceRecord again = makeSource("s2", "other text", 2000);
    again.contentHash = first.contentHash;
    again.seenCount = 10;
    again.windowTitle = "New title";
    again.lastSeenAt = Date(3000);
    EXPECT_EQ(store->insertSource(again), SourceInsertResult::duplicate(first.id));
    again.lastSeenAt = Date(1200);  // an older sighting never moves last_seen_at back
    EXPECT_EQ(store->insertSource(again), SourceInsertResult::duplicate(first.id));

    auto stored = store->source(first.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->seenCount, 3);
    EXPECT_EQ(stored->lastSeenAt, Date(3000));
    EXPECT_EQ(stored->text, "same text");
    EXPECT_EQ(stored->windowTitle, std::nullopt);
    EXPECT_EQ(store->source(again.id), std::nullopt);
}

TEST_F(SourceRecordStoreTest, RefusalsComeInTheirOrder) {
    insertAll({makeSource("s1", "text")});
    SourceRecord clash = makeSource("s1", "another");
    clash.contentHash = "different";
    DaxelError e = captureDaxelError([&] { store->insertSource(clash); });
    ASSERT_TRUE(e.is<DaxelError::InvalidInput>()) << e.what();
    EXPECT_EQ(e.as<DaxelError::InvalidInput>()->message, "Constraint violated: UNIQUE constraint failed: source_records.id");

    auto ro = readOnlyStore();
    SourceRecord noHash = makeSource("s9", "x");
    noHash.contentHash = "";
    const DaxelError needsHash = DaxelError::invalidInput("A source record needs a content hash.");
    EXPECT_EQ(captureDaxelError([&] { store->insertSource(noHash); }), needsHash);
    EXPECT_EQ(captureDaxelError([&] { ro->insertSource(noHash); }), needsHash);  // before the read-only refusal
    EXPECT_EQ(captureDaxelError([&] { ro->insertSource(makeSource("s9", "x")); }), kReadOnly);
    EXPECT_NO_THROW(ro->setExtractionState(ExtractionState::done, {}, std::nullopt, Date(1)));
    EXPECT_EQ(captureDaxelError([&] {
                  ro->setExtractionState(ExtractionState::done, {TypedID<SourceRecord>("nope")}, std::nullopt, Date(1));
              }),
              kReadOnly);
    EXPECT_EQ(ro->source(TypedID<SourceRecord>("s1"))->text, "text");
}

TEST_F(SourceRecordStoreTest, LookupsKeepTheRequestedOrder) {
    insertAll({makeSource("a", "alpha"), makeSource("b", "beta"), makeSource("c", "gamma")});
    auto ids = [](std::initializer_list<const char*> list) {
        std::vector<TypedID<SourceRecord>> out;
        for (const char* s : list) out.emplace_back(s);
        return out;
    };
    EXPECT_EQ(idsOf(store->sources(ids({"c", "x", "a", "c", "b"}))), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_TRUE(store->sources({}).empty());
    std::vector<TypedID<SourceRecord>> many;
    for (int i = 0; i < 1100; ++i) many.emplace_back(i % 2 ? "b" : "missing-" + std::to_string(i));
    many.emplace_back("a");
    EXPECT_EQ(idsOf(store->sources(many)), (std::vector<std::string>{"b", "a"}));
}

TEST_F(SourceRecordStoreTest, LatestSourceOfAWindowContext) {
    SourceRecord a = makeSource("a", "one", 1000);
    a.windowTitle = "Inbox";
    SourceRecord b = makeSource("b", "two", 1000);
    b.windowTitle = "Inbox";
    b.lastSeenAt = Date(2000);
    SourceRecord c = makeSource("c", "three", 1000);  // no title
    c.lastSeenAt = Date(5000);
    SourceRecord d = makeSource("d", "four", 1000);
    d.windowTitle = "Inbox";
    d.lastSeenAt = Date(2000);  // same time as b, later insert wins
    d.url = "https://mail.example.com/";
    insertAll({a, b, c, d});
    EXPECT_EQ(store->latestSource("com.example.notes", "Inbox", std::nullopt)->id.rawValue, "b");
    EXPECT_EQ(store->latestSource("com.example.notes", std::nullopt, std::nullopt)->id.rawValue, "c");
    EXPECT_EQ(store->latestSource("com.example.notes", "Inbox", "https://mail.example.com/")->id.rawValue, "d");
    EXPECT_EQ(store->latestSource(std::nullopt, "Inbox", std::nullopt), std::nullopt);
}

TEST_F(SourceRecordStoreTest, ExtractionQueueAndBookkeeping) {
    std::vector<SourceRecord> records;
    for (int i = 0; i < 6; ++i) records.push_back(makeSource("s" + std::to_string(i), "t" + std::to_string(i), 100 - i));
    insertAll(records);  // s5 was captured first
    auto queue = [&](int64_t limit, int64_t attempts) { return idsOf(store->sourcesPendingExtraction(limit, attempts)); };
    EXPECT_EQ(queue(3, 3), (std::vector<std::string>{"s5", "s4", "s3"}));
    EXPECT_TRUE(queue(0, 3).empty());

    auto ids = [](std::initializer_list<const char*> list) {
        std::vector<TypedID<SourceRecord>> out;
        for (const char* s : list) out.emplace_back(s);
        return out;
    };
    store->setExtractionState(ExtractionState::done, ids({"s5"}), "v1", Date(500));
    store->setExtractionState(ExtractionState::skipped, ids({"s4"}), std::nullopt, Date(501));
    store->setExtractionState(ExtractionState::failed, ids({"s3", "s3", "ghost"}), "v1", Date(502));
    store->setExtractionState(ExtractionState::failed, ids({"s2"}), "v1", Date(502));
    store->setExtractionState(ExtractionState::failed, ids({"s2"}), "v1", Date(503));
    EXPECT_EQ(queue(10, 2), (std::vector<std::string>{"s3", "s1", "s0"}));
    EXPECT_EQ(queue(10, 3), (std::vector<std::string>{"s3", "s2", "s1", "s0"}));

    auto s5 = store->source(TypedID<SourceRecord>("s5"));
    EXPECT_EQ(s5->extractionState, ExtractionState::done);
    EXPECT_EQ(s5->extractionAttempts, 1);
    EXPECT_EQ(s5->extractedAt, Date(500));
    EXPECT_EQ(s5->extractorVersion, "v1");
    auto s4 = store->source(TypedID<SourceRecord>("s4"));
    EXPECT_EQ(s4->extractionAttempts, 0);
    EXPECT_EQ(s4->extractedAt, Date(501));
    EXPECT_EQ(s4->extractorVersion, std::nullopt);
    EXPECT_EQ(store->source(TypedID<SourceRecord>("s3"))->extractionAttempts, 1) << "one statement, one attempt";

    store->setExtractionState(ExtractionState::pending, ids({"s5"}), "ignored", Date(600));
    s5 = store->source(TypedID<SourceRecord>("s5"));
    EXPECT_EQ(s5->extractionState, ExtractionState::pending);
    EXPECT_EQ(s5->extractionAttempts, 1);
    EXPECT_EQ(s5->extractedAt, std::nullopt);
    EXPECT_EQ(s5->extractorVersion, std::nullopt);

    // 1,001 identifiers run in three slices of one transaction.
    std::vector<TypedID<SourceRecord>> many(1001, TypedID<SourceRecord>("ghost"));
    many.back() = TypedID<SourceRecord>("s0");
    store->setExtractionState(ExtractionState::skipped, many, std::nullopt, Date(700));
    EXPECT_EQ(store->source(TypedID<SourceRecord>("s0"))->extractionState, ExtractionState::skipped);
}

TEST_F(SourceRecordStoreTest, ActivityListing) {
    SourceRecord a = makeSource("a", "Planning the café launch", 100);
    a.lastSeenAt = Date(400);
    SourceRecord b = makeSource("b", "Budget spreadsheet 100% done", 200);
    b.lastSeenAt = Date(300);
    b.app = AppIdentity{"com.example.sheets", "Sheets", std::nullopt};
    SourceRecord c = makeSource("c", "Launch date moved", 500);
    c.app = AppIdentity{std::nullopt, "Unknown", std::nullopt};
    c.windowTitle = "Roadmap";
    SourceRecord d = makeSource("d", "snake_case_names", 600);
    insertAll({a, b, c, d});

    struct Case {
        std::string name;
        ActivityQuery query;
        std::vector<std::string> ids;
    } cases[] = {
        {"everything, newest sighting first", {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 10},
         {"d", "c", "a", "b"}},
        {"limit", {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 2}, {"d", "c"}},
        {"limit 0", {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0}, {}},
        {"span overlaps the interval", {DateInterval{Date(350), 100}, std::nullopt, std::nullopt, std::nullopt, 10},
         {"a"}},
        {"applications", {std::nullopt, std::set<std::string>{"com.example.sheets", "com.example.notes"}, std::nullopt,
                          std::nullopt, 10},
         {"d", "a", "b"}},
        {"empty application set", {std::nullopt, std::set<std::string>{}, std::nullopt, std::nullopt, 10}, {}},
        {"strictly before", {std::nullopt, std::nullopt, std::nullopt, Date(400), 10}, {"b"}},
        {"all terms, last one a prefix", {std::nullopt, std::nullopt, "launch dat", std::nullopt, 10}, {"c"}},
        {"diacritics and title", {std::nullopt, std::nullopt, "  CAFE  \n", std::nullopt, 10}, {"a"}},
        {"window title is indexed", {std::nullopt, std::nullopt, "roadmap", std::nullopt, 10}, {"c"}},
        {"application name is indexed", {std::nullopt, std::nullopt, "sheets", std::nullopt, 10}, {"b"}},
        {"blank text adds nothing", {std::nullopt, std::nullopt, " \t", std::nullopt, 10}, {"d", "c", "a", "b"}},
        {"no terms: escaped substring", {std::nullopt, std::nullopt, "%", std::nullopt, 10}, {"b"}},
        {"underscore is literal", {std::nullopt, std::nullopt, "_", std::nullopt, 10}, {"d"}},
    };
    for (const auto& c : cases) EXPECT_EQ(idsOf(store->activity(c.query)), c.ids) << c.name;
}

TEST_F(SourceRecordStoreTest, DateQuestionsListWhatThePlainOverlapStatementLists) {
    // Two months of records: most seen once, some seen again hours, days or weeks later, a few
    // with a sighting stamped before their capture, and runs of equal times.
    constexpr double day = 86400, origin = 1.7e9;
    uint64_t state = 42;
    auto next = [&](uint64_t bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % bound;
    };
    std::vector<SourceRecord> records;
    for (int i = 0; i < 400; ++i) {
        SourceRecord r = makeSource("r" + std::to_string(i), "note " + std::to_string(i % 7) + " of the week",
                                    origin + static_cast<double>(next(60 * 24)) * 3600);
        const auto kind = next(100);
        double span = kind < 70 ? 0 : kind < 90 ? static_cast<double>(next(24)) * 3600
                                  : kind < 98 ? static_cast<double>(next(10)) * day
                                              : static_cast<double>(next(50)) * day;
        if (kind == 99) span = -3600;
        r.lastSeenAt = r.capturedAt.adding(span);
        if (i % 3 == 0) r.app = AppIdentity{"com.example.mail", "Mail", std::nullopt};
        records.push_back(std::move(r));
    }
    insertAll(records);

    auto dayAt = [&](int n) { return DateInterval{Date(origin + n * day), day - 0.001}; };
    struct Case {
        std::string name;
        ActivityQuery query;
    } cases[] = {
        {"one day", {dayAt(17), std::nullopt, std::nullopt, std::nullopt, 50}},
        {"the last day", {dayAt(59), std::nullopt, std::nullopt, std::nullopt, 50}},
        {"a day before anything", {dayAt(-3), std::nullopt, std::nullopt, std::nullopt, 50}},
        {"a day after everything was last seen", {dayAt(200), std::nullopt, std::nullopt, std::nullopt, 50}},
        {"a week, a small limit", {DateInterval{Date(origin + 20 * day), 7 * day}, std::nullopt, std::nullopt, std::nullopt, 5}},
        {"a month, every record", {DateInterval{Date(origin + 10 * day), 30 * day}, std::nullopt, std::nullopt, std::nullopt, 1000}},
        {"one instant", {DateInterval{Date(origin + 30 * day + 7200), 0}, std::nullopt, std::nullopt, std::nullopt, 50}},
        {"a day of one application",
         {dayAt(33), std::set<std::string>{"com.example.mail"}, std::nullopt, std::nullopt, 50}},
        {"a week before a sighting time",
         {DateInterval{Date(origin + 40 * day), 7 * day}, std::nullopt, std::nullopt, Date(origin + 44 * day), 50}},
        {"a fortnight with words", {DateInterval{Date(origin + 5 * day), 14 * day}, std::nullopt, "note 3", std::nullopt, 50}},
    };
    auto check = [&](const std::string& stage) {
        for (const auto& c : cases) {
            // The plain statement: every record whose sightings overlap the interval, latest first.
            std::string sql = "SELECT s.id FROM source_records s WHERE s.last_seen_at >= ? AND s.captured_at <= ?";
            StatementArguments args{c.query.within->start, c.query.within->end()};
            if (c.query.appBundleIDs) {
                sql += " AND s.app_bundle_id = ?";
                args.emplace_back(*c.query.appBundleIDs->begin());
            }
            if (c.query.before) {
                sql += " AND s.last_seen_at < ?";
                args.emplace_back(*c.query.before);
            }
            if (c.query.text) {
                sql += " AND s.seq IN (SELECT rowid FROM source_records_fts WHERE source_records_fts MATCH ?)";
                args.emplace_back(*FTSQuery::allTerms(*c.query.text, true));
            }
            sql += " ORDER BY s.last_seen_at DESC, s.seq DESC LIMIT ?";
            args.emplace_back(c.query.limit);
            auto expected = store->read([&](Database& db) { return db.fetchTexts(sql, args); });
            EXPECT_EQ(idsOf(store->activity(c.query)), expected) << stage << ": " << c.name;
            const bool outside =
                c.name.find("before anything") != std::string::npos || c.name.find("after everything") != std::string::npos;
            EXPECT_EQ(expected.empty(), outside) << stage << ": " << c.name;
        }
    };
    check("as captured");

    // Later sightings stretch spans, deletions remove records.
    for (int i = 0; i < 400; i += 9) {
        SourceRecord again = records[static_cast<size_t>(i)];
        again.lastSeenAt = again.lastSeenAt.adding(static_cast<double>(next(20)) * day + 60);
        ASSERT_TRUE(store->insertSource(again).isDuplicate());
    }
    std::vector<TypedID<SourceRecord>> gone;
    for (int i = 1; i < 400; i += 13) gone.push_back(records[static_cast<size_t>(i)].id);
    store->deleteSources(gone);
    check("after sightings and deletions");
}

TEST_F(SourceRecordStoreTest, AStoredValueWithoutACaseFailsTheRead) {
    insertAll({makeSource("a", "one")});
    store->write([](Database& db) { db.execute("UPDATE source_records SET kind = 'screen'"); });
    EXPECT_EQ(captureDaxelError([&] { store->source(TypedID<SourceRecord>("a")); }),
              DaxelError::storage("Unknown SourceKind value 'screen' in the database."));
    store->write([](Database& db) { db.execute("UPDATE source_records SET kind = 'window_text', metadata_json = '[1]'"); });
    DaxelError e = captureDaxelError([&] { store->activity({std::nullopt, std::nullopt, std::nullopt, std::nullopt, 5}); });
    ASSERT_TRUE(e.is<DaxelError::Storage>());
    EXPECT_EQ(e.as<DaxelError::Storage>()->message.rfind("Corrupt JSON column for Dictionary<String, String>: ", 0), 0u);
}

TEST_F(SourceRecordStoreTest, TextIsValidUTF8InTheStoreAndWhenReadBack) {
    // Ill-formed bytes become U+FFFD on the way in...
    SourceRecord r = makeSource("bad", "zebra \xff\xfe");
    r.windowTitle = std::string("title \xc3");
    r.metadata = {{"k", "v"}};
    store->insertSource(r);
    auto stored = store->source(r.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->text, "zebra \uFFFD\uFFFD");
    EXPECT_EQ(stored->windowTitle, "title \uFFFD");
    EXPECT_EQ(store->read([](Database& db) { return db.fetchText("SELECT text FROM source_records"); }),
              "zebra \uFFFD\uFFFD");

    // ...and bytes that reached the file another way (a BLOB in a text column, raw text) read
    // back the same way, so no answer carries them.
    store->write([](Database& db) {
        db.execute("UPDATE source_records SET text = X'7A656272612066FF', window_title = CAST(X'41E2' AS TEXT)");
    });
    stored = store->source(r.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->text, "zebra f\uFFFD");
    EXPECT_EQ(stored->windowTitle, "A\uFFFD");
    auto listed = store->activity({std::nullopt, std::nullopt, std::nullopt, std::nullopt, 5});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].text, "zebra f\uFFFD");

    // A stored value that names no case is refused with its text made readable.
    store->write([](Database& db) { db.execute("UPDATE source_records SET kind = CAST(X'FF' AS TEXT)"); });
    EXPECT_EQ(captureDaxelError([&] { store->source(r.id); }),
              DaxelError::storage("Unknown SourceKind value '\uFFFD' in the database."));
}

TEST_F(SourceRecordStoreTest, DatesOutsideTheYearsOneTo9999AreRefusedAndNeverReadBack) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* field;
        double seconds;
    } refused[] = {{"capturedAt", 1e300}, {"capturedAt", -1e300}, {"capturedAt", nan}, {"lastSeenAt", inf},
                   {"lastSeenAt", DateText::kEndUnixSecond - kSecondsFrom1970To2001}, {"extractedAt", -inf},
                   {"capturedAt", DateText::kFirstUnixSecond - kSecondsFrom1970To2001 - 0.001}};
    for (const auto& c : refused) {
        SourceRecord r = makeSource("r", "text");
        if (std::string(c.field) == "capturedAt") r.capturedAt = Date(c.seconds);
        if (std::string(c.field) == "lastSeenAt") r.lastSeenAt = Date(c.seconds);
        if (std::string(c.field) == "extractedAt") r.extractedAt = Date(c.seconds);
        EXPECT_EQ(captureDaxelError([&] { store->insertSource(r); }),
                  DaxelError::invalidInput(std::string(c.field) + " must lie in the years 1 to 9999."))
            << c.field << " " << c.seconds;
    }
    // The first and last millisecond of the calendar are stored and read back.
    SourceRecord first = makeSource("first", "a", DateText::kFirstUnixSecond - kSecondsFrom1970To2001);
    SourceRecord last = makeSource("last", "b", DateText::kEndUnixSecond - kSecondsFrom1970To2001 - 0.001);
    insertAll({first, last});
    EXPECT_EQ(store->source(first.id)->capturedAt, first.capturedAt);
    EXPECT_EQ(store->source(last.id)->capturedAt, DateText::roundedToMilliseconds(last.capturedAt));

    // A stored date the calendar cannot hold fails the row's decoding, whatever form it has.
    for (const char* stored : {"1e300", "-1e300", "'0000-01-01 00:00:00.000'", "'292278994-08-16 31:12:54.1808'"}) {
        store->write([&](Database& db) {
            db.execute(std::string("UPDATE source_records SET captured_at = ") + stored + " WHERE id = 'first'");
        });
        DaxelError e = captureDaxelError([&] { store->source(first.id); });
        EXPECT_TRUE(e.is<DaxelError::Storage>()) << stored;
        EXPECT_NE(std::string(e.what()).find("Could not read a date from column \"captured_at\""), std::string::npos)
            << stored << ": " << e.what();
    }
}

}  // namespace
}  // namespace daxel
