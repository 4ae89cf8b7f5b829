#include "DaxelAI/Agent/Tools/GetEntityTool.hpp"

#include <algorithm>
#include <unordered_map>

#include "DaxelAI/Agent/Tools/AgentToolDefinitions.hpp"
#include "DaxelAI/Agent/Tools/AgentToolSupport.hpp"
#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

constexpr std::size_t maxCandidates = 8;
constexpr std::size_t maxAttributes = 10;
constexpr std::size_t maxSummaryCharacters = 600;
constexpr int64_t maxNeighbourhoodNodes = 30;
constexpr std::size_t maxLinks = 25;
constexpr int64_t maxMemoriesFetched = 40;
constexpr std::size_t maxMemoryLines = 10;

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

/// The date a memory is dated by on the entity page: when it happened, else its last update.
Date dated(const Memory& m) { return m.occurredAt.value_or(m.updatedAt); }

}  // namespace

GetEntityTool::GetEntityTool(std::shared_ptr<GraphStore> graph, std::shared_ptr<MemoryRecordStore> memories,
                             std::shared_ptr<SourceRecordStore> sources)
    : graph_(std::move(graph)),
      memories_(std::move(memories)),
      sources_(std::move(sources)),
      definition_(AgentToolDefinitions::getEntity()) {}

std::string GetEntityTool::displayTitle(const JSONValue& input) const {
    const auto query = AgentToolInput{input}.string("name_or_id");
    return query ? "Looking up " + AgentEvidence::quoted(*query) : "Looking up an entity";
}

AgentToolOutput GetEntityTool::run(const JSONValue& input, const AgentToolContext& context) {
    const AgentToolInput in{input};
    std::string query;
    int64_t depth = 1;
    try {
        query = in.requiredString("name_or_id");
        depth = in.integer("depth", {0, 2}, 1);
    } catch (const AgentToolInputError& error) {
        return inputErrorOutput(error);
    }

    const auto nodes = resolve(query);
    if (nodes.empty()) return plainOutput("No entity named " + AgentEvidence::quoted(query) + " is in memory.", "Not in memory");
    if (nodes.size() == 1) return describe(nodes.front(), depth, context);

    AgentToolOutputBuilder builder;
    builder.lines.push_back("Several entities match " + AgentEvidence::quoted(query) +
                            ". Ask the user which one they mean, or call again with an entity_id:");
    for (std::size_t i = 0; i < nodes.size() && i < maxCandidates; ++i) {
        const Node& node = nodes[i];
        std::string line = "- " + AgentEvidence::cleaned(node.name) + " (" + std::string(enumText(node.kind)) +
                           "), entity_id " + node.id.rawValue;
        if (node.summary)
            line += " \u2014 " + std::string(Text::graphemePrefix(AgentEvidence::collapse(*node.summary), 120));
        builder.lines.push_back(std::move(line));
    }
    return builder.output(std::to_string(nodes.size()) + " matches");
}

std::vector<Node> GetEntityTool::resolve(const std::string& query) {
    if (auto node = graph_->node(TypedID<Node>(query))) return {*node};
    if (auto named = graph_->findNodes(query, std::nullopt); !named.empty()) return named;
    return graph_->nodes(NodeQuery{std::nullopt, query, static_cast<int64_t>(maxCandidates), 0});
}

AgentToolOutput GetEntityTool::describe(const Node& node, int64_t depth, const AgentToolContext& context) {
    AgentToolOutputBuilder builder;
    builder.lines.push_back("Entity: " + AgentEvidence::cleaned(node.name) + " (" + std::string(enumText(node.kind)) +
                            "), entity_id " + node.id.rawValue);
    if (!node.aliases.empty()) {
        std::vector<std::string> aliases;
        for (const auto& alias : node.aliases) aliases.push_back(AgentEvidence::cleaned(alias));
        builder.lines.push_back("Also known as: " + PromptFormatting::joined(aliases, ", "));
    }
    std::size_t attributes = 0;  // std::map keeps the keys sorted
    for (const auto& [key, value] : node.attributes) {
        if (attributes++ == maxAttributes) break;
        builder.lines.push_back(AgentEvidence::cleaned(key) + ": " + AgentEvidence::cleaned(value));
    }
    if (node.summary && !node.summary->empty())
        builder.lines.push_back("Summary (inferred, not evidence; do not cite): " +
                                AgentEvidence::markerSafe(PromptFormatting::truncated(*node.summary, maxSummaryCharacters)));

    std::size_t linkCount = 0;
    if (depth > 0) {
        const auto around = graph_->neighborhood({node.id}, depth, maxNeighbourhoodNodes, std::nullopt);
        std::unordered_map<TypedID<Node>, const Node*> byID;
        for (const auto& n : around.nodes) byID.try_emplace(n.id, &n);
        const auto label = [&](const TypedID<Node>& id) {
            const auto found = byID.find(id);
            return found != byID.end() ? AgentEvidence::cleaned(found->second->name) : id.rawValue;
        };
        linkCount = around.edges.size();
        if (linkCount > 0) {
            builder.lines.emplace_back();
            builder.lines.push_back("Links:");
            for (std::size_t i = 0; i < linkCount && i < maxLinks; ++i) {
                const Edge& edge = around.edges[i];
                builder.lines.push_back("- " + label(edge.from) + " " + edge.kind.rawValue() + " " + label(edge.to));
            }
        }
    }

    MemoryQuery query;
    query.subject = node.id;
    query.statuses = {MemoryStatus::active};
    query.limit = maxMemoriesFetched;
    auto memories = memories_->memories(query);
    std::stable_sort(memories.begin(), memories.end(),
                     [](const Memory& a, const Memory& b) { return dated(a) > dated(b); });
    std::vector<TypedID<SourceRecord>> ids;
    for (const auto& m : memories)
        for (const auto& id : m.provenance.sourceRecordIDs()) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    const auto permitted = AgentEvidence::permittedSources(ids, *sources_, context.captureSettings);

    std::size_t written = 0;
    for (const auto& memory : memories) {
        if (written == maxMemoryLines) break;
        const auto citation = AgentEvidence::memoryCitation(memory, permitted);
        if (!citation && !memory.provenance.evidence.empty()) continue;
        if (written++ == 0) {
            builder.lines.emplace_back();
            builder.lines.push_back("Memories, newest first:");
        }
        builder.lines.push_back((citation ? builder.cite(*citation) : "(no source)") + " " +
                                std::string(enumText(memory.kind)) + " \u00B7 " +
                                AgentDates::timeText(dated(memory), context.calendar.get()) + " \u00B7 " +
                                AgentEvidence::markerSafe(memory.statement));
    }
    if (written == 0) builder.lines.push_back("No memories about this entity yet.");

    return builder.output(node.name + ": " + counted(written, "memory", "memories") + ", " +
                          counted(linkCount, "link", "links"));
}

}  // namespace daxel
