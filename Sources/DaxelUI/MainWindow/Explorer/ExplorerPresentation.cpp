#include "DaxelUI/MainWindow/Explorer/ExplorerPresentation.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"
#include "DaxelUI/Presentation/CoverageNote.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

#include <algorithm>

namespace daxel::ui::ExplorerPresentation {

namespace {

/// A stored name with its first letter in upper case ("superseded" gives "Superseded").
std::string explorerCapitalised(std::string_view name) {
    std::string out(name);
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

/// The shortened date and time of the explorer's facts.
std::string explorerTimestamp(Date date) { return DisplayText::timestamp(date); }

}  // namespace

std::string nodeKindLabel(NodeKind kind) { return DisplayText::nodeKind(kind); }

std::string memoryKindLabel(MemoryKind kind) { return explorerCapitalised(enumText(kind)); }

std::string memoryKindFilterLabel(MemoryKind kind) {
    switch (kind) {
        case MemoryKind::fact: return "Facts";
        case MemoryKind::event: return "Events";
        case MemoryKind::decision: return "Decisions";
        case MemoryKind::commitment: return "Commitments";
        case MemoryKind::preference: return "Preferences";
        case MemoryKind::observation: return "Observations";
        case MemoryKind::summary: break;
    }
    return "Summaries";
}

std::string statusLabel(MemoryStatus status) { return explorerCapitalised(enumText(status)); }

std::string layerLabel(MemoryLayer layer) { return DisplayText::layer(layer); }

std::string layerHelp(MemoryLayer layer) {
    switch (layer) {
        case MemoryLayer::evidence: return "Directly captured content.";
        case MemoryLayer::extracted: return "Read out of a capture and grounded in a quoted excerpt.";
        case MemoryLayer::inferred: break;
    }
    return "A conclusion drawn across several facts. Treat with more caution.";
}

std::string allOptionsLabel(std::string_view title) { return "All " + Text::lowercased(title) + "s"; }

std::vector<std::string> memoryRowFacts(const Memory& memory) {
    std::vector<std::string> facts{memoryKindLabel(memory.kind), DisplayText::confidence(memory.confidence)};
    if (memory.isUserEdited) facts.emplace_back("Edited");
    if (memory.status != MemoryStatus::active) facts.push_back(statusLabel(memory.status));
    return facts;
}

std::optional<std::string> relationLabel(const GraphNeighborhood& neighborhood, const TypedID<Node>& focus,
                                         const TypedID<Node>& node) {
    if (node == focus) return std::nullopt;
    for (const Edge& edge : neighborhood.edges) {
        if ((edge.from == focus && edge.to == node) || (edge.to == focus && edge.from == node)) {
            std::string words = edge.kind.rawValue();
            std::replace(words.begin(), words.end(), '_', ' ');
            return Text::lowercased(words);
        }
    }
    return std::nullopt;
}

std::string nodeHelp(const Node& node) { return nodeKindLabel(node.kind) + ": " + node.name; }

std::optional<std::string> truncationNote(const GraphNeighborhood& neighborhood) {
    if (!neighborhood.truncated) return std::nullopt;
    return "Showing the closest " + std::to_string(neighborhood.nodes.size());
}

std::vector<FactRow> memoryFacts(const Memory& memory) {
    std::vector<FactRow> rows;
    rows.push_back({"Layer", layerLabel(memory.layer), memory.layer});
    rows.push_back({"Confidence", DisplayText::confidence(memory.confidence), std::nullopt});
    rows.push_back({"Status", statusLabel(memory.status), std::nullopt});
    if (memory.occurredAt) rows.push_back({"Happened", explorerTimestamp(*memory.occurredAt), std::nullopt});
    rows.push_back({"Recorded", explorerTimestamp(memory.provenance.recordedAt) + " by " + memory.provenance.producer,
                    std::nullopt});
    return rows;
}

std::string entityConfidence(const Node& node) { return "Confidence " + DisplayText::confidence(node.confidence); }

std::string entityDates(const Node& node, Date now) {
    return "Since " + explorerTimestamp(node.createdAt) + " · updated " + DisplayText::relative(node.updatedAt, now) +
           " · " + node.provenance.producer;
}

std::string entityRowDetail(const Node& node) {
    return nodeKindLabel(node.kind) + (node.isUserVerified ? " · Verified" : "");
}

EvidenceCardText evidenceCard(const EvidenceItem& item) {
    EvidenceCardText card;
    if (item.source) {
        const SourceRecord& source = *item.source;
        card.title = captureTitle(source);
        card.time = explorerTimestamp(source.capturedAt);
        card.subtitle = source.app.name + (source.url ? " · " + *source.url : "");
    } else {
        card.deleted = true;
    }
    if (item.ref.excerpt && !item.ref.excerpt->empty()) card.quote = "\u201C" + *item.ref.excerpt + "\u201D";
    return card;
}

std::string captureTitle(const SourceRecord& record) { return record.windowTitle.value_or(record.app.name); }

std::vector<FactRow> captureFacts(const SourceRecord& record) {
    std::vector<FactRow> rows;
    rows.push_back({"App", record.app.name + " (" + record.app.bundleID.value_or("no bundle id") + ")", std::nullopt});
    if (record.url) rows.push_back({"URL", *record.url, std::nullopt, true});
    rows.push_back({"First seen", explorerTimestamp(record.capturedAt), std::nullopt});
    rows.push_back({"Last seen", explorerTimestamp(record.lastSeenAt) + " (" + std::to_string(record.seenCount) + "×)",
                    std::nullopt});
    rows.push_back({"Redactions", std::to_string(record.redactionCount), std::nullopt});
    rows.push_back({"Extraction", explorerCapitalised(enumText(record.extractionState)), std::nullopt});
    if (auto note = CoverageNote::make(record)) rows.push_back({"Readability", note->title + ". " + note->detail, std::nullopt});
    return rows;
}

std::string captureRowDetail(const SourceRecord& record, Date now) {
    return record.app.name + " · " + DisplayText::relative(record.lastSeenAt, now);
}

ExcludeMenu excludeMenu(const SourceRecord& record) {
    ExcludeMenu menu;
    menu.appTitle = "Exclude " + record.app.name + "…";
    menu.appEnabled = record.app.bundleID.has_value();
    std::optional<std::string> host;
    if (record.url)
        if (auto parts = URLComponents::parse(*record.url)) host = parts->host();
    if (host && host->empty()) host.reset();
    menu.siteTitle = "Exclude " + host.value_or("this site") + "…";
    menu.siteEnabled = record.url.has_value();
    return menu;
}

}  // namespace daxel::ui::ExplorerPresentation
