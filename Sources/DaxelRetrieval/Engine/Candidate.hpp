#pragma once
// One search target a signal proposed, with its stored row and the rows around it: the source
// records it rests on and, for a memory, the nodes it is about. The hydrator loads whatever
// the retrieval does not already hold, in two passes of concurrent batch loads.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "DaxelCore/Models/Memory/Retrieval.hpp"
#include "DaxelCore/Models/Memory/SearchFilters.hpp"
#include "DaxelRetrieval/Engine/RetrievalStore.hpp"

namespace daxel {

/// The stored row of a target: a source record, a memory or a node.
using CandidateRow = std::variant<SourceRecord, Memory, Node>;

/// Rows a retrieval already holds, keyed by identifier.
struct KnownRows {
    std::unordered_map<TypedID<SourceRecord>, SourceRecord> sources;
    std::unordered_map<TypedID<Memory>, Memory> memories;
    std::unordered_map<TypedID<Node>, Node> nodes;
};

struct Candidate {
    SearchTarget target;
    CandidateRow row;
    std::vector<SourceRecord> evidenceSources;
    std::vector<Node> subjects;  ///< a memory's nodes; empty otherwise
    std::map<RetrievalSignal, int64_t> ranks;
    std::optional<float> vectorSimilarity;
    std::optional<std::string> ftsSnippet;

    const SourceRecord* source() const { return std::get_if<SourceRecord>(&row); }
    const Memory* memory() const { return std::get_if<Memory>(&row); }
    const Node* node() const { return std::get_if<Node>(&row); }

    /// Evidence for a source, else the memory's or node's layer.
    MemoryLayer layer() const;
    /// The date the candidate is shown with: first capture, occurrence (else creation), last update.
    Date timestamp() const;
    /// The date recency is measured from: a source's last sighting, else `timestamp()`.
    Date recencyTimestamp() const;
    /// The text that name and word matching runs over, its pieces joined by line feeds.
    std::string fullText() const;
};

struct HydratedRows {
    std::unordered_map<SearchTarget, CandidateRow> rows;
    KnownRows rowsKnown;
};

class CandidateHydrator {
public:
    explicit CandidateHydrator(std::shared_ptr<RetrievalStore> store) : store_(std::move(store)) {}

    /// The row of every target the store holds, and the known rows extended with everything
    /// loaded. Fails with the first failing load in the order sources, memories, nodes.
    HydratedRows hydrate(const std::vector<SearchTarget>& targets, const KnownRows& known, std::stop_token token) const;

    /// A candidate with its evidence and subjects taken from `known`, without ranks.
    static Candidate candidate(const SearchTarget& target, const CandidateRow& row, const KnownRows& known);

private:
    std::shared_ptr<RetrievalStore> store_;
};

}  // namespace daxel
