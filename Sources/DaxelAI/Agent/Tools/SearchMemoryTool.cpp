#include "DaxelAI/Agent/Tools/SearchMemoryTool.hpp"

#include <algorithm>

#include "DaxelAI/Agent/Tools/AgentToolDefinitions.hpp"
#include "DaxelAI/Agent/Tools/AgentToolSupport.hpp"
#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelAI/Services/Recall/EvidenceCatalog.hpp"
#include "DaxelAI/Services/Recall/PassageWindow.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

namespace {

constexpr std::string_view separator = " \u00B7 ";

void include(std::vector<TypedID<SourceRecord>>& ids, const TypedID<SourceRecord>& id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

std::string kindLabel(const RetrievedItem& item) {
    switch (item.target.kind()) {
        case SearchTargetKind::source: return "captured screen text";
        case SearchTargetKind::memory: return std::string(enumText(item.layer)) + " memory";
        case SearchTargetKind::node: break;
    }
    return "entity summary (inferred)";
}

std::string idLabel(const RetrievedItem& item) {
    switch (item.target.kind()) {
        case SearchTargetKind::source: return "source_id " + item.target.rawID();
        case SearchTargetKind::node: return "entity_id " + item.target.rawID();
        case SearchTargetKind::memory: break;
    }
    std::vector<TypedID<SourceRecord>> ids;
    for (const auto& ref : item.evidence) include(ids, ref.sourceRecordID);
    if (ids.empty()) return "no source";
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < ids.size() && i < 3; ++i) shown.push_back(ids[i].rawValue);
    return "source_id " + PromptFormatting::joined(shown, ", ");
}

}  // namespace

SearchMemoryTool::SearchMemoryTool(std::shared_ptr<HybridRetriever> retriever, std::shared_ptr<SourceRecordStore> sources,
                                   std::size_t maxCharactersPerItem)
    : retriever_(std::move(retriever)),
      sources_(std::move(sources)),
      maxCharactersPerItem_(maxCharactersPerItem),
      definition_(AgentToolDefinitions::searchMemory()) {}

std::string SearchMemoryTool::displayTitle(const JSONValue& input) const {
    const auto query = AgentToolInput{input}.string("query");
    return query ? "Searching memory for " + AgentEvidence::quoted(*query) : "Searching memory";
}

AgentToolOutput SearchMemoryTool::run(const JSONValue& input, const AgentToolContext& context) {
    const AgentToolInput in{input};
    RetrievalQuery query{"", SearchFilters::unfiltered(), 8, 1, 50};
    try {
        query.text = in.requiredString("query");
        query.limit = in.integer("limit", {1, 15}, 8);
        if (auto kinds = in.strings("kinds", {"source", "memory", "node"})) {
            query.filters.targetKinds.clear();
            for (const auto& kind : *kinds) query.filters.targetKinds.insert(*parseEnum<SearchTargetKind>(kind));
        }
        if (auto range = in.dateRange("since", "until", context)) query.filters.capturedWithin = range;
    } catch (const AgentToolInputError& error) {
        return inputErrorOutput(error);
    }

    auto result = retriever_->retrieve(query, context.stopToken);
    checkCancellation(context.stopToken);
    const auto catalog = EvidenceCatalog::load(std::move(result.items), sources_.get(), context.captureSettings);
    const std::string quotedQuery = AgentEvidence::quoted(query.text);
    if (catalog.items.empty()) return plainOutput("No matching memories for " + quotedQuery + ".", "Nothing found");

    AgentToolOutputBuilder builder;
    const std::size_t count = catalog.items.size();
    builder.lines.push_back(std::to_string(count) + " results for " + quotedQuery + ", most relevant first:");
    for (const auto& item : catalog.items) {
        builder.lines.emplace_back();
        builder.lines.push_back(render(item, catalog, query.text, context, builder));
    }
    return builder.output(count == 1 ? "Found 1 item" : "Found " + std::to_string(count) + " items");
}

std::string SearchMemoryTool::render(const RetrievedItem& item, const EvidenceCatalog& catalog, std::string_view query,
                                     const AgentToolContext& context, AgentToolOutputBuilder& builder) const {
    const auto citation = catalog.citation(item);
    std::string head = citation ? builder.cite(*citation) : "(no source)";
    head += ' ';
    head += kindLabel(item);
    head += separator;
    head += AgentDates::timeText(item.timestamp, context.calendar.get());
    if (item.appName && !item.appName->empty()) (head += separator) += *item.appName;
    if (!item.title.empty()) (head += separator) += AgentEvidence::cleaned(item.title);
    if (item.url) (head += separator) += *item.url;
    (head += separator) += idLabel(item);

    std::string body;
    const auto* own = std::get_if<SearchTarget::Source>(&item.target.value);
    const auto record = own ? catalog.sources.find(own->id) : catalog.sources.end();
    if (record != catalog.sources.end()) {
        body = PassageWindow::excerpt(record->second.text, item.snippet, query, maxCharactersPerItem_);
    } else {
        body = PassageWindow::removingHighlights(item.snippet);
        std::vector<std::string> quotes;
        for (const auto& ref : item.evidence) {
            if (quotes.size() == 2) break;
            if (ref.excerpt && !ref.excerpt->empty()) quotes.push_back("\"" + *ref.excerpt + "\"");
        }
        if (!quotes.empty()) body += "\nQuoted from the source: " + PromptFormatting::joined(quotes, " ");
    }
    body = PromptFormatting::truncated(body, maxCharactersPerItem_);

    for (const auto& ref : item.evidence)
        if (catalog.sources.contains(ref.sourceRecordID)) include(builder.includedSourceIDs, ref.sourceRecordID);
    return head + "\n" + AgentEvidence::fenced(body);
}

}  // namespace daxel
