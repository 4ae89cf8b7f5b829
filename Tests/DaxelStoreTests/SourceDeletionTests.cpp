#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelStore/Database/DatabasePool.hpp"

#include "DaxelStore/Records/DerivedRows.hpp"
#include "DaxelStore/Records/EvidenceTable.hpp"
#include "DaxelStore/Records/MemoryRows.hpp"
#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/Search/FullTextIndex.hpp"
#include "ChildProcess.hpp"
#include "DerivedRecordFixture.hpp"
#include "LogLines.hpp"

namespace daxel {
namespace {

using testing::captureDaxelError;
using testing::idsOf;
using testing::LogLines;
using testing::ref;
using V = std::vector<std::string>;

constexpr std::string_view kNotice = "[Preview removed: it quoted captured text that has since been deleted.]";

class SourceDeletionTest : public testing::DerivedRecordTest {
protected:
    DeletionReport remove(const V& ids) {
        std::vector<TypedID<SourceRecord>> typed;
        for (const auto& id : ids) typed.emplace_back(id);
        return store->deleteSources(typed);
    }
    void addMemory(const Memory& m) { store->insertMemory(m); }
    void addEmbedding(const std::string& kind, const std::string& id) {
        exec("INSERT INTO embeddings (target_type, target_id, model_id, dimensions, vector, content_hash, updated_at) "
             "VALUES ('" + kind + "', '" + id + "', 'model', 0, x'', 'h', '2024-01-01 00:00:00.000')");
    }
    void addTransmission(const std::string& id, const std::string& preview, const std::string& includedJSON,
                         const std::string& at = "2001-01-01 00:10:00.000") {
        exec("INSERT INTO outbound_transmissions (id, occurred_at, provider_id, provider_name, endpoint_host, is_local, "
             "model_id, purpose, byte_count, payload_preview, included_source_ids, outcome) VALUES ('" + id + "', '" +
             at + "', 'p', 'Provider', 'host', 0, 'model', 'extraction', 10, '" + preview + "', '" + includedJSON +
             "', 'sent')");
    }
    std::string preview(const std::string& id) {
        return column("SELECT payload_preview FROM outbound_transmissions WHERE id = '" + id + "'").at(0);
    }
    StyleProfile profile(const std::string& audience, std::vector<StyleExample> examples,
                         std::vector<EvidenceRef> evidence = {}) {
        return StyleProfile::make(TypedID<StyleProfile>("ignored"), audience, 0, 0.5, {"warm"}, {"Hi"}, {"Cheers"},
                                  std::nullopt, false, "Be brief.", std::move(examples),
                                  testing::provenance(ProvenanceOrigin::llmInference, std::move(evidence)), false,
                                  Date(100));
    }
    static StyleExample example(std::optional<std::string> source, std::string text) {
        StyleExample e;
        if (source) e.sourceRecordID = TypedID<SourceRecord>(*source);
        e.text = std::move(text);
        return e;
    }
    /// Restarts on a new, empty database file.
    void freshStore() {
        store.reset();
        store = testing::openFileStore(tmp / ("case" + std::to_string(++stores) + ".sqlite"), clock);
    }
    std::string bytesOf(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    /// Stores a capture of `text` in another store than the fixture's.
    static void addTo(SQLiteMemoryStore& other, const std::string& id, const std::string& text) {
        SourceRecord r;
        r.id = TypedID<SourceRecord>(id);
        r.capturedAt = r.lastSeenAt = Date(100);
        r.text = text;
        r.contentHash = "hash-" + id;
        other.insertSource(r);
    }
    /// Waits (in real time, bounded) for the store's background purge to finish.
    static void eventuallySettled(SQLiteMemoryStore& s) {
        for (int i = 0; i < 1000 && s.deletionCheckpointPending(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    /// The database file, its log and every file of its Xapian index as bytes.
    std::string fileAndLog(const std::filesystem::path& file) {
        return bytesOf(file) + bytesOf(file.string() + "-wal") + indexFiles(file);
    }
    /// Every file of the Xapian index beside the database file, as bytes.
    std::string indexFiles(const std::filesystem::path& file) {
        std::string out;
        std::error_code none;
        for (auto it = std::filesystem::recursive_directory_iterator(file.string() + "-fulltext", none);
             it != std::filesystem::recursive_directory_iterator(); ++it)
            if (it->is_regular_file()) out += bytesOf(it->path());
        return out;
    }
    /// The full-text indexes whose vocabulary holds `term`, read through fts5vocab on a
    /// connection of its own, and the purge record of the file's header. The vocabulary hides
    /// the entries of deleted rows as MATCH does; only the bytes show whether they are gone.
    struct IndexState {
        V holding;
        int64_t owedBits = 0;
    };
    static IndexState indexState(const std::filesystem::path& file, const std::string& term) {
        // Writable only for its TEMP tables; nothing of the file is written.
        Database db(file.string(), Database::OpenMode::readWriteCreate, DatabaseConfiguration{});
        IndexState state;
        for (const char* index : {"source_records_fts", "memories_fts", "nodes_fts", "chat_messages_fts"}) {
            db.execute(std::string("CREATE VIRTUAL TABLE temp.vocab_") + index + " USING fts5vocab(main, '" + index +
                       "', 'row')");
            if (db.fetchInt64(std::string("SELECT COUNT(*) FROM temp.vocab_") + index + " WHERE term = ?", {term}) > 0)
                state.holding.push_back(index);
        }
        state.owedBits = db.fetchInt64("PRAGMA user_version").value_or(-1);
        return state;
    }
    /// Starts this test program afresh as a child that runs only the disabled test `name`, with
    /// `variable` set to `value`; closes the pipe's writing end here. The child's pid, or -1.
    pid_t startChild(const std::string& name, const std::string& variable, const std::string& value,
                     const int pipe[2]) {
        return testing::startTestChild("SourceDeletionTest." + name, variable, value, pipe, tmp / "children");
    }
    /// A marker word for capture `n`; markers differ from their first letter on, so no index
    /// keeps them in part.
    static std::string marker(int n) {
        std::string m;
        for (int i = 0; i < 7; ++i, n /= 26) m += static_cast<char>('a' + n % 26);
        return "M" + m + "x";
    }
    /// A capture text of a few to a hundred-odd words after its marker.
    static std::string markedText(int n, std::mt19937& random) {
        std::string text = marker(n) + " note";
        for (int words = 3 + static_cast<int>(random() % 120); words > 0; --words)
            text += " w" + std::to_string(random() % 5000);
        return text;
    }
    /// The markers of `numbers` that some file of the store beside `file` still holds.
    V markersLeft(const std::filesystem::path& file, const std::vector<int>& numbers) {
        const std::string bytes = fileAndLog(file) + bytesOf(file.string() + "-shm");
        V left;
        for (int n : numbers)
            if (bytes.find(marker(n)) != std::string::npos) left.push_back(marker(n));
        return left;
    }
    /// Five rounds of 300 captures of mixed lengths, each followed by the deletion of two in
    /// five of those still kept, picked at random from the whole table.
    void captureAndDeleteInRounds(std::mt19937& random, std::vector<int>& live, std::vector<int>& deleted) {
        int next = 0;
        for (int round = 0; round < 5; ++round) {
            for (int i = 0; i < 300; ++i, ++next) {
                addSource("s" + std::to_string(next), markedText(next, random));
                live.push_back(next);
            }
            std::shuffle(live.begin(), live.end(), random);
            const auto kept = live.begin() + static_cast<std::ptrdiff_t>(live.size() * 3 / 5);
            V ids;
            for (auto it = kept; it != live.end(); ++it) {
                ids.push_back("s" + std::to_string(*it));
                deleted.push_back(*it);
            }
            live.erase(kept, live.end());
            remove(ids);
        }
    }
    /// Capture `n` of those that come while a purge runs.
    static SourceRecord madeDuringThePurge(int n) {
        SourceRecord r;
        r.id = TypedID<SourceRecord>("during" + std::to_string(n));
        r.capturedAt = r.lastSeenAt = Date(200);
        r.text = "Capture " + std::to_string(n) + " made while the purge runs.";
        r.contentHash = "hash-" + r.id.rawValue;
        return r;
    }
    int stores = 0;
};

TEST_F(SourceDeletionTest, EmptyAndRepeatedListsCountEachSourceOnce) {
    addSource("s1", "one");
    EXPECT_EQ(remove({}), DeletionReport{});
    EXPECT_EQ(readOnlyStore()->deleteSources({}), DeletionReport{}) << "also on a read-only store";
    EXPECT_EQ(remove({"s1", "s1", "missing"}), (DeletionReport{1, 0, 0, 0, 0}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM source_records"), 0);
    EXPECT_EQ(remove({"s1"}), DeletionReport{});
}

TEST_F(SourceDeletionTest, MemoriesWithoutEvidenceGoUnlessTheUserOwnsThem) {
    addSource("gone", "deleted capture");
    addSource("kept", "kept capture");
    Memory edited = memory("edited", {ref("gone")});
    edited.isUserEdited = true;
    Memory created = memory("created", {ref("gone")});
    created.provenance.origin = ProvenanceOrigin::userCreated;
    for (const auto& m : {memory("mixed", {ref("gone", "a"), ref("kept")}), memory("only", {ref("gone")}),
                          memory("untouched", {ref("kept")}), edited, created})
        addMemory(m);
    addEmbedding("memory", "only");
    addEmbedding("source", "gone");

    EXPECT_EQ(remove({"gone"}), (DeletionReport{1, 1, 0, 0, 3}));
    EXPECT_EQ(column("SELECT id FROM memories ORDER BY id"), (V{"created", "edited", "mixed", "untouched"}));
    EXPECT_EQ(store->memory(TypedID<Memory>("mixed"))->provenance.evidence, std::vector<EvidenceRef>{ref("kept")});
    EXPECT_TRUE(store->memory(TypedID<Memory>("edited"))->provenance.evidence.empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM embeddings"), 0);
}

TEST_F(SourceDeletionTest, SupersessionChainsAreRepaired) {
    struct Case {
        V deleted;
        V remaining;
        std::map<std::string, std::string> successors;  // "NULL" for none
        std::map<std::string, MemoryStatus> statuses;
        std::map<std::string, size_t> revisions;
    } cases[] = {
        {{"sB"}, {"A", "C"}, {{"A", "C"}, {"C", "NULL"}},
         {{"A", MemoryStatus::superseded}, {"C", MemoryStatus::active}}, {{"A", 0}}},
        {{"sC"}, {"A", "B"}, {{"A", "B"}, {"B", "NULL"}},
         {{"A", MemoryStatus::superseded}, {"B", MemoryStatus::active}}, {{"B", 1}, {"A", 0}}},
        {{"sB", "sC"}, {"A"}, {{"A", "NULL"}}, {{"A", MemoryStatus::active}}, {{"A", 1}}},
        // A, the oldest, is no memory's successor; deleting it changes no other link.
        {{"sA"}, {"B", "C"}, {{"B", "C"}, {"C", "NULL"}},
         {{"B", MemoryStatus::superseded}, {"C", MemoryStatus::active}}, {{"B", 0}, {"C", 0}}},
        {{"sA", "sB"}, {"C"}, {{"C", "NULL"}}, {{"C", MemoryStatus::active}}, {{"C", 0}}},
        {{"sA", "sC"}, {"B"}, {{"B", "NULL"}}, {{"B", MemoryStatus::active}}, {{"B", 1}}},
    };
    for (const auto& c : cases) {
        freshStore();
        for (const char* s : {"sA", "sB", "sC"}) addSource(s, s);
        addMemory(memory("C", {ref("sC")}));
        for (auto [id, next] : {std::pair{"B", "C"}, std::pair{"A", "B"}}) {
            Memory m = memory(id, {testing::ref(std::string("s") + id)});
            m.status = MemoryStatus::superseded;
            m.supersededBy = TypedID<Memory>(next);
            addMemory(m);
        }
        DeletionReport report = remove(c.deleted);
        EXPECT_EQ(report.memoriesDeleted, static_cast<int64_t>(c.deleted.size()));
        EXPECT_EQ(column("SELECT id FROM memories ORDER BY id"), c.remaining);
        for (const auto& [id, next] : c.successors)
            EXPECT_EQ(column("SELECT COALESCE(superseded_by, 'NULL') FROM memories WHERE id = '" + id + "'"), V{next})
                << id;
        for (const auto& [id, status] : c.statuses) EXPECT_EQ(store->memory(TypedID<Memory>(id))->status, status) << id;
        for (const auto& [id, n] : c.revisions) {
            auto revisions = store->revisions(TypedID<Memory>(id));
            ASSERT_EQ(revisions.size(), n) << id;
            if (n) {
                EXPECT_EQ(revisions[0].status, MemoryStatus::superseded);
                EXPECT_EQ(revisions[0].revisedAt, Date(1000));
            }
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM memory_revisions WHERE memory_id NOT IN (SELECT id FROM memories)"), 0);
    }
}

TEST_F(SourceDeletionTest, NodesAndEdgesSettleByEvidenceAndOwnership) {
    addSource("gone", "deleted capture");
    addSource("kept", "kept capture");
    Node verified = node("verified", {ref("gone")});
    verified.isUserVerified = true;
    for (const auto& n : {node("lost", {ref("gone")}), node("other", {ref("kept")}), node("third", {ref("kept")}),
                          verified, node("edited", {ref("gone")}, ProvenanceOrigin::userEdit)})
        writeNode(n);
    writeEdge(edge("touching", "lost", "other", {ref("kept")}));      // goes with its node
    writeEdge(edge("owned-touching", "other", "lost", {}, ProvenanceOrigin::userCreated));  // goes too
    writeEdge(edge("bare", "other", "third", {ref("gone")}));         // no evidence left
    writeEdge(edge("owned", "other", "third", {ref("gone")}, ProvenanceOrigin::userCreated));
    writeEdge(edge("mixed", "third", "other", {ref("gone"), ref("kept")}));
    Memory about = memory("about", {ref("kept")});
    about.subjects = {TypedID<Node>("lost"), TypedID<Node>("other")};
    addMemory(about);
    addEmbedding("node", "lost");

    // Edges: bare deleted, owned and mixed kept; nodes: lost deleted with two edges, verified
    // and edited kept.
    EXPECT_EQ(remove({"gone"}), (DeletionReport{1, 0, 3, 1, 4}));
    EXPECT_EQ(column("SELECT id FROM nodes ORDER BY id"), (V{"edited", "other", "third", "verified"}));
    EXPECT_EQ(column("SELECT id FROM edges ORDER BY id"), (V{"mixed", "owned"}));
    EXPECT_EQ(store->memory(TypedID<Memory>("about"))->subjects, std::vector<TypedID<Node>>{TypedID<Node>("other")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM nodes_fts WHERE node_id = 'lost'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM node_aliases WHERE node_id = 'lost'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM embeddings"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM evidence_refs WHERE owner_id IN ('lost', 'bare', 'touching')"), 0);
}

// More records of each kind than one statement reads or deletes (500): each is still settled by
// its own evidence and ownership, whichever slice it falls in.
TEST_F(SourceDeletionTest, ALargeDeletionSettlesEachRecordByItsOwnEvidence) {
    constexpr int n = 1203;
    const auto id = [](const char* prefix, int i) {
        char text[16];
        std::snprintf(text, sizeof text, "%s%04d", prefix, i);
        return std::string(text);
    };
    // Per i: the memory keeps other evidence when i % 3 == 1 and was edited when i % 4 == 2; the
    // node keeps other evidence when i % 3 == 0, is verified when i % 5 == 0 and has a summary
    // built on the source; the edge is the user's when i % 7 == 0.
    const auto memoryKept = [](int i) { return i % 3 == 1 || i % 4 == 2; };
    const auto nodeKept = [](int i) { return i % 3 == 0 || i % 5 == 0; };
    const auto edgeKept = [](int i) { return i % 7 == 0; };
    addSource("keep", "kept capture");
    writeNode(node("hub", {ref("keep")}));
    writeNode(node("rim", {ref("keep")}));
    store->write([&](Database& db) {
        for (int i = 0; i < n; ++i) {
            SourceRecord r;
            r.id = TypedID<SourceRecord>(id("s", i));
            r.capturedAt = r.lastSeenAt = Date(100);
            r.text = "capture " + id("s", i);
            r.contentHash = "hash-" + r.id.rawValue;
            SourceRows::insert(r, db);

            Memory m = memory(id("m", i), {testing::ref(id("s", i))});
            if (i % 3 == 1) m.provenance.evidence.push_back(ref("keep"));
            m.isUserEdited = i % 4 == 2;
            MemoryRows::insert(m, db);

            Node g = node(id("g", i), {testing::ref(id("s", i))});
            if (i % 3 == 0) g.provenance.evidence.push_back(ref("keep"));
            g.isUserVerified = i % 5 == 0;
            g.summary = "Summary qzvuln of " + g.id.rawValue;
            NodeRows::write(g, db);
            EvidenceTable::insert(EvidenceOwner::summary, g.id.rawValue, {testing::ref(id("s", i))}, Date(1), db);

            EdgeRows::insert(edge(id("e", i), "hub", "rim", {testing::ref(id("s", i))},
                                  edgeKept(i) ? ProvenanceOrigin::userCreated : ProvenanceOrigin::llmExtraction),
                             db);
        }
        // A chain across the slices: m0499 (kept) -> m0500 -> m1001, and m0998 (kept) -> m1001.
        db.execute("UPDATE memories SET status = 'superseded', superseded_by = 'm0500' WHERE id = 'm0499'");
        db.execute("UPDATE memories SET status = 'superseded', superseded_by = 'm1001' WHERE id IN ('m0500', 'm0998')");
    });
    addTransmission("t-last", "quoted", "[\"" + id("s", n - 1) + "\"]");
    addTransmission("t-middle", "quoted", "[\"keep\",\"" + id("s", 700) + "\"]");
    addTransmission("t-kept", "quoted", "[\"keep\"]");

    V ids, memories, nodes, edges, summarized;
    DeletionReport expected{n, 0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
        ids.push_back(id("s", i));
        if (memoryKept(i)) memories.push_back(id("m", i));
        if (nodeKept(i)) nodes.push_back(id("g", i));
        if (edgeKept(i)) edges.push_back(id("e", i));
        if (i % 5 == 0) summarized.push_back(id("g", i));
        expected.memoriesDeleted += !memoryKept(i);
        expected.nodesDeleted += !nodeKept(i);
        expected.edgesDeleted += !edgeKept(i);
        expected.recordsWithReducedEvidence += memoryKept(i) + nodeKept(i) + edgeKept(i);
    }
    std::reverse(ids.begin(), ids.end());  // the order asked does not matter
    EXPECT_EQ(remove(ids), expected);

    EXPECT_EQ(column("SELECT id FROM memories ORDER BY id"), memories);
    nodes.insert(nodes.end(), {"hub", "rim"});
    std::sort(nodes.begin(), nodes.end());
    EXPECT_EQ(column("SELECT id FROM nodes ORDER BY id"), nodes);
    EXPECT_EQ(column("SELECT id FROM edges ORDER BY id"), edges);
    EXPECT_EQ(column("SELECT id FROM nodes WHERE summary IS NOT NULL ORDER BY id"), summarized)
        << "only verified nodes keep a summary built on deleted text";
    EXPECT_EQ(column("SELECT node_id FROM nodes_fts WHERE nodes_fts MATCH 'qzvuln' ORDER BY node_id"), summarized);
    EXPECT_EQ(column("SELECT node_id FROM nodes_fts ORDER BY node_id"), nodes) << "one index row per node";
    EXPECT_EQ(column("SELECT id || '/' || status || '/' || COALESCE(superseded_by, 'NULL') FROM memories WHERE id IN "
                     "('m0499', 'm0998') ORDER BY id"),
              (V{"m0499/active/NULL", "m0998/active/NULL"}));
    EXPECT_EQ(store->revisions(TypedID<Memory>("m0499")).size(), 1u);
    EXPECT_EQ(store->revisions(TypedID<Memory>("m0998")).size(), 1u);
    EXPECT_EQ(preview("t-last"), kNotice);
    EXPECT_EQ(preview("t-middle"), kNotice);
    EXPECT_EQ(preview("t-kept"), "quoted");
    EXPECT_EQ(count("SELECT COUNT(*) FROM evidence_refs WHERE source_id <> 'keep'"), 0);
}

// A deletion of many sources runs in several turns of the writer, each committed on its own,
// but reports what one cascade over all of them reports: a record that cites sources of two
// turns is kept with less evidence by the first and deleted by the second (deleted, not also
// reduced), or kept by both (reduced once). By identifiers, by application and by age.
TEST_F(SourceDeletionTest, ADeletionInSeveralTurnsReportsWhatOneCascadeReports) {
    constexpr int pairs = 200;  // sources i and i + pairs lie in different turns
    const auto id = [](const char* prefix, int i) {
        char text[16];
        std::snprintf(text, sizeof text, "%s%04d", prefix, i);
        return std::string(text);
    };
    const struct {
        const char* name;
        std::function<DeletionReport()> deletion;
    } cases[] = {
        {"ids",
         [&] {
             V ids;
             for (int i = 0; i < 2 * pairs; ++i) ids.push_back(id("s", i));
             return remove(ids);
         }},
        {"app", [&] { return store->deleteSourcesFrom(std::string("com.example.gone"), std::nullopt); }},
        {"age", [&] { return store->deleteSourcesCapturedBefore(Date(500)); }},
    };
    for (const auto& c : cases) {
        store.reset();  // each case on a store of its own
        std::filesystem::remove_all(tmp / "daxel.sqlite-fulltext");
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(tmp / ("daxel.sqlite" + std::string(suffix)));
        SetUp();
        addSource("keep", "kept capture", 900);
        writeNode(node("hub", {ref("keep")}));
        writeNode(node("rim", {ref("keep")}));
        store->write([&](Database& db) {
            for (int i = 0; i < 2 * pairs; ++i) {
                SourceRecord r;
                r.id = TypedID<SourceRecord>(id("s", i));
                r.capturedAt = r.lastSeenAt = Date(100);
                r.app = AppIdentity{"com.example.gone", "Gone", std::nullopt};
                r.text = "capture " + id("s", i);
                r.contentHash = "hash-" + r.id.rawValue;
                SourceRows::insert(r, db);
            }
            for (int i = 0; i < pairs; ++i) {
                const std::vector<EvidenceRef> both{testing::ref(id("s", i)), testing::ref(id("s", i + pairs))};
                MemoryRows::insert(memory(id("a", i), both), db);  // loses all its evidence
                auto kept = both;
                kept.push_back(ref("keep"));
                MemoryRows::insert(memory(id("b", i), kept), db);  // keeps some
                Node g = node(id("g", i), both);
                g.isUserVerified = i % 2 == 0;  // kept without evidence
                NodeRows::write(g, db);
                EdgeRows::insert(edge(id("e", i), "hub", "rim", both), db);
            }
        });
        const DeletionReport expected{2 * pairs, pairs, pairs, pairs / 2, pairs + pairs / 2};
        EXPECT_EQ(c.deletion(), expected) << c.name;
        EXPECT_EQ(count("SELECT COUNT(*) FROM source_records"), 1) << c.name;
        EXPECT_EQ(count("SELECT COUNT(*) FROM memories WHERE id LIKE 'a%'"), 0) << c.name;
        EXPECT_EQ(count("SELECT COUNT(*) FROM memories WHERE id LIKE 'b%'"), pairs) << c.name;
        EXPECT_EQ(count("SELECT COUNT(*) FROM nodes"), 2 + pairs / 2) << c.name;
        EXPECT_EQ(count("SELECT COUNT(*) FROM edges"), 0) << c.name;
        EXPECT_TRUE(store->deletionCheckpointPending()) << c.name;
    }
}

TEST_F(SourceDeletionTest, SummariesBuiltOnDeletedTextAreCleared) {
    addSource("gone", "deleted capture");
    addSource("kept", "kept capture");
    Node plain = node("plain", {ref("kept")});
    plain.summary = "Zorblat planned the quinzel launch.";
    Node verified = node("verified", {ref("kept")});
    verified.isUserVerified = true;
    verified.summary = "Verified quinzel summary.";
    writeNode(plain);
    writeNode(verified);
    store->write([](Database& db) {
        for (const char* id : {"plain", "verified"})
            EvidenceTable::insert(EvidenceOwner::summary, id, {ref("gone")}, Date(1), db);
    });
    addEmbedding("node", "plain");
    addEmbedding("node", "verified");

    EXPECT_EQ(remove({"gone"}), (DeletionReport{1, 0, 0, 0, 0})) << "summaries add nothing to the report";
    EXPECT_EQ(column("SELECT COALESCE(summary, 'NULL') FROM nodes ORDER BY id"),
              (V{"NULL", "Verified quinzel summary."}));
    EXPECT_EQ(column("SELECT node_id FROM nodes_fts WHERE nodes_fts MATCH 'quinzel'"), V{"verified"});
    EXPECT_EQ(column("SELECT summary FROM nodes_fts WHERE node_id = 'plain'"), V{""});
    EXPECT_EQ(column("SELECT target_id FROM embeddings"), V{"verified"});
}

TEST_F(SourceDeletionTest, StyleExamplesQuotingDeletedSourcesAreDropped) {
    addSource("gone", "deleted capture");
    addSource("kept", "kept capture");
    store->saveStyleProfile(profile("team", {example("gone", "quoted from gone"), example(std::nullopt, "free"),
                                             example("kept", "quoted from kept")}));
    store->saveStyleProfile(profile("friends", {example(std::nullopt, "free")}, {ref("gone", "cited")}));
    store->saveStyleProfile(profile("family", {example("kept", "kept")}));

    EXPECT_EQ(remove({"gone"}), (DeletionReport{1, 0, 0, 0, 2}))
        << "every affected profile counts, also one whose examples did not quote the source";
    auto team = store->latestStyleProfile("team");
    ASSERT_TRUE(team);
    EXPECT_EQ(team->examples, (std::vector<StyleExample>{example(std::nullopt, "free"), example("kept", "quoted from kept")}));
    EXPECT_EQ(team->provenance.evidence, std::vector<EvidenceRef>{ref("kept")});
    EXPECT_EQ(store->latestStyleProfile("friends")->examples, std::vector<StyleExample>{example(std::nullopt, "free")});
    EXPECT_EQ(store->latestStyleProfile("family")->examples, std::vector<StyleExample>{example("kept", "kept")});
}

TEST_F(SourceDeletionTest, OneUndecodableDerivedRowDoesNotBlockTheDeletion) {
    addSource("gone", "deleted capture");
    addSource("kept", "kept capture");
    store->saveStyleProfile(profile("broken", {example("gone", "quoted")}));
    store->saveStyleProfile(profile("fine", {example("gone", "quoted"), example("kept", "kept")}));
    exec("UPDATE style_profiles SET body_json = '{\"formality\":' WHERE audience = 'broken'");
    // A predecessor whose stored values this build cannot read, and a memory whose provenance is
    // not JSON at all.
    addMemory(memory("successor", {ref("gone")}));
    Memory predecessor = memory("predecessor", {ref("kept")});
    predecessor.status = MemoryStatus::superseded;
    predecessor.supersededBy = TypedID<Memory>("successor");
    addMemory(predecessor);
    addMemory(memory("garbled", {ref("gone")}));
    exec("UPDATE memories SET kind = 'rumour' WHERE id = 'predecessor'");
    exec("UPDATE memories SET provenance_json = 'not json' WHERE id = 'garbled'");
    addTransmission("t-garbled", "quoted text", "not json");

    DeletionReport report = remove({"gone"});
    EXPECT_EQ(report.sourcesDeleted, 1);
    EXPECT_EQ(report.memoriesDeleted, 2);
    EXPECT_EQ(store->styleProfileAudiences(), V{"fine"}) << "the unreadable profile version is removed";
    EXPECT_EQ(count("SELECT COUNT(*) FROM evidence_refs WHERE owner_type = 'style_profile'"), 1);
    EXPECT_EQ(store->latestStyleProfile("fine")->examples, std::vector<StyleExample>{example("kept", "kept")});
    EXPECT_EQ(column("SELECT status || '/' || COALESCE(superseded_by, 'NULL') FROM memories WHERE id = 'predecessor'"),
              V{"active/NULL"});
    EXPECT_EQ(column("SELECT status || '/' || kind || '/' || subjects_json FROM memory_revisions WHERE memory_id = "
                     "'predecessor'"),
              V{"superseded/rumour/[]"});
    EXPECT_EQ(preview("t-garbled"), kNotice) << "a ledger entry that cannot be shown not to quote it is scrubbed";
}

TEST_F(SourceDeletionTest, LedgerPreviewsThatQuotedDeletedSourcesAreReplaced) {
    addSource("gone", "deleted capture");
    addSource("kept", "kept capture");
    addTransmission("t-cites", "quoted deleted capture", "[\"kept\",\"gone\"]");
    addTransmission("t-other", "quoted kept capture", "[\"kept\"]");
    addTransmission("t-missing", "about a source never stored", "[\"never\"]");
    addTransmission("t-done", std::string(kNotice), "[\"gone\"]");
    remove({"gone", "never"});
    EXPECT_EQ(preview("t-cites"), kNotice);
    EXPECT_EQ(preview("t-other"), "quoted kept capture");
    EXPECT_EQ(preview("t-missing"), kNotice) << "identifiers without a record still take part in the scrub";
    EXPECT_EQ(preview("t-done"), kNotice);
}

TEST_F(SourceDeletionTest, NoWordOfADeletedSourceRemainsInTheFile) {
    addSource("gone", "The zqxvortel launch moves to spring.");
    addSource("kept", "The kept capture about spring.");
    Node project = node("project", {ref("gone", "zqxvortel launch")});
    project.name = "Zqxvortel";
    writeNode(project);
    writeEdge(edge("e", "project", "project", {ref("gone", "zqxvortel")}));
    addMemory(memory("m", {ref("gone", "zqxvortel launch")}, "The zqxvortel launch moves to spring."));
    store->saveStyleProfile(profile("team", {example("gone", "zqxvortel launch")}));
    addTransmission("t", "zqxvortel payload", "[\"gone\"]");
    store->addSample(AuthoredSample::make(TypedID<AuthoredSample>("sample"), TypedID<SourceRecord>("gone"),
                                          "zqxvortel launch moves", AppIdentity{"com.example", "Mail", std::nullopt},
                                          AppCategory::email, WritingRegister::email, std::nullopt, std::nullopt,
                                          std::nullopt, Date(100), std::nullopt, AuthoredSample::Origin::typed(),
                                          false));
    // The word also passes through superseded states and deleted rows before the deletion.
    Memory m = *store->memory(TypedID<Memory>("m"));
    m.statement = "Spring: zqxvortel launch.";
    store->updateMemory(m);
    ASSERT_TRUE(store->commitFullText());

    DeletionReport report = remove({"gone"});
    EXPECT_EQ(report, (DeletionReport{1, 1, 1, 1, 1}));
    // The Xapian index committed the removal, and its freed blocks still hold the word.
    ASSERT_TRUE(store->commitFullText());
    EXPECT_NE(indexFiles(tmp / "daxel.sqlite").find("zqxvortel"), std::string::npos);
    // The compaction is left to the purge after the commit, and recorded as owed; until it
    // runs the indexes' pages still hold the word.
    EXPECT_TRUE(store->deletionCheckpointPending());
    EXPECT_NE(indexState(tmp / "daxel.sqlite", "zqxvortel").owedBits, 0);
    EXPECT_NE(fileAndLog(tmp / "daxel.sqlite").find("zqxvortel"), std::string::npos);
    EXPECT_TRUE(store->checkpointAfterDeletion());

    EXPECT_EQ(indexState(tmp / "daxel.sqlite", "zqxvortel").holding, V{});
    EXPECT_EQ(indexState(tmp / "daxel.sqlite", "zqxvortel").owedBits, 0);
    TextSearchQuery query{"zqxvortel", SearchFilters::unfiltered(), 10};
    query.filters.includeInactiveMemories = true;
    EXPECT_TRUE(store->searchText(query).empty());
    for (const char* index : {"source_records_fts", "memories_fts", "nodes_fts", "chat_messages_fts"})
        EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + index + " WHERE " + index + " MATCH 'zqxvortel'"), 0)
            << index;
    EXPECT_TRUE(store->searchText(TextSearchQuery{"spring", SearchFilters::unfiltered(), 10}).size() == 1);
    EXPECT_FALSE(store->deletionCheckpointPending());
    EXPECT_EQ(std::filesystem::file_size(tmp / "daxel.sqlite-wal"), 0u);
    // Neither the database file nor its log holds the sentence or the word in any form.
    std::string bytes = fileAndLog(tmp / "daxel.sqlite");
    EXPECT_EQ(bytes.find("The zqxvortel launch moves to spring."), std::string::npos);
    EXPECT_EQ(bytes.find("zqxvortel"), std::string::npos);
    EXPECT_EQ(bytes.find("Zqxvortel"), std::string::npos);
}

// A deletion that finds a log file of many megabytes empties it as it ends: the log holds no
// deleted capture once the deletion returns, the store stays whole, and after the purge no file
// holds one.
TEST_F(SourceDeletionTest, ALongLogIsEmptiedWithNoDeletedCaptureLeft) {
    std::mt19937 random(4242);
    std::vector<int> live, deleted;
    for (int n = 0; n < 120; ++n) {
        addSource("s" + std::to_string(n), markedText(n, random));
        (n % 3 == 0 ? live : deleted).push_back(n);
    }
    // Vectors of 8 kB make the log long without much to index.
    store->write([&](Database& db) {
        for (int n = 0; n < 1200; ++n)
            db.execute("INSERT INTO embeddings (target_type, target_id, model_id, dimensions, vector, content_hash, "
                       "updated_at) VALUES ('source', ?, 'model', 2048, zeroblob(8192), 'h', '2024-01-01 00:00:00.000')",
                       {"v" + std::to_string(n)});
    });
    V ids;
    for (int n : deleted) ids.push_back("s" + std::to_string(n));
    const auto file = tmp / "daxel.sqlite";
    ASSERT_GT(std::filesystem::file_size(file.string() + "-wal"), std::uintmax_t{8} << 20)
        << "the log must be long";
    remove(ids);
    EXPECT_LT(std::filesystem::file_size(file.string() + "-wal"), std::uintmax_t{1} << 20);
    V inLog;
    for (int n : deleted)
        if (bytesOf(file.string() + "-wal").find(marker(n)) != std::string::npos) inLog.push_back(marker(n));
    EXPECT_EQ(inLog, V{}) << "the deletion's checkpoint left deleted captures in the log";
    ASSERT_TRUE(store->checkpointAfterDeletion());

    EXPECT_EQ(std::filesystem::file_size(file.string() + "-wal"), 0u);
    EXPECT_EQ(markersLeft(file, deleted), V{});
    EXPECT_EQ(markersLeft(file, live).size(), live.size());
    EXPECT_EQ(count("SELECT COUNT(*) FROM source_records"), static_cast<int64_t>(live.size()));
    EXPECT_EQ(store->read([](Database& db) { return db.fetchText("PRAGMA integrity_check"); }), "ok");
}

// A large transaction (an import's, a backfill's) leaves the log's file long: once a copy beside
// the writer has taken it whole, the file is cut back while the pool stays open, also when a
// reader kept the copies that the commit asked for short and no commit asks again.
TEST(LogShortening, ALongLogIsCutBackOnceCopiedWholeWhileThePoolStaysOpen) {
    struct Case {
        const char* name;
        bool readerDuringTheWrite;
        bool writesThatNeverPause;  // after the long write, until the log is short
    } cases[] = {{"alone", false, false},
                 {"beside a reader of an older snapshot", true, false},
                 {"beside writes that never pause", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder tmp;
        const std::string file = (tmp / "log.sqlite").string();
        const auto logSize = [&] { return std::filesystem::file_size(file + "-wal"); };
        DatabasePool pool(file, DatabaseConfiguration{});
        pool.write([](Database& db) { db.execute("CREATE TABLE t (n INTEGER PRIMARY KEY, body TEXT)"); });
        std::optional<Database> reader;
        if (c.readerDuringTheWrite) {
            reader.emplace(file, Database::OpenMode::readOnly, DatabaseConfiguration{});
            reader->execute("BEGIN DEFERRED TRANSACTION");
            ASSERT_EQ(reader->fetchInt64("SELECT COUNT(*) FROM t"), 0);
        }
        constexpr int kRows = 30000;
        pool.write([&](Database& db) {
            for (int n = 0; n < kRows; ++n) db.execute("INSERT INTO t VALUES (?, ?)", {n, std::string(1000, 'a' + n % 26)});
        });
        ASSERT_GT(logSize(), DatabasePool::longestLogFile);
        if (reader) {
            reader->execute("COMMIT TRANSACTION");
            reader.reset();
        }
        std::atomic<bool> short_{false};
        int written = 0;
        std::thread writes;
        if (c.writesThatNeverPause)
            writes = std::thread([&] {
                for (; !short_; ++written)
                    pool.write([&](Database& db) { db.execute("INSERT INTO t VALUES (?, 'more')", {kRows + 1 + written}); });
            });
        // Beside the writer, in real time (bounded: a loaded machine is slow).
        for (int i = 0; i < 3000 && logSize() > DatabasePool::longestLogFile; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_LE(logSize(), DatabasePool::longestLogFile);
        short_ = true;
        if (writes.joinable()) writes.join();
        EXPECT_EQ(pool.read([](Database& db) { return db.fetchInt64("SELECT COUNT(*) FROM t WHERE n < ?", {kRows}); }),
                  kRows);
        EXPECT_EQ(pool.read([](Database& db) { return db.fetchInt64("SELECT COUNT(*) FROM t WHERE n > ?", {kRows}); }),
                  written);
        EXPECT_EQ(pool.read([](Database& db) { return db.fetchText("PRAGMA integrity_check"); }), "ok");
        pool.write([](Database& db) { db.execute("INSERT INTO t VALUES (?, 'after')", {kRows}); });
        Database other(file, Database::OpenMode::readOnly, DatabaseConfiguration{});
        EXPECT_EQ(other.fetchInt64("SELECT COUNT(*) FROM t"), kRows + 1 + written);
    }
}

// A balance that rebuilds a page moves its cells and leaves their old bytes in the page's unused
// area, which secure_delete does not clear: a row deleted later stays readable there although
// its cell was zeroed. Captures of mixed lengths deleted in rounds from the middle of the table
// make such pages; after the purge no deleted capture's marker is in any file of the store.
TEST_F(SourceDeletionTest, NoDeletedCaptureStaysInThePagesThatABalanceRebuilt) {
    std::mt19937 random(20260);
    std::vector<int> live, deleted;
    captureAndDeleteInRounds(random, live, deleted);
    ASSERT_TRUE(store->checkpointAfterDeletion());

    const auto file = tmp / "daxel.sqlite";
    const V left = markersLeft(file, deleted);
    EXPECT_EQ(left, V{}) << left.size() << " of " << deleted.size() << " deleted captures are still in the files";
    EXPECT_EQ(markersLeft(file, live).size(), live.size()) << "every kept capture is in the file";
}

// The purge clears those areas in the file itself, under SQLite's pages, while captures go on:
// the database stays whole, and a page the writer had cached before and writes again later (a
// kept capture seen again) goes back into the file without the old bytes.
TEST_F(SourceDeletionTest, PagesThePurgeClearsStayWholeAndClearWhenWrittenAgain) {
    // No purge in the background: only the one below clears the pages.
    const auto file = tmp / "clearing.sqlite";
    store.reset();
    store = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false, clock,
                                                std::make_shared<VirtualScheduler>());
    std::mt19937 random(40121);
    std::vector<int> live, deleted;
    captureAndDeleteInRounds(random, live, deleted);
    std::atomic<bool> purging{true};
    int during = 0;
    std::thread captures([&] {
        for (; purging || during < 20; ++during) {
            store->insertSource(madeDuringThePurge(during));
        }
    });
    LogLines log;
    const bool purged = store->checkpointAfterDeletion();
    purging = false;
    captures.join();
    ASSERT_TRUE(purged) << log.all();
    EXPECT_EQ(store->read([](Database& db) { return db.fetchText("PRAGMA integrity_check"); }), "ok");
    EXPECT_EQ(count("SELECT COUNT(*) FROM source_records WHERE id LIKE 'during%'"), during);

    exec("UPDATE source_records SET seen_count = seen_count + 1");
    store->databaseWriter().checkpoint(CheckpointMode::truncate);
    const V left = markersLeft(file, deleted);
    EXPECT_EQ(left, V{}) << left.size() << " of " << deleted.size() << " deleted captures are back in the files";
    EXPECT_EQ(markersLeft(file, live).size(), live.size());
    EXPECT_EQ(store->read([](Database& db) { return db.fetchText("PRAGMA integrity_check"); }), "ok");
}

// Captures written one right after another, and reads likewise, leave the log no moment
// without a reader: the purge still empties it, waiting on the writer's turn only for the reads
// already under way, whatever becomes of the index's part (done, left to the store that keeps
// the index, or failed on a damaged shard). Neither the database file nor its log holds a
// deleted capture afterwards, and no capture is lost.
TEST_F(SourceDeletionTest, APurgeEmptiesTheLogBesideCapturesAndReadsThatNeverPause) {
    struct Case {
        const char* name;
        bool anotherKeepsTheIndex;
        bool damageAShard;
        std::optional<bool> purged;  // whole, index included; none where a rebuild decides
    } cases[] = {
        {"the index purged too", false, false, true},
        {"another store keeps the index", true, false, false},
        {"the index's shard damaged before its rewrite", false, true, std::nullopt},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = tmp / ("nonstop" + std::to_string(n++)) / "daxel.sqlite";
        std::filesystem::create_directories(file.parent_path());
        store.reset();
        std::unique_ptr<SQLiteMemoryStore> keeper;
        if (c.anotherKeepsTheIndex) keeper = testing::openFileStore(file, clock);
        // No purge in the background: only the one below.
        store = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false, clock,
                                                    std::make_shared<VirtualScheduler>());
        ASSERT_EQ(store->fullTextIndex()->kept(), !c.anotherKeepsTheIndex);
        std::mt19937 random(777);
        std::vector<int> live, deleted;
        for (int i = 0; i < 300; ++i) {
            addSource("s" + std::to_string(i), markedText(i, random));
            (i % 3 == 0 ? live : deleted).push_back(i);
        }
        store->commitFullText();
        V ids;
        for (int i : deleted) ids.push_back("s" + std::to_string(i));
        remove(ids);
        if (c.damageAShard)
            std::filesystem::remove(FullTextIndex::folderBeside(file) / "sources" / "000000" / "postlist.glass");

        std::atomic<bool> purging{true};
        int during = 0;
        std::thread captures([&] {
            for (; purging; ++during) {
                store->insertSource(madeDuringThePurge(during));
            }
        });
        // Reads on two threads hand over to each other: each ends only once the other has begun
        // its next, so that one is always under way.
        std::atomic<uint64_t> readsBegun{0};
        std::vector<std::thread> reads;
        for (int reader = 0; reader < 2; ++reader)
            reads.emplace_back([&] {
                while (purging)
                    store->read([&](Database& db) {
                        db.fetchInt64("SELECT COUNT(*) FROM source_records");
                        const uint64_t mine = ++readsBegun;
                        while (purging && readsBegun == mine) std::this_thread::yield();
                    });
            });
        LogLines log;
        const bool purged = store->checkpointAfterDeletion();
        purging = false;
        captures.join();
        for (auto& reader : reads) reader.join();

        EXPECT_FALSE(log.contains("could not yet be removed from the memory's files")) << log.all();
        if (c.purged) {
            EXPECT_EQ(purged, *c.purged);
        }
        EXPECT_EQ(store->deletionCheckpointPending(), !purged);
        const std::string bytes = bytesOf(file) + bytesOf(file.string() + "-wal");
        V left;
        for (int i : deleted)
            if (bytes.find(marker(i)) != std::string::npos) left.push_back(marker(i));
        EXPECT_EQ(left, V{}) << left.size() << " of " << deleted.size() << " deleted captures are in the file or its log";
        EXPECT_EQ(count("SELECT COUNT(*) FROM source_records WHERE id LIKE 'during%'"), during);
        EXPECT_EQ(store->read([](Database& db) { return db.fetchText("PRAGMA integrity_check"); }), "ok");
        store.reset();
        keeper.reset();
    }
}

// A store that keeps the index owes a purge for rows another store deleted once its shards
// hold their removal. When a commit brings one in while this store's own purge runs, after the
// purge found no shard owing one, the purge stays owed: it does not report itself complete
// with the other deletion's words still in the index's files.
TEST_F(SourceDeletionTest, ARemovalThatAnotherStoreBroughtInDuringAPurgeLeavesItOwed) {
    const auto file = tmp / "keeper" / "daxel.sqlite";
    std::filesystem::create_directories(file.parent_path());
    const auto still = [&] {
        return std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false, clock,
                                                   std::make_shared<VirtualScheduler>());
    };
    store = still();
    auto other = still();
    ASSERT_TRUE(store->fullTextIndex()->kept());
    ASSERT_FALSE(other->fullTextIndex()->kept());
    addSource("mine", "A capture about plovantic matters.");
    addSource("theirs", "A capture about qlorventix matters.");
    addSource("kept", "A capture that stays.");
    ASSERT_TRUE(store->commitFullText());
    remove({"mine"});
    addSource("after", "A capture after the deletion.");
    // A reader of the log as it is now holds this store's purge at emptying the log, after its
    // index's part, for as long as the test needs.
    DatabaseConfiguration configuration;
    configuration.readOnly = true;
    Database reader(file.string(), Database::OpenMode::readOnly, configuration);
    reader.execute("BEGIN");
    ASSERT_EQ(reader.fetchInt64("SELECT COUNT(*) FROM source_records"), 3);
    auto purge = std::async(std::launch::async, [&] { return store->checkpointAfterDeletion(); });
    for (int i = 0; i < 5000 && indexState(file, "plovantic").owedBits != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(indexState(file, "plovantic").owedBits, 0) << "the purge settled FTS5's merge";

    other->deleteSources({TypedID<SourceRecord>("theirs")});
    addSource("later", "A capture that takes the removal into the index.");
    ASSERT_TRUE(store->commitFullText());
    EXPECT_NE(indexFiles(file).find("qlorventix"), std::string::npos) << "the index's files hold the removed words";
    reader.execute("COMMIT");
    EXPECT_FALSE(purge.get());
    EXPECT_TRUE(store->deletionCheckpointPending());

    EXPECT_TRUE(store->checkpointAfterDeletion());
    EXPECT_FALSE(store->deletionCheckpointPending());
    EXPECT_EQ(indexFiles(file).find("qlorventix"), std::string::npos);
    EXPECT_EQ(indexFiles(file).find("plovantic"), std::string::npos);
    other.reset();
}

TEST_F(SourceDeletionTest, ARunOfDeletionsIsPurgedOnceItHasBeenQuiet) {
    auto scheduler = std::make_shared<VirtualScheduler>();
    const auto file = tmp / "quiet.sqlite";
    auto quiet = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false, clock, scheduler);
    for (const char* id : {"a", "b", "c"}) addTo(*quiet, id, std::string("Capture ") + id + " mentions qorblinth.");
    const auto step = SQLiteMemoryStore::deletionPurgeQuietPeriod * 3 / 4;
    quiet->deleteSources({TypedID<SourceRecord>("a")});
    // The purge and the full-text index's commit each wait out their quiet period.
    ASSERT_TRUE(scheduler->waitForSleepers(2));
    scheduler->advance(step);
    quiet->deleteSources({TypedID<SourceRecord>("b")});
    scheduler->advance(step);
    EXPECT_TRUE(quiet->deletionCheckpointPending()) << "the second deletion restarted the quiet period";
    EXPECT_NE(indexState(file, "qorblinth").owedBits, 0);
    scheduler->advance(step);
    // The purge's writes may queue behind the full-text index's commit on the writer's turn.
    eventuallySettled(*quiet);
    EXPECT_FALSE(quiet->deletionCheckpointPending());
    EXPECT_EQ(indexState(file, "qorblinth").holding, V{"source_records_fts"}) << "the kept capture still holds it";
    EXPECT_EQ(indexState(file, "qorblinth").owedBits, 0);
    const std::string bytes = fileAndLog(file);
    EXPECT_EQ(bytes.find("Capture a mentions"), std::string::npos);
    EXPECT_EQ(bytes.find("Capture b mentions"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(file.string() + "-wal"), 0u);
}

// Deletions that never fall quiet for the purge's quiet period still have it run, the longest
// wait after the first of them: the log is not held for the purge for as long as they go on.
TEST_F(SourceDeletionTest, DeletionsThatNeverFallQuietArePurgedWithinTheLongestWait) {
    auto scheduler = std::make_shared<VirtualScheduler>();
    const auto file = tmp / "busy.sqlite";
    auto busy = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false, clock, scheduler);
    const auto step = SQLiteMemoryStore::deletionPurgeQuietPeriod * 3 / 4;
    const int deletions = static_cast<int>(SQLiteMemoryStore::deletionPurgeLongestWait / step) + 1;
    for (int i = 0; i < deletions; ++i)
        addTo(*busy, "c" + std::to_string(i), "Capture " + std::to_string(i) + " mentions drelvonic.");
    for (int i = 0; i < deletions; ++i) {
        busy->deleteSources({TypedID<SourceRecord>("c" + std::to_string(i))});
        if (i == 0) {
            ASSERT_TRUE(scheduler->waitForSleepers(2));
        }
        scheduler->advance(step);
    }
    // The last deletion came a step ago, less than the quiet period: only the longest wait is up.
    EXPECT_GE(step * deletions, SQLiteMemoryStore::deletionPurgeLongestWait);
    eventuallySettled(*busy);
    EXPECT_FALSE(busy->deletionCheckpointPending());
    EXPECT_EQ(fileAndLog(file).find("mentions drelvonic"), std::string::npos);
}

TEST_F(SourceDeletionTest, AnOwedPurgeIsDoneBeforeAnExportAndWhenTheStoreCloses) {
    auto scheduler = std::make_shared<VirtualScheduler>();  // never advanced: no background purge
    const auto file = tmp / "owed.sqlite";
    auto owing = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false, clock, scheduler);
    for (const char* id : {"a", "b"}) addTo(*owing, id, std::string("Capture ") + id + " mentions vextrudal.");
    owing->deleteSources({TypedID<SourceRecord>("a")});
    owing->exportAll(tmp / "exports");
    EXPECT_FALSE(owing->deletionCheckpointPending());
    EXPECT_EQ(fileAndLog(file).find("Capture a mentions"), std::string::npos);

    owing->deleteSources({TypedID<SourceRecord>("b")});
    EXPECT_NE(fileAndLog(file).find("vextrudal"), std::string::npos);
    owing.reset();
    EXPECT_EQ(indexState(file, "vextrudal").holding, V{});
    EXPECT_EQ(indexState(file, "vextrudal").owedBits, 0);
}

// A large deletion's turns leave their pages in the log to the checkpoint after the last, which
// empties it before the deletion returns; after it (and after a deletion that rolled back), a
// commit that leaves a long log checkpoints it again by itself.
TEST_F(SourceDeletionTest, TheLogOfADeletionHoldsNoneOfItsTextOnceItReturns) {
    const std::string filler(6000, 'x');
    // Enough changed pages for a commit to checkpoint by itself (1,000).
    const auto addMany = [&](SQLiteMemoryStore& to, const std::string& prefix, const std::string& word) {
        to.write([&](Database& db) {
            for (int i = 0; i < 800; ++i) {
                SourceRecord r;
                r.id = TypedID<SourceRecord>(prefix + std::to_string(i));
                r.capturedAt = r.lastSeenAt = Date(100);
                r.text = word + " " + std::to_string(i) + " " + filler;
                r.contentHash = "hash-" + r.id.rawValue;
                SourceRows::insert(r, db);
            }
        });
    };
    const auto deleteAll = [](SQLiteMemoryStore& from, const std::string& prefix) {
        std::vector<TypedID<SourceRecord>> ids;
        for (int i = 0; i < 800; ++i) ids.emplace_back(prefix + std::to_string(i));
        return from.deleteSources(ids);
    };
    struct Case {
        const char* name;
        bool deletionFails;
    } cases[] = {{"after the purge", false}, {"after a deletion that rolled back", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scheduler = std::make_shared<VirtualScheduler>();  // the purge runs when the test says
        const auto file = tmp / (std::string(c.deletionFails ? "failed" : "purged") + ".sqlite");
        auto owning = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false, clock, scheduler);
        addMany(*owning, "old-", "Zelvorin capture");
        owning->databaseWriter().checkpoint(CheckpointMode::truncate);
        if (c.deletionFails) {
            owning->write([](Database& db) {
                db.execute("CREATE TRIGGER refuse BEFORE DELETE ON source_records BEGIN SELECT RAISE(ABORT, 'no'); END");
            });
            EXPECT_THROW(deleteAll(*owning, "old-"), DaxelError);
            EXPECT_FALSE(owning->deletionCheckpointPending());
        } else {
            EXPECT_EQ(deleteAll(*owning, "old-").sourcesDeleted, 800);
            // The deletion's own checkpoint: the log holds none of its text once it returns, and
            // the purge that follows leaves none in the file either.
            EXPECT_EQ(bytesOf(file.string() + "-wal").find("Zelvorin capture"), std::string::npos);
            EXPECT_TRUE(owning->deletionCheckpointPending());
            addTo(*owning, "new", "A capture after the deletion.");
            EXPECT_TRUE(owning->checkpointAfterDeletion());
            EXPECT_EQ(fileAndLog(file).find("Zelvorin capture"), std::string::npos);
            EXPECT_EQ(std::filesystem::file_size(file.string() + "-wal"), 0u);
        }
        addMany(*owning, "next-", "Quorvital capture");
        // The commit asks for the checkpoint; the pool's own thread copies the log beside the
        // writer, so the file is read again until it has (bounded: a loaded machine is slow).
        bool checkpointed = false;
        for (int i = 0; i < 1000 && !(checkpointed = bytesOf(file).find("Quorvital capture 799") != std::string::npos); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(checkpointed) << "the commit checkpointed its long log into the file";
    }
}

// The deleting process of the test below. It starts afresh through exec rather than as a forked
// copy of the test process: that process runs threads (reader pools, the purge worker), and a
// forked copy can inherit a lock one of them held, allocator locks included, and hang.
TEST_F(SourceDeletionTest, DISABLED_KilledDeletionChild) {
    const char* childSetting = std::getenv("DAXEL_KILLED_DELETION_CHILD");
    if (!childSetting) GTEST_SKIP() << "run by APurgeOwedWhenTheProcessWasKilledIsDoneByTheNextOpen";
    const std::string text(childSetting);
    const auto bar = text.find('|');
    const int fd = std::stoi(text.substr(0, bar));
    const std::filesystem::path file = text.substr(bar + 1);
    // It deletes, reports the commit, and waits to be killed before any purge: its scheduler
    // never moves.
    auto scheduler = std::make_shared<VirtualScheduler>();
    SQLiteMemoryStore doomed(StoreLocation::file(file), false, clock, scheduler);
    addTo(doomed, "gone", "The plimvarst sentence goes.");
    addTo(doomed, "kept", "The kept sentence stays.");
    doomed.databaseWriter().checkpoint(CheckpointMode::truncate);
    doomed.deleteSources({TypedID<SourceRecord>("gone")});
    const char done = 1;
    if (::write(fd, &done, 1) != 1) ::_exit(2);
    for (;;) ::pause();
}

TEST_F(SourceDeletionTest, APurgeOwedWhenTheProcessWasKilledIsDoneByTheNextOpen) {
    const auto file = tmp / "killed.sqlite";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = startChild("DISABLED_KilledDeletionChild", "DAXEL_KILLED_DELETION_CHILD",
                                   std::to_string(ready[1]) + "|" + file.string(), ready);
    ASSERT_GE(child, 0);
    char done = 0;
    const bool reported = ::read(ready[0], &done, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(reported) << "the child did not finish its deletion";
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_NE(fileAndLog(file).find("plimvarst"), std::string::npos) << "the deletion committed, the purge did not run";
    EXPECT_NE(indexState(file, "plimvarst").owedBits, 0) << "and it is recorded as owed";

    // The open does not wait for the purge: it resumes in the background, and meanwhile the
    // deleted capture is in no search.
    auto scheduler = std::make_shared<VirtualScheduler>();
    auto reopened = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false, clock, scheduler);
    EXPECT_TRUE(reopened->deletionCheckpointPending());
    EXPECT_TRUE(reopened->searchText(TextSearchQuery{"plimvarst", SearchFilters::unfiltered(), 10}).empty());
    ASSERT_TRUE(scheduler->waitForSleepers(1));
    scheduler->advance(SQLiteMemoryStore::deletionPurgeQuietPeriod);
    // The purge's writes may queue behind the rebuild of the shard the killed process left.
    eventuallySettled(*reopened);
    EXPECT_FALSE(reopened->deletionCheckpointPending());
    EXPECT_EQ(indexState(file, "plimvarst").holding, V{});
    EXPECT_EQ(indexState(file, "plimvarst").owedBits, 0);
    EXPECT_EQ(fileAndLog(file).find("plimvarst"), std::string::npos);
    EXPECT_EQ(reopened->source(TypedID<SourceRecord>("kept"))->text, "The kept sentence stays.");
}

// The writing process of the test below: captures, deletions of random captures and purges, turn
// after turn, each deletion reported once it committed, until it is killed. It starts afresh
// through exec, as the deleting child above does.
TEST_F(SourceDeletionTest, DISABLED_KilledWritingChild) {
    const char* childSetting = std::getenv("DAXEL_KILLED_WRITING_CHILD");
    if (!childSetting) GTEST_SKIP() << "run by NoDeletedCaptureOutlivesKilledWriters";
    std::istringstream setting(childSetting);  // "fd first seed file"
    int fd = -1, first = 0;
    unsigned seed = 0;
    std::string file;
    setting >> fd >> first >> seed;
    std::getline(setting >> std::ws, file);
    const auto say = [&](const std::string& line) {
        // One write of less than a pipe's buffer: the reader never sees half of it.
        const std::string whole = line + "\n";
        if (::write(fd, whole.data(), whole.size()) != static_cast<ssize_t>(whole.size())) ::_exit(2);
    };
    // Purges run when this child calls them, so that a kill lands in one as often as elsewhere.
    auto scheduler = std::make_shared<VirtualScheduler>();
    SQLiteMemoryStore writing(StoreLocation::file(file), false, clock, scheduler);
    std::mt19937 random(seed);
    say("ready");
    for (int n = first;;) {
        for (int i = 0; i < 20; ++i, ++n) addTo(writing, "k" + std::to_string(n), markedText(n, random));
        const V ids = writing.databaseWriter().read(
            [](Database& db) { return db.fetchTexts("SELECT id FROM source_records ORDER BY random() LIMIT 12"); });
        std::vector<TypedID<SourceRecord>> typed;
        std::string line = "deleted";
        for (const auto& id : ids) {
            typed.emplace_back(id);
            line += " " + id.substr(1);
        }
        writing.deleteSources(typed);
        say(line);
        if (random() % 3 == 0) writing.checkpointAfterDeletion();
    }
}

// Writers killed at random moments (in a capture, a deletion, a purge or its rewrite of the
// file), each after the last one's purge was left owed or half done: once the next open's purge
// completes, no capture whose deletion committed is in any file of the store.
// DAXEL_KILLED_WRITERS sets the number of kills for a longer run by hand.
TEST_F(SourceDeletionTest, NoDeletedCaptureOutlivesKilledWriters) {
    const auto file = tmp / "killed.sqlite";
    const char* kills = std::getenv("DAXEL_KILLED_WRITERS");
    const int rounds = kills ? std::atoi(kills) : 12;
    std::mt19937 random(9091);
    std::vector<int> deleted;
    for (int round = 0; round < rounds; ++round) {
        int channel[2];
        ASSERT_EQ(::pipe(channel), 0);
        const std::string setting = std::to_string(channel[1]) + " " + std::to_string(round * 100000) + " " +
                                    std::to_string(random()) + " " + file.string();
        const pid_t child = startChild("DISABLED_KilledWritingChild", "DAXEL_KILLED_WRITING_CHILD", setting, channel);
        ASSERT_GE(child, 0);
        FILE* lines = ::fdopen(channel[0], "r");
        ASSERT_NE(lines, nullptr);
        char buffer[4096];
        const bool ready = std::fgets(buffer, sizeof buffer, lines) && std::string(buffer) == "ready\n";
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 500));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        while (std::fgets(buffer, sizeof buffer, lines)) {
            std::istringstream line(buffer);
            std::string word;
            line >> word;
            for (int n; line >> n;) deleted.push_back(n);
        }
        std::fclose(lines);
        ASSERT_TRUE(ready) << "writer " << round << " did not open the store";
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer " << round << " ended by itself";
    }
    ASSERT_FALSE(deleted.empty());
    {
        auto scheduler = std::make_shared<VirtualScheduler>();
        SQLiteMemoryStore reopened(StoreLocation::file(file), false, clock, scheduler);
        for (int attempt = 0; attempt < 5 && !reopened.checkpointAfterDeletion(); ++attempt) {
        }
        ASSERT_FALSE(reopened.deletionCheckpointPending());
    }
    const V left = markersLeft(file, deleted);
    EXPECT_EQ(left, V{}) << left.size() << " of " << deleted.size() << " deleted captures are still in the files";
}

// A purge cut short (out of time when the store closes, stopped, killed between two slices)
// keeps what its slices committed and goes on from there; at every point between slices the
// deleted capture is in no search and the kept ones are all found.
TEST_F(SourceDeletionTest, APurgeCutShortGoesOnFromWhereItStopped) {
    auto scheduler = std::make_shared<VirtualScheduler>();  // no background purge
    const auto file = tmp / "sliced.sqlite";
    auto sliced = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false, clock, scheduler);
    // An index of some hundreds of pages, so that its merge takes several slices.
    constexpr int kSources = 3000;
    sliced->write([&](Database& db) {
        uint32_t seed = 17;
        for (int i = 0; i < kSources; ++i) {
            SourceRecord r;
            r.id = TypedID<SourceRecord>("s" + std::to_string(i));
            r.capturedAt = r.lastSeenAt = Date(100);
            r.text = "marker" + std::to_string(i);
            for (int w = 0; w < 60; ++w) {
                seed = seed * 1103515245u + 12345u;
                r.text += " w" + std::to_string((seed >> 8) % 20000);
            }
            r.contentHash = "hash-" + r.id.rawValue;
            SourceRows::insert(r, db);
        }
    });
    addTo(*sliced, "gone", "The glorvintak capture goes.");
    sliced->deleteSources({TypedID<SourceRecord>("gone")});

    const auto searchFinds = [&](const std::string& word) {
        return sliced->searchText(TextSearchQuery{word, SearchFilters::unfiltered(), 10}).size();
    };
    // A stop asked for before the start: one slice, then the purge gives up, still owed.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(sliced->checkpointAfterDeletion(stopped.get_token()));
    EXPECT_TRUE(sliced->deletionCheckpointPending());
    int runs = 1;
    // A deadline already passed: each run merges one slice and stops.
    while (!sliced->checkpointAfterDeletion({}, std::chrono::steady_clock::now())) {
        ++runs;
        ASSERT_LT(runs, 10000) << "the purge made no progress";
        ASSERT_TRUE(sliced->deletionCheckpointPending());
        ASSERT_NE(indexState(file, "glorvintak").owedBits, 0) << "after " << runs << " slices";
        ASSERT_EQ(searchFinds("glorvintak"), 0u) << "after " << runs << " slices";
        for (int i : {0, kSources / 2, kSources - 1})
            ASSERT_EQ(searchFinds("marker" + std::to_string(i)), 1u) << "after " << runs << " slices";
    }
    EXPECT_GT(runs, 2) << "the merge fitted two slices: the index is too small to show slicing";
    EXPECT_FALSE(sliced->deletionCheckpointPending());
    EXPECT_EQ(indexState(file, "glorvintak").owedBits, 0);
    EXPECT_EQ(indexState(file, "glorvintak").holding, V{});
    EXPECT_EQ(fileAndLog(file).find("glorvintak"), std::string::npos);
    EXPECT_EQ(searchFinds("marker1234"), 1u);
}

// Inserts never merge FTS5's segments themselves (a merge ends only between terms, so a
// capture would rewrite a common word's whole list): during a purge they leave it to the
// purge's slices, also when a run was cut short in between, and the setting stays so after it.
TEST_F(SourceDeletionTest, CapturesDuringAPurgeLeaveTheMergeToItsSlices) {
    auto scheduler = std::make_shared<VirtualScheduler>();  // no background purge
    const auto file = tmp / "merging.sqlite";
    auto purging = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false, clock, scheduler);
    std::mt19937 rng(5);
    purging->write([&](Database& db) {
        for (int i = 0; i < 2500; ++i) {
            SourceRecord r;
            r.id = TypedID<SourceRecord>("r" + std::to_string(i));
            r.capturedAt = r.lastSeenAt = Date(200);
            for (int w = 0; w < 80; ++w) r.text += "t" + std::to_string(rng() % 30000) + " ";
            r.contentHash = "hash-" + r.id.rawValue;
            SourceRows::insert(r, db);
        }
    });
    addTo(*purging, "gone", "The vorquallin capture goes.");
    purging->deleteSources({TypedID<SourceRecord>("gone")});

    // The merging each index does after an insert, as its stored setting (no row: FTS5's own).
    const auto automerge = [&] {
        Database db(file.string(), Database::OpenMode::readOnly, DatabaseConfiguration{});
        std::vector<std::optional<int64_t>> out;
        for (const char* index : {"source_records_fts", "memories_fts", "nodes_fts", "chat_messages_fts"})
            out.push_back(db.fetchInt64(std::string("SELECT v FROM ") + index + "_config WHERE k = 'automerge'"));
        return out;
    };
    using Settings = std::vector<std::optional<int64_t>>;
    const Settings none{0, 0, 0, 0};
    EXPECT_EQ(automerge(), none);

    std::stop_source stopped;
    stopped.request_stop();
    ASSERT_FALSE(purging->checkpointAfterDeletion(stopped.get_token()));
    EXPECT_EQ(automerge(), none);
    // Captures meanwhile are stored and found; the next run goes on and finishes.
    addTo(*purging, "meanwhile", "The zentharop capture arrives during the purge.");
    EXPECT_EQ(purging->searchText(TextSearchQuery{"zentharop", SearchFilters::unfiltered(), 10}).size(), 1u);
    ASSERT_TRUE(purging->checkpointAfterDeletion());
    EXPECT_EQ(automerge(), none);
    EXPECT_EQ(indexState(file, "vorquallin").holding, V{});
    EXPECT_EQ(purging->searchText(TextSearchQuery{"zentharop", SearchFilters::unfiltered(), 10}).size(), 1u);
}

// The segments that captures leave are merged once writes have been quiet, a short turn at a
// time, and FTS5 ranks the same before and after. (By itself FTS5 merges a level of several
// segments inside the capture that crosses each 64 pages written since the last merge.)
TEST_F(SourceDeletionTest, SegmentsThatCapturesLeaveAreMergedOnceWritesAreQuiet) {
    const auto file = tmp / "segments.sqlite";
    auto scheduler = std::make_shared<VirtualScheduler>();
    auto merging = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false, clock, scheduler);
    const auto segments = [&] {
        return merging->read([](Database& db) {
            return db.fetchInt64("SELECT COUNT(DISTINCT segid) FROM source_records_fts_idx").value_or(-1);
        });
    };
    // Each capture its own segment of several pages.
    std::mt19937 rng(9);
    for (int i = 0; i < 12; ++i) {
        std::string text = "Capture " + std::to_string(i) + " is common.";
        for (int k = 0; k < 3000; ++k) text += " t" + std::to_string(rng() % 20000);
        addTo(*merging, "c" + std::to_string(i), text);
    }
    EXPECT_EQ(segments(), 12) << "a capture merged segments itself";
    // FTS5's own ranking, which the merge must leave as it was.
    const auto found = [&] {
        return merging->read([](Database& db) {
            return db.fetchTexts("SELECT rowid || ' ' || printf('%.17g', bm25(source_records_fts)) FROM source_records_fts"
                                 " WHERE source_records_fts MATCH 'common OR t17 OR t5*' ORDER BY rank, rowid");
        });
    };
    const auto before = found();
    ASSERT_EQ(before.size(), 12u);

    // Each quiet period gives one turn; the turns stop once nothing is left to merge.
    for (int turn = 0; turn < 400 && segments() > 3; ++turn) {
        ASSERT_TRUE(scheduler->waitForSleepers(1));
        scheduler->advance(SQLiteMemoryStore::fullTextQuietPeriod);
    }
    EXPECT_LE(segments(), 3);
    EXPECT_EQ(found(), before);
    // The index's commit waits out its spacing; then nothing is left to do. A turn the last
    // advance woke may still be running on a busy machine before its thread sleeps again, so the
    // wait for a sleeper is long enough to tell a late turn from none.
    const auto turnsAfterQuiet = [&] {
        for (int i = 0; i < 10 && scheduler->waitForSleepers(1, std::chrono::seconds(2)); ++i)
            scheduler->advance(SQLiteMemoryStore::fullTextCommitSpacing);
        return merging->databaseWriter().writerTurns();
    };
    const auto settled = turnsAfterQuiet();
    EXPECT_EQ(turnsAfterQuiet(), settled) << "the merge turns go on";

    // A file whose index merges after inserts (as one written before the store took the merging
    // to its own turns) no longer does once the store opens it.
    merging.reset();
    const auto setting = [&] {
        Database db(file.string(), Database::OpenMode::readWriteCreate, DatabaseConfiguration{});
        return db.fetchInt64("SELECT v FROM source_records_fts_config WHERE k = 'automerge'");
    };
    {
        Database db(file.string(), Database::OpenMode::readWriteCreate, DatabaseConfiguration{});
        db.execute("INSERT INTO source_records_fts(source_records_fts, rank) VALUES ('automerge', 4)");
    }
    ASSERT_EQ(setting(), std::optional<int64_t>(4));
    merging = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false, clock, scheduler);
    EXPECT_EQ(setting(), std::optional<int64_t>(0));
}

TEST_F(SourceDeletionTest, CapturesWhileTheIndexRewritesAShardGoIntoItsCopy) {
    auto scheduler = std::make_shared<VirtualScheduler>();  // no background purge or commit
    const auto file = tmp / "copying.sqlite";
    auto purging = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false, clock, scheduler);
    for (int i = 0; i < 40; ++i) addTo(*purging, "kept" + std::to_string(i), "Kept capture " + std::to_string(i) + ".");
    addTo(*purging, "gone", "The gone capture mentions quorvendil.");
    ASSERT_TRUE(purging->commitFullText());
    purging->deleteSources({TypedID<SourceRecord>("gone")});

    // A capture stream runs on while the shard is copied beside the writer.
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::thread captures([&] {
        while (!stop || written < 5) {
            addTo(*purging, "during" + std::to_string(written.load()), "Stored during the purge, pelquarin.");
            ++written;
        }
    });
    bool purged = false;
    try {
        purged = purging->purgeFullTextIndex();
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    stop = true;
    captures.join();
    ASSERT_TRUE(purged);
    ASSERT_TRUE(purging->commitFullText());

    const FullTextIndex& index = *purging->fullTextIndex();
    EXPECT_FALSE(index.owesPurge());
    EXPECT_EQ(index.shards(FullTextIndex::Kind::source).committedRowCount(), 40 + written);
    EXPECT_EQ(purging->searchText(TextSearchQuery{"pelquarin", SearchFilters::unfiltered(), 1000}).size(),
              static_cast<size_t>(written));
    EXPECT_EQ(indexFiles(file).find("quorvendil"), std::string::npos);
    EXPECT_EQ(indexFiles(file).find(".compacting"), std::string::npos);
}

// Deleting a memory while a source deletion's purge is owed does not run that purge on the
// caller's thread: the background purge does it, and then empties the log of both.
TEST_F(SourceDeletionTest, DeletingAMemoryLeavesAnOwedPurgeToTheBackground) {
    auto scheduler = std::make_shared<VirtualScheduler>();
    const auto file = tmp / "left.sqlite";
    auto left = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false, clock, scheduler);
    addTo(*left, "a", "Capture a mentions brastovil.");
    addTo(*left, "b", "Capture b stays.");
    const Memory kept = left->insertMemory(memory("m", {ref("b", "stays")}, "The trelvonic memory."));
    left->deleteSources({TypedID<SourceRecord>("a")});
    left->deleteMemory(kept.id);
    EXPECT_TRUE(left->deletionCheckpointPending()) << "the memory's deletion ran the owed purge itself";
    EXPECT_NE(indexState(file, "brastovil").owedBits, 0);
    EXPECT_FALSE(left->memory(kept.id).has_value());
    ASSERT_TRUE(scheduler->waitForSleepers(2));  // the purge and the full-text index's commit
    scheduler->advance(SQLiteMemoryStore::deletionPurgeQuietPeriod);
    eventuallySettled(*left);
    EXPECT_FALSE(left->deletionCheckpointPending());
    EXPECT_EQ(indexState(file, "brastovil").owedBits, 0);
    const std::string bytes = fileAndLog(file);
    EXPECT_EQ(bytes.find("brastovil"), std::string::npos);
    EXPECT_EQ(bytes.find("trelvonic"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(file.string() + "-wal"), 0u);
}

TEST_F(SourceDeletionTest, DeletingByAppOrHost) {
    auto addAt = [&](const std::string& id, std::optional<std::string> bundle, std::optional<std::string> url) {
        SourceRecord r;
        r.id = TypedID<SourceRecord>(id);
        r.capturedAt = r.lastSeenAt = Date(100);
        r.app = AppIdentity{std::move(bundle), "App", std::nullopt};
        r.url = std::move(url);
        r.text = id;
        r.contentHash = "hash-" + id;
        store->insertSource(r);
    };
    struct Case {
        std::optional<std::string> bundle, host;
        V remaining;
    } cases[] = {
        {std::nullopt, "  WWW.Example.COM ", {"bad", "mail", "other"}},
        {"com.example.mail", std::nullopt, {"bad", "exact", "other", "sub"}},
        {"COM.EXAMPLE.MAIL", std::nullopt, {"bad", "exact", "mail", "other", "sub"}},
        {"com.example.mail", "example.com", {"bad", "other"}},
        {std::nullopt, "ex_mple.com", {"bad", "exact", "mail", "other", "sub"}},
    };
    for (const auto& c : cases) {
        freshStore();
        addAt("exact", "com.browser", "https://example.com/a");
        addAt("sub", "com.browser", "https://docs.Example.com/b");
        addAt("bad", "com.browser", "https://badexample.com/c");
        addAt("mail", "com.example.mail", std::nullopt);
        addAt("other", std::nullopt, "https://other.org");
        store->deleteSourcesFrom(c.bundle, c.host);
        EXPECT_EQ(column("SELECT id FROM source_records ORDER BY id"), c.remaining) << c.bundle.value_or("-") << " "
                                                                                     << c.host.value_or("-");
    }
    const DaxelError missing = DaxelError::invalidInput("Deleting by app or host needs an app bundle id or a host.");
    EXPECT_EQ(captureDaxelError([&] { store->deleteSourcesFrom("  ", std::nullopt); }), missing);
    EXPECT_EQ(captureDaxelError([&] { store->deleteSourcesFrom(std::nullopt, "www."); }), missing);
    EXPECT_EQ(captureDaxelError([&] { store->deleteSourcesFrom(std::nullopt, std::nullopt); }), missing);
}

TEST_F(SourceDeletionTest, DeletingByAgeTestsTheLastSightingAndScrubsOlderPreviews) {
    addSource("old", "old capture", 100);
    addSource("recent", "recent capture", 500);
    addTransmission("t-old", "old payload", "[]", "2001-01-01 00:00:30.000");  // 30 s
    addTransmission("t-new", "new payload", "[]", "2001-01-01 00:10:00.000");  // 600 s

    EXPECT_EQ(store->deleteSourcesCapturedBefore(Date(50)), DeletionReport{}) << "nothing that old";
    EXPECT_EQ(preview("t-old"), kNotice) << "previews before the cut-off are replaced even so";
    EXPECT_EQ(preview("t-new"), "new payload");

    exec("UPDATE source_records SET last_seen_at = '2001-01-01 00:16:40.000' WHERE id = 'old'");  // seen at 1000
    EXPECT_EQ(store->deleteSourcesCapturedBefore(Date(700)), (DeletionReport{1, 0, 0, 0, 0}));
    EXPECT_EQ(column("SELECT id FROM source_records"), V{"old"}) << "captured early but seen again after the cut-off";
    EXPECT_EQ(preview("t-new"), kNotice);
}

TEST_F(SourceDeletionTest, ReadOnlyStoresRefuseEveryDeletion) {
    addSource("s1", "one");
    auto readOnly = readOnlyStore();
    const DaxelError refused = DaxelError::storage("The database is open read-only.");
    EXPECT_EQ(captureDaxelError([&] { readOnly->deleteSources({TypedID<SourceRecord>("s1")}); }), refused);
    EXPECT_EQ(captureDaxelError([&] { readOnly->deleteSourcesFrom("com.example.notes", std::nullopt); }), refused);
    EXPECT_EQ(captureDaxelError([&] { readOnly->deleteSourcesCapturedBefore(Date(1e9)); }), refused);
    EXPECT_EQ(captureDaxelError([&] { readOnly->deleteSourcesFrom(" ", std::nullopt); }),
              DaxelError::invalidInput("Deleting by app or host needs an app bundle id or a host."))
        << "the argument check comes first";
    EXPECT_EQ(count("SELECT COUNT(*) FROM source_records"), 1);
}

TEST_F(SourceDeletionTest, ALogThatAReaderStillNeedsIsReportedAndEmptiedLater) {
    addSource("s1", "one");
    addSource("s2", "two");
    {
        DatabaseConfiguration configuration;
        configuration.readOnly = true;
        Database reader((tmp / "daxel.sqlite").string(), Database::OpenMode::readOnly, configuration);
        reader.execute("BEGIN");
        EXPECT_EQ(reader.fetchInt64("SELECT COUNT(*) FROM source_records"), 2);
        EXPECT_EQ(remove({"s1"}).sourcesDeleted, 1) << "the deletion succeeds anyway";
        EXPECT_TRUE(store->deletionCheckpointPending());
        reader.execute("COMMIT");
    }
    EXPECT_TRUE(store->checkpointAfterDeletion());
    EXPECT_FALSE(store->deletionCheckpointPending());
    EXPECT_EQ(std::filesystem::file_size(tmp / "daxel.sqlite-wal"), 0u);
}

// Emptying the log waits for a reader that still uses it, but off the writer's turn: captures
// are stored meanwhile, and the log is emptied once the reader is done.
TEST_F(SourceDeletionTest, CapturesAreStoredWhileThePurgeWaitsForAReader) {
    addSource("s1", "The drovantic capture goes.");
    addSource("s2", "The kept capture stays.");
    const auto file = tmp / "daxel.sqlite";
    DatabaseConfiguration configuration;
    configuration.readOnly = true;
    Database reader(file.string(), Database::OpenMode::readOnly, configuration);
    reader.execute("BEGIN");
    EXPECT_EQ(reader.fetchInt64("SELECT COUNT(*) FROM source_records"), 2);
    EXPECT_EQ(remove({"s1"}).sourcesDeleted, 1);
    auto purge = std::async(std::launch::async, [&] { return store->checkpointAfterDeletion(); });
    // The merge is done and settled once the record of the owed purge is clear; the purge then
    // waits for the reader to leave the log.
    for (int i = 0; i < 5000 && indexState(file, "drovantic").owedBits != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(indexState(file, "drovantic").owedBits, 0);
    // A run of captures, so that some arrive while the purge is at the log.
    for (int i = 0; i < 50; ++i) addSource("c" + std::to_string(i), "A capture while the purge waits.");
    EXPECT_EQ(purge.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the purge gave up on the reader before the captures got the writer";
    reader.execute("COMMIT");
    EXPECT_TRUE(purge.get());
    EXPECT_FALSE(store->deletionCheckpointPending());
    // The log was emptied of the deleted capture; the index's own turns may have written to it
    // again since, but never the deleted words.
    std::ifstream log(tmp / "daxel.sqlite-wal", std::ios::binary);
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(logged.find("drovantic"), std::string::npos);
    EXPECT_EQ(count("SELECT COUNT(*) FROM source_records"), 51);
}

}  // namespace
}  // namespace daxel
