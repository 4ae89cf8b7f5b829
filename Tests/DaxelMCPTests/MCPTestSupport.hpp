#pragma once
// A scripted memory reader that answers the way the memory database does (name matching,
// prefixes, orders and limits), a retriever that returns a set answer and records its query,
// and helpers that build records and read tool results.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelMCP/MCPArguments.hpp"
#include "DaxelMCP/MCPBackend.hpp"
#include "DaxelMCP/MCPTool.hpp"
#include "DaxelStore/Records/NodeRows.hpp"

namespace daxel::testing {

class ScriptedReader final : public MemoryReader {
public:
    std::vector<SourceRecord> sourceRows;
    std::vector<Node> nodeRows;
    std::vector<Edge> edgeRows;
    std::vector<Memory> memoryRows;
    mutable std::vector<ActivityQuery> activityQueries;
    mutable std::vector<std::vector<TypedID<SourceRecord>>> sourceLookups;
    mutable std::vector<NodeQuery> nodeQueries;
    mutable std::vector<MemoryQuery> memoryQueries;
    /// When set, every read throws it.
    std::optional<DaxelError> failure;

    std::vector<SourceRecord> activity(const ActivityQuery& query) const override {
        fail();
        activityQueries.push_back(query);
        std::vector<SourceRecord> out;
        for (const auto& r : sourceRows) {
            if (query.within && (r.lastSeenAt < query.within->start || r.capturedAt > query.within->end())) continue;
            if (query.appBundleIDs && (!r.app.bundleID || !query.appBundleIDs->contains(*r.app.bundleID))) continue;
            if (query.before && !(r.lastSeenAt < *query.before)) continue;
            if (query.text && r.text.find(*query.text) == std::string::npos) continue;
            out.push_back(r);
        }
        std::stable_sort(out.begin(), out.end(),
                         [](const SourceRecord& a, const SourceRecord& b) { return a.lastSeenAt > b.lastSeenAt; });
        if (static_cast<int64_t>(out.size()) > query.limit) out.resize(static_cast<size_t>(query.limit));
        return out;
    }
    std::vector<SourceRecord> sources(const std::vector<TypedID<SourceRecord>>& ids) const override {
        fail();
        sourceLookups.push_back(ids);
        std::vector<SourceRecord> out;
        for (const auto& r : sourceRows)
            if (std::find(ids.begin(), ids.end(), r.id) != ids.end()) out.push_back(r);
        return out;
    }
    std::optional<Node> node(const TypedID<Node>& id) const override {
        fail();
        for (const auto& n : nodeRows)
            if (n.id == id) return n;
        return std::nullopt;
    }
    std::vector<Node> nodes(const std::vector<TypedID<Node>>& ids) const override {
        fail();
        std::vector<Node> out;
        for (const auto& n : nodeRows)
            if (std::find(ids.begin(), ids.end(), n.id) != ids.end()) out.push_back(n);
        return out;
    }
    std::vector<Node> findNodes(const std::string& name, const std::optional<NodeKind>& kind) const override {
        fail();
        const std::string wanted = NameNormalizer::normalize(name);
        std::vector<Node> out;
        if (wanted.empty()) return out;
        for (const auto& n : nodeRows) {
            if (kind && n.kind != *kind) continue;
            bool matches = NameNormalizer::normalize(n.name) == wanted;
            for (const auto& alias : n.aliases) matches = matches || NameNormalizer::normalize(alias) == wanted;
            if (matches) out.push_back(n);
        }
        return out;
    }
    std::vector<Node> nodes(const NodeQuery& query) const override {
        fail();
        nodeQueries.push_back(query);
        const std::string prefix = NameNormalizer::normalize(query.namePrefix.value_or(""));
        std::vector<Node> out;
        for (const auto& n : nodeRows) {
            if (query.kinds && !query.kinds->contains(n.kind)) continue;
            bool matches = NameNormalizer::normalize(n.name).starts_with(prefix);
            for (const auto& alias : n.aliases) matches = matches || NameNormalizer::normalize(alias).starts_with(prefix);
            if (matches) out.push_back(n);
        }
        std::stable_sort(out.begin(), out.end(), [](const Node& a, const Node& b) {
            return NameNormalizer::normalize(a.name) < NameNormalizer::normalize(b.name);
        });
        if (static_cast<int64_t>(out.size()) > query.limit) out.resize(static_cast<size_t>(query.limit));
        return out;
    }
    std::vector<Edge> edges(const TypedID<Node>& nodeID, EdgeDirection, const std::optional<std::set<EdgeKind>>&) const override {
        fail();
        std::vector<Edge> out;
        for (const auto& e : edgeRows)
            if (e.from == nodeID || e.to == nodeID) out.push_back(e);
        return out;
    }
    std::vector<Memory> memories(const MemoryQuery& query) const override {
        fail();
        memoryQueries.push_back(query);
        std::vector<Memory> out;
        for (const auto& m : memoryRows) {
            if (query.subject && std::find(m.subjects.begin(), m.subjects.end(), *query.subject) == m.subjects.end())
                continue;
            if (!query.statuses.empty() && !query.statuses.contains(m.status)) continue;
            out.push_back(m);
        }
        std::stable_sort(out.begin(), out.end(), [](const Memory& a, const Memory& b) { return a.updatedAt > b.updatedAt; });
        if (static_cast<int64_t>(out.size()) > query.limit) out.resize(static_cast<size_t>(query.limit));
        return out;
    }

private:
    void fail() const {
        if (failure) throw *failure;
    }
};

class ScriptedRetriever final : public HybridRetriever {
public:
    RetrievalResult answer;
    std::vector<RetrievalQuery> queries;
    RetrievalResult retrieve(const RetrievalQuery& query, std::stop_token) override {
        queries.push_back(query);
        return answer;
    }
};

struct ScriptedBackend {
    std::shared_ptr<ScriptedReader> reader = std::make_shared<ScriptedReader>();
    std::shared_ptr<ScriptedRetriever> retriever = std::make_shared<ScriptedRetriever>();
    MCPBackend backend() const { return MCPBackend{reader, retriever, "/tmp/scripted.sqlite"}; }
};

inline Date day(int64_t n) { return Date(800000000.0 + static_cast<double>(n) * 86400); }

inline SourceRecord capture(std::string id, std::string text, Date seen, std::string bundle = "com.example.notes") {
    SourceRecord r;
    r.id = TypedID<SourceRecord>(std::move(id));
    r.text = std::move(text);
    r.capturedAt = seen;
    r.lastSeenAt = seen;
    r.seenCount = 1;
    r.app = AppIdentity{std::move(bundle), "Notes", std::nullopt};
    return r;
}

inline Node entity(std::string id, std::string name, NodeKind kind = NodeKind::person, double confidence = 0.8) {
    Node n;
    n.id = TypedID<Node>(std::move(id));
    n.name = std::move(name);
    n.kind = kind;
    n.confidence = Confidence(confidence);
    return n;
}

/// The tool's result, or the message of the MCPToolError it threw (as "error: <message>").
inline JSONValue callTool(const MCPTool& tool, const std::string& argumentsJSON, const MCPBackend& backend) {
    return tool.call(MCPArguments(*JSONValue::parse(argumentsJSON).objectValue()), backend);
}

inline std::string toolErrorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const MCPToolError& e) {
        return e.message();
    }
    return "<no MCPToolError>";
}

}  // namespace daxel::testing
