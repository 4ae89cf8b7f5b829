#pragma once
// A store on a file with evidence, graph and memory rows made in a few lines, for the tests of
// memories, profiles and the deletion cascade.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DaxelStore/Records/NodeRows.hpp"
#include "StoreTestSupport.hpp"

namespace daxel::testing {

inline EvidenceRef ref(const std::string& source, std::optional<std::string> excerpt = std::nullopt) {
    return EvidenceRef{TypedID<SourceRecord>(source), std::move(excerpt), std::nullopt, std::nullopt};
}

inline Provenance provenance(ProvenanceOrigin origin, std::vector<EvidenceRef> evidence = {}) {
    return Provenance{origin, "tests", Date(50), std::move(evidence)};
}

class DerivedRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<FixedWallClock>(Date(1000));
        store = openFileStore(tmp / "daxel.sqlite", clock);
    }

    void addSource(const std::string& id, const std::string& text, double lastSeen = 100) {
        SourceRecord r;
        r.id = TypedID<SourceRecord>(id);
        r.capturedAt = Date(lastSeen);
        r.lastSeenAt = Date(lastSeen);
        r.app = AppIdentity{"com.example.notes", "Notes", std::nullopt};
        r.text = text;
        r.contentHash = "hash-" + id;
        ASSERT_FALSE(store->insertSource(r).isDuplicate()) << id;
    }

    static Node node(const std::string& id, std::vector<EvidenceRef> evidence = {},
                     ProvenanceOrigin origin = ProvenanceOrigin::llmExtraction) {
        Node n;
        n.id = TypedID<Node>(id);
        n.kind = NodeKind::person;
        n.name = "Node " + id;
        n.layer = MemoryLayer::extracted;
        n.confidence = Confidence(0.8);
        n.provenance = provenance(origin, std::move(evidence));
        n.createdAt = Date(100);
        n.updatedAt = Date(100);
        return n;
    }
    void writeNode(const Node& n) {
        store->write([&](Database& db) { NodeRows::write(n, db); });
    }

    static Edge edge(const std::string& id, const std::string& from, const std::string& to,
                     std::vector<EvidenceRef> evidence = {}, ProvenanceOrigin origin = ProvenanceOrigin::llmExtraction) {
        Edge e;
        e.id = TypedID<Edge>(id);
        e.kind = EdgeKind("WORKS_ON_" + id);
        e.from = TypedID<Node>(from);
        e.to = TypedID<Node>(to);
        e.layer = MemoryLayer::extracted;
        e.confidence = Confidence(0.5);
        e.provenance = provenance(origin, std::move(evidence));
        e.createdAt = Date(100);
        e.updatedAt = Date(100);
        return e;
    }
    void writeEdge(const Edge& e) {
        store->write([&](Database& db) { EdgeRows::insert(e, db); });
    }

    static Memory memory(const std::string& id, std::vector<EvidenceRef> evidence = {},
                         const std::string& statement = "") {
        Memory m;
        m.id = TypedID<Memory>(id);
        m.layer = MemoryLayer::extracted;
        m.kind = MemoryKind::fact;
        m.statement = statement.empty() ? "Statement " + id : statement;
        m.confidence = Confidence(0.5);
        m.provenance = provenance(ProvenanceOrigin::llmExtraction, std::move(evidence));
        m.createdAt = Date(100);
        m.updatedAt = Date(100);
        return m;
    }

    /// Rows of one column of a statement, as text ("NULL" for NULL).
    std::vector<std::string> column(const std::string& sql) {
        return store->read([&](Database& db) {
            return db.fetchAll(sql, {}, [](const Row& r) { return r.isNull(0) ? std::string("NULL") : r.text(0); });
        });
    }
    int64_t count(const std::string& sql) {
        return store->read([&](Database& db) { return db.fetchInt64(sql).value_or(-1); });
    }
    void exec(const std::string& sql) {
        store->write([&](Database& db) { db.execute(sql); });
    }
    std::unique_ptr<SQLiteMemoryStore> readOnlyStore() {
        return std::make_unique<SQLiteMemoryStore>(StoreLocation::file(tmp / "daxel.sqlite"), true, clock);
    }

    TempFolder tmp;
    std::shared_ptr<FixedWallClock> clock;
    std::unique_ptr<SQLiteMemoryStore> store;
};

inline std::vector<std::string> idsOf(const std::vector<Memory>& memories) {
    std::vector<std::string> out;
    for (const auto& m : memories) out.push_back(m.id.rawValue);
    return out;
}

}  // namespace daxel::testing
