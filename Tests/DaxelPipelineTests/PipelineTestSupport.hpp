#pragma once
// A real memory database in a temporary folder, reached through a counting store, and small
// records for the pipeline's tests.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelPipelineTests/StoreDecorators.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelStoreTests/TempFolder.hpp"

namespace daxel::testing {

/// The store's clock reads the instant the tests merge at, 5000.
class StoreFixture : public ::testing::Test {
protected:
    TempFolder folder;
    std::shared_ptr<SQLiteMemoryStore> sqlite = std::make_shared<SQLiteMemoryStore>(
        StoreLocation::file(folder / "daxel.sqlite"), false, std::make_shared<FixedWallClock>(Date(5000)));
    std::shared_ptr<SharedStoreInterfaces> database = std::make_shared<SharedStoreInterfaces>(sqlite);
    std::shared_ptr<CountingStore> counting = std::make_shared<CountingStore>(database);

    /// The database with the `k`-th call of `operation` failing.
    std::shared_ptr<FailingStore> failing(const std::string& operation, int64_t k) {
        return std::make_shared<FailingStore>(database, operation, k);
    }

    SourceRecord addSource(const std::string& id, const std::string& text,
                           std::optional<std::string> title = std::nullopt, double capturedAt = 1000,
                           std::optional<std::string> url = std::nullopt) {
        SourceRecord r;
        r.id = TypedID<SourceRecord>(id);
        r.capturedAt = Date(capturedAt);
        r.lastSeenAt = Date(capturedAt);
        r.seenCount = 1;
        r.app.name = "Notes";
        r.windowTitle = std::move(title);
        r.url = std::move(url);
        r.text = text;
        r.contentHash = "hash-" + id;
        sqlite->insertSource(r);
        return r;
    }

    Node addNode(const std::string& id, const std::string& name, NodeKind kind = NodeKind::person,
                 std::vector<std::string> aliases = {}, double confidence = 0.5, bool verified = false,
                 double createdAt = 100) {
        Node n;
        n.id = TypedID<Node>(id);
        n.kind = kind;
        n.name = name;
        n.aliases = std::move(aliases);
        n.confidence = Confidence(confidence);
        n.isUserVerified = verified;
        n.provenance = Provenance{ProvenanceOrigin::llmExtraction, "earlier", Date(createdAt), {}};
        n.createdAt = Date(createdAt);
        n.updatedAt = Date(createdAt);
        return sqlite->upsertNode(n);
    }

    Memory addMemory(const std::string& id, const std::string& statement, MemoryKind kind,
                     std::vector<TypedID<Node>> subjects, double confidence = 0.5,
                     MemoryStatus status = MemoryStatus::active, double updatedAt = 100,
                     std::vector<EvidenceRef> evidence = {}) {
        Memory m;
        m.id = TypedID<Memory>(id);
        m.kind = kind;
        m.statement = statement;
        m.subjects = std::move(subjects);
        m.confidence = Confidence(confidence);
        m.status = status;
        m.provenance = Provenance{ProvenanceOrigin::llmExtraction, "earlier", Date(updatedAt), std::move(evidence)};
        m.createdAt = Date(updatedAt);
        m.updatedAt = Date(updatedAt);
        return sqlite->insertMemory(m);
    }
};

/// The first `limit` nodes, most recently updated first.
inline NodeQuery nodePage(int64_t limit) {
    NodeQuery q;
    q.limit = limit;
    return q;
}

inline EvidenceRef evidence(const std::string& source, std::optional<std::string> excerpt,
                            std::optional<int64_t> offset = std::nullopt,
                            std::optional<int64_t> length = std::nullopt) {
    return EvidenceRef{TypedID<SourceRecord>(source), std::move(excerpt), offset, length};
}

}  // namespace daxel::testing
