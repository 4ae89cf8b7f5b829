#pragma once
// What retrieval reads of the memory store, cut into the four narrow sets of reads its parts
// use: evidence records, memory statements, the graph and the search index. Each part holds
// only the set it needs, so a scripted store can drive it in tests. Every read may be called
// from several tasks of one retrieval at once; failures arrive as DaxelError, a stop as
// CancellationError.

#include <cstdint>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Models/Memory/MemoryQueries.hpp"
#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Models/Memory/TextSearch.hpp"
#include "DaxelCore/Models/Memory/VectorSearch.hpp"

namespace daxel {

class RetrievalSourceReads {
public:
    virtual ~RetrievalSourceReads() = default;
    /// The records of those identifiers that exist, each once, in no promised order.
    virtual std::vector<SourceRecord> sources(const std::vector<TypedID<SourceRecord>>& ids, std::stop_token token) = 0;
    /// Records seen within the window, newest sighting first.
    virtual std::vector<SourceRecord> activity(const ActivityQuery& query, std::stop_token token) = 0;
};

class RetrievalMemoryReads {
public:
    virtual ~RetrievalMemoryReads() = default;
    /// The memories of those identifiers that exist, whatever their status.
    virtual std::vector<Memory> memories(const std::vector<TypedID<Memory>>& ids, std::stop_token token) = 0;
    /// Memories by subject, kind, layer and status, most recently updated first.
    virtual std::vector<Memory> memories(const MemoryQuery& query, std::stop_token token) = 0;
};

class RetrievalGraphReads {
public:
    virtual ~RetrievalGraphReads() = default;
    /// Nodes whose folded name or alias equals the folded name.
    virtual std::vector<Node> findNodes(const std::string& name, const std::optional<NodeKind>& kind,
                                        std::stop_token token) = 0;
    /// Nodes by kind and name prefix.
    virtual std::vector<Node> nodes(const NodeQuery& query, std::stop_token token) = 0;
    /// The complete nodes (aliases included) of those identifiers that exist.
    virtual std::vector<Node> nodes(const std::vector<TypedID<Node>>& ids, std::stop_token token) = 0;
    /// A breadth-first walk from the seeds over edges of the given kinds (every kind when none).
    virtual GraphNeighborhood neighborhood(const std::vector<TypedID<Node>>& seeds, int64_t maxDepth,
                                           int64_t maxNodes, const std::optional<std::set<EdgeKind>>& edgeKinds,
                                           std::stop_token token) = 0;
};

class RetrievalIndexReads {
public:
    virtual ~RetrievalIndexReads() = default;
    virtual std::vector<TextSearchHit> searchText(const TextSearchQuery& query, std::stop_token token) = 0;
    /// Several searches in one read, each giving what `searchText` gives it but without snippets,
    /// which `textSnippets` reads for the hits kept. None when the index searches one text at a
    /// time (its callers then search the texts at once).
    virtual std::optional<std::vector<TextSearchHits>> searchTexts(const std::vector<TextSearchQuery>&,
                                                                   std::stop_token) {
        return std::nullopt;
    }
    /// The snippets of hits `searchTexts` gave, in the order asked (empty where none).
    virtual std::vector<std::string> textSnippets(const std::vector<TextSnippetRequest>& requests, std::stop_token) {
        return std::vector<std::string>(requests.size());
    }
    virtual std::vector<VectorHit> nearestNeighbors(const VectorQuery& query, std::stop_token token) = 0;
};

/// The whole of what retrieval reads; the engine holds one and hands each part its share.
class RetrievalStore : public RetrievalSourceReads,
                       public RetrievalMemoryReads,
                       public RetrievalGraphReads,
                       public RetrievalIndexReads {
public:
    using RetrievalGraphReads::nodes;
    using RetrievalMemoryReads::memories;
};

}  // namespace daxel
