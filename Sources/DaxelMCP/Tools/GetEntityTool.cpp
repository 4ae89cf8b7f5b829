#include "DaxelMCP/Tools/GetEntityTool.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "DaxelMCP/MCPArguments.hpp"
#include "DaxelMCP/MCPBackend.hpp"
#include "DaxelMCP/MCPEncoding.hpp"
#include "DaxelMCP/Tools/ToolSchema.hpp"

namespace daxel::mcp {

namespace {

constexpr size_t kOtherMatches = 5;
constexpr size_t kSourceLimit = 50;

JSONValue boolean(bool defaultValue) { return JSONValue::object({{"type", "boolean"}, {"default", defaultValue}}); }

JSONValue summaryOf(const Node& node) {
    return JSONValue::object({{"id", node.id.rawValue}, {"kind", std::string(enumText(node.kind))}, {"name", node.name}});
}

}  // namespace

GetEntityTool::GetEntityTool() {
    definition_.name = "get_entity";
    definition_.title = "Get entity";
    definition_.description =
        "Look up a person, organization, project, topic or other entity in the user's local knowledge graph by id or "
        "name. Returns its summary, aliases, relationships, the memories about it with their status (superseded and "
        "retracted memories are excluded unless asked for), and the source captures that back them.";
    definition_.inputSchema = JSONValue::object({
        {"type", "object"},
        {"properties",
         JSONValue::object({
             {"id", ToolSchema::string("Entity id from search_memory.")},
             {"name", ToolSchema::string("Name or alias; exact match first, then prefix.")},
             {"kind", JSONValue::object({{"type", "string"}, {"enum", ToolSchema::enumTexts<NodeKind>()}})},
             {"include_relationships", boolean(true)},
             {"include_memories", boolean(true)},
             {"include_inactive_memories", boolean(false)},
             {"memory_limit", ToolSchema::integer(1, 100, 20)},
             {"relationship_limit", ToolSchema::integer(1, 200, 50)},
         })},
        {"additionalProperties", false},
    });
}

std::pair<Node, std::vector<Node>> GetEntityTool::resolve(const std::optional<std::string>& id,
                                                          const std::optional<std::string>& name,
                                                          const std::optional<NodeKind>& kind,
                                                          const MemoryReader& reader) {
    if (id) {
        auto found = reader.node(TypedID<Node>(*id));
        if (!found) throw MCPToolError("No entity with id " + *id + ".");
        return {std::move(*found), {}};
    }
    if (!name) throw MCPToolError("Provide 'id' or 'name'.");
    std::vector<Node> candidates = reader.findNodes(*name, kind);
    if (candidates.empty()) {
        NodeQuery query;
        if (kind) query.kinds = std::set<NodeKind>{*kind};
        query.namePrefix = *name;
        query.limit = 6;
        query.offset = 0;
        candidates = reader.nodes(query);
    }
    if (candidates.empty()) throw MCPToolError("No entity named '" + *name + "' in local memory.");
    std::stable_sort(candidates.begin(), candidates.end(), [](const Node& a, const Node& b) {
        if (a.isUserVerified != b.isUserVerified) return a.isUserVerified;
        if (a.confidence != b.confidence) return a.confidence > b.confidence;
        return a.updatedAt > b.updatedAt;
    });
    Node entity = std::move(candidates.front());
    std::vector<Node> others;
    for (size_t i = 1; i < candidates.size() && others.size() < kOtherMatches; ++i)
        others.push_back(std::move(candidates[i]));
    return {std::move(entity), std::move(others)};
}

JSONValue GetEntityTool::relationships(const TypedID<Node>& entity, int64_t limit, const MemoryReader& reader) {
    std::vector<Edge> edges = reader.edges(entity, EdgeDirection::both, std::nullopt);
    std::stable_sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.confidence > b.confidence; });
    if (static_cast<int64_t>(edges.size()) > limit) edges.resize(static_cast<size_t>(limit));

    std::vector<TypedID<Node>> otherIDs;
    for (const auto& edge : edges) {
        const TypedID<Node>& other = edge.from == entity ? edge.to : edge.from;
        if (std::find(otherIDs.begin(), otherIDs.end(), other) == otherIDs.end()) otherIDs.push_back(other);
    }
    std::map<TypedID<Node>, Node> others;
    for (auto& node : reader.nodes(otherIDs)) others.emplace(node.id, std::move(node));

    JSONValue::Array out;
    out.reserve(edges.size());
    for (const auto& edge : edges) {
        const bool outgoing = edge.from == entity;
        const TypedID<Node>& otherID = outgoing ? edge.to : edge.from;
        auto other = others.find(otherID);
        out.push_back(JSONValue::object({
            {"id", edge.id.rawValue},
            {"kind", edge.kind.rawValue()},
            {"direction", outgoing ? "outgoing" : "incoming"},
            {"other", other != others.end() ? summaryOf(other->second) : JSONValue::object({{"id", otherID.rawValue}})},
            {"confidence", MCPEncoding::rounded(edge.confidence.rawValue())},
            {"layer", std::string(enumText(edge.layer))},
            {"valid_from", MCPEncoding::dateOrNull(edge.validFrom)},
            {"valid_to", MCPEncoding::dateOrNull(edge.validTo)},
            {"evidence", MCPEncoding::evidence(edge.provenance.evidence)},
        }));
    }
    return JSONValue(std::move(out));
}

JSONValue GetEntityTool::sources(const std::vector<Memory>& memories, const Node& node, const MemoryReader& reader) {
    std::vector<TypedID<SourceRecord>> ids;
    std::set<TypedID<SourceRecord>> seen;
    auto collect = [&](const Provenance& provenance) {
        for (auto& id : provenance.sourceRecordIDs())
            if (seen.insert(id).second) ids.push_back(std::move(id));
    };
    collect(node.provenance);
    for (const auto& memory : memories) collect(memory.provenance);
    if (ids.empty()) return JSONValue::emptyArray();
    if (ids.size() > kSourceLimit) ids.resize(kSourceLimit);
    std::vector<SourceRecord> records = reader.sources(ids);
    std::stable_sort(records.begin(), records.end(),
                     [](const SourceRecord& a, const SourceRecord& b) { return a.capturedAt > b.capturedAt; });
    JSONValue::Array out;
    out.reserve(records.size());
    for (const auto& record : records) out.push_back(MCPEncoding::sourceReference(record));
    return JSONValue(std::move(out));
}

JSONValue GetEntityTool::call(const MCPArguments& arguments, const MCPBackend& backend) const {
    const auto id = arguments.string("id");
    const auto name = arguments.string("name");
    const auto kindText = arguments.string("kind");
    std::optional<NodeKind> kind;
    if (kindText) {
        kind = parseEnum<NodeKind>(*kindText);
        if (!kind) throw MCPToolError("'" + *kindText + "' is not a valid entity kind.");
    }
    if (!id && !name) throw MCPToolError("Provide 'id' or 'name'.");
    const MemoryReader& reader = *backend.reader;
    auto [entity, others] = resolve(id, name, kind, reader);

    JSONValue::Object out{{"entity", MCPEncoding::node(entity)}};
    if (!others.empty()) {
        JSONValue::Array matches;
        for (const auto& other : others) matches.push_back(summaryOf(other));
        out.emplace("other_matches", std::move(matches));
    }
    if (arguments.boolean("include_relationships", true)) {
        const int64_t limit = arguments.integer("relationship_limit", 50, 1, 200);
        out.emplace("relationships", relationships(entity.id, limit, reader));
    }
    if (!arguments.boolean("include_memories", true)) return JSONValue(std::move(out));
    const int64_t memoryLimit = arguments.integer("memory_limit", 20, 1, 100);
    const bool includeInactive = arguments.boolean("include_inactive_memories", false);
    MemoryQuery query;
    query.subject = entity.id;
    query.statuses = includeInactive ? std::set<MemoryStatus>{MemoryStatus::active, MemoryStatus::superseded,
                                                              MemoryStatus::retracted}
                                     : std::set<MemoryStatus>{MemoryStatus::active};
    query.limit = memoryLimit;
    query.offset = 0;
    const std::vector<Memory> memories = reader.memories(query);
    JSONValue::Array encoded;
    encoded.reserve(memories.size());
    for (const auto& memory : memories) encoded.push_back(MCPEncoding::memory(memory));
    out.emplace("memories", std::move(encoded));
    out.emplace("sources", sources(memories, entity, reader));
    return JSONValue(std::move(out));
}

}  // namespace daxel::mcp
