#include "DaxelAI/Agent/Tools/TimelineTool.hpp"

#include <algorithm>

#include "DaxelAI/Agent/Tools/AgentToolDefinitions.hpp"
#include "DaxelAI/Agent/Tools/AgentToolSupport.hpp"
#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

namespace {

constexpr int64_t maxNodeMemories = 200;
constexpr int64_t maxRetrieved = 40;
constexpr std::size_t window = 50;
constexpr std::size_t maxLines = 25;
constexpr std::string_view separator = " \u00B7 ";

/// When the entry happened: its occurrence, else when it was recorded.
Date entryDate(const Memory& m) { return m.occurredAt.value_or(m.createdAt); }

}  // namespace

const std::vector<MemoryKind>& TimelineTool::allowedKinds() {
    static const std::vector<MemoryKind> kinds{MemoryKind::event, MemoryKind::decision, MemoryKind::commitment};
    return kinds;
}

TimelineTool::TimelineTool(std::shared_ptr<HybridRetriever> retriever, std::shared_ptr<GraphStore> graph,
                           std::shared_ptr<MemoryRecordStore> memories, std::shared_ptr<SourceRecordStore> sources)
    : retriever_(std::move(retriever)),
      graph_(std::move(graph)),
      memories_(std::move(memories)),
      sources_(std::move(sources)),
      definition_(AgentToolDefinitions::timeline()) {}

std::string TimelineTool::displayTitle(const JSONValue& input) const {
    const auto topic = AgentToolInput{input}.string("entity_or_topic");
    return topic ? "Building a timeline for " + AgentEvidence::quoted(*topic) : "Building a timeline";
}

AgentToolOutput TimelineTool::run(const JSONValue& input, const AgentToolContext& context) {
    const AgentToolInput in{input};
    std::string topic;
    std::set<MemoryKind> kinds(allowedKinds().begin(), allowedKinds().end());
    std::optional<DateInterval> range;
    try {
        topic = in.requiredString("entity_or_topic");
        std::set<std::string> names;
        for (const auto kind : allowedKinds()) names.insert(std::string(enumText(kind)));
        if (const auto listed = in.strings("kinds", names)) {
            kinds.clear();
            for (const auto& name : *listed) kinds.insert(*parseEnum<MemoryKind>(name));
        }
        range = in.dateRange("since", "until", context);
    } catch (const AgentToolInputError& error) {
        return inputErrorOutput(error);
    }

    std::optional<Node> subject = graph_->node(TypedID<Node>(topic));
    if (!subject)
        if (auto named = graph_->findNodes(topic, std::nullopt); !named.empty()) subject = std::move(named.front());

    std::vector<Memory> memories;
    if (subject) {
        MemoryQuery query;
        query.subject = subject->id;
        query.kinds = kinds;
        query.statuses = {MemoryStatus::active};
        query.limit = maxNodeMemories;
        memories = memories_->memories(query);
    } else {
        SearchFilters filters;
        filters.targetKinds = {SearchTargetKind::memory};
        const auto result = retriever_->retrieve(RetrievalQuery{topic, filters, maxRetrieved, 1, 50}, context.stopToken);
        std::vector<TypedID<Memory>> ids;
        for (const auto& item : result.items)
            if (const auto* memory = std::get_if<SearchTarget::MemoryTarget>(&item.target.value)) ids.push_back(memory->id);
        for (auto& m : memories_->memories(ids))
            if (kinds.contains(m.kind) && m.status == MemoryStatus::active) memories.push_back(std::move(m));
    }
    if (range)
        std::erase_if(memories, [&](const Memory& m) { return !range->contains(entryDate(m)); });
    std::stable_sort(memories.begin(), memories.end(),
                     [](const Memory& a, const Memory& b) { return entryDate(a) < entryDate(b); });

    std::vector<TypedID<SourceRecord>> ids;
    for (const auto& m : memories)
        for (const auto& id : m.provenance.sourceRecordIDs()) ids.push_back(id);
    const auto permitted = AgentEvidence::permittedSources(ids, *sources_, context.captureSettings);

    const std::string label = subject ? AgentEvidence::cleaned(subject->name) + " (" +
                                            std::string(enumText(subject->kind)) + ")"
                                      : AgentEvidence::quoted(topic);
    AgentToolOutputBuilder builder;
    builder.lines.push_back("Timeline for " + label + ", oldest first:");
    std::size_t written = 0;
    const std::size_t first = memories.size() > window ? memories.size() - window : 0;
    for (std::size_t i = first; i < memories.size() && written < maxLines; ++i) {
        const Memory& memory = memories[i];
        const auto citation = AgentEvidence::memoryCitation(memory, permitted);
        if (!citation && !memory.provenance.evidence.empty()) continue;
        ++written;
        builder.lines.push_back((citation ? builder.cite(*citation) : "(no source)") + " " +
                                AgentDates::timeText(entryDate(memory), context.calendar.get()) +
                                (memory.occurredAt ? "" : " (recorded)") + std::string(separator) +
                                std::string(enumText(memory.kind)) + std::string(separator) +
                                AgentEvidence::markerSafe(memory.statement));
    }
    if (written == 0)
        return plainOutput("No events, decisions or commitments about " + label + " in memory.", "Nothing on the timeline");
    return builder.output(written == 1 ? "1 entry" : std::to_string(written) + " entries");
}

}  // namespace daxel
