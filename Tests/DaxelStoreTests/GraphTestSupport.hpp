#pragma once
// Small graph records for the store tests.

#include <optional>
#include <string>

#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel::testing {

/// An extracted person node of confidence 0.8, created and updated at `at`.
inline Node makeNode(const std::string& id, const std::string& name, double at = 100) {
    Node n;
    n.id = TypedID<Node>(id);
    n.kind = NodeKind::person;
    n.name = name;
    n.layer = MemoryLayer::extracted;
    n.confidence = Confidence(0.8);
    n.provenance = Provenance{ProvenanceOrigin::llmExtraction, "extractor", Date(at), {}};
    n.createdAt = Date(at);
    n.updatedAt = Date(at);
    return n;
}

/// An extracted edge without evidence, created and updated at `at`.
inline Edge makeEdge(const std::string& id, const std::string& from, const std::string& to, const char* kind,
                     double confidence = 0.5, double at = 100) {
    Edge e;
    e.id = TypedID<Edge>(id);
    e.kind = kind;
    e.from = TypedID<Node>(from);
    e.to = TypedID<Node>(to);
    e.layer = MemoryLayer::extracted;
    e.confidence = Confidence(confidence);
    e.provenance = Provenance{ProvenanceOrigin::llmExtraction, "extractor", Date(at), {}};
    e.createdAt = Date(at);
    e.updatedAt = Date(at);
    return e;
}

inline EvidenceRef ref(const char* source, std::optional<std::string> excerpt = std::nullopt) {
    return EvidenceRef{TypedID<SourceRecord>(source), std::move(excerpt), std::nullopt, std::nullopt};
}

/// Stores one small source record per id (text the id, content hash "h-" + id).
inline void insertSources(SQLiteMemoryStore& store, std::initializer_list<const char*> ids) {
    for (const char* id : ids) {
        SourceRecord r;
        r.id = TypedID<SourceRecord>(id);
        r.app.name = "App";
        r.text = id;
        r.contentHash = std::string("h-") + id;
        store.insertSource(r);
    }
}

}  // namespace daxel::testing
