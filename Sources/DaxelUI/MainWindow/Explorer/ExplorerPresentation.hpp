#pragma once
// What the Memory and Activity sections write about entities, memories and captures: kind,
// status and layer words, a memory row's facts, the neighbourhood diagram's relation and help
// texts, the facts of the memory inspector, of an entity and of a capture, an evidence card's
// lines, the exclusion menu's items and the filter menus' words. Stateless; the section
// adapters turn these into what their QML draws.

#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelUI/MainWindow/Explorer/MemoryExplorerViewModel.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::ui::ExplorerPresentation {

/// "Person" … "Style profile".
std::string nodeKindLabel(NodeKind kind);
/// "Fact" … "Summary".
std::string memoryKindLabel(MemoryKind kind);
/// The plural of the memory filter menu: "Facts" … "Summaries".
std::string memoryKindFilterLabel(MemoryKind kind);
/// "Active", "Superseded", "Retracted".
std::string statusLabel(MemoryStatus status);
/// "Evidence", "Extracted", "Inferred".
std::string layerLabel(MemoryLayer layer);
/// The badge's help tag.
std::string layerHelp(MemoryLayer layer);
/// "All " + the title lower-cased + "s": "All kinds".
std::string allOptionsLabel(std::string_view title);

/// The small facts after a memory row's layer badge: kind, confidence, "Edited" when the user
/// edited it, and the status unless it is active.
std::vector<std::string> memoryRowFacts(const Memory& memory);

/// The first relation joining the entity and the focus, in either direction, as words
/// ("works on"); none for the focus itself and for an entity not directly joined to it.
std::optional<std::string> relationLabel(const GraphNeighborhood& neighborhood, const TypedID<Node>& focus,
                                         const TypedID<Node>& node);
/// The diagram label's help: "Person: Alma Reyes".
std::string nodeHelp(const Node& node);
/// "Showing the closest 24" for a cut neighbourhood (the count includes the focus).
std::optional<std::string> truncationNote(const GraphNeighborhood& neighborhood);

/// One row of a facts grid; `badge` holds a layer for a row drawn as a layer badge.
struct FactRow {
    std::string label;
    std::string value;
    std::optional<MemoryLayer> badge;
    bool selectable = false;
    bool operator==(const FactRow&) const = default;
};

/// Layer, Confidence, Status, Happened (only with `occurredAt`) and Recorded.
std::vector<FactRow> memoryFacts(const Memory& memory);
/// An entity's facts row after its kind: "Confidence 87%"; the dates line "Since … · updated …
/// · producer".
std::string entityConfidence(const Node& node);
std::string entityDates(const Node& node, Date now);
/// The entity list row's second line: the kind, then " · Verified" for a verified entity.
std::string entityRowDetail(const Node& node);

/// What an evidence card shows.
struct EvidenceCardText {
    /// Without a capture: nothing but `deleted` (and the excerpt).
    bool deleted = false;
    std::string title;
    std::string time;
    std::string subtitle;
    /// The quoted excerpt, none when the reference has none or an empty one.
    std::optional<std::string> quote;
    bool operator==(const EvidenceCardText&) const = default;
};
EvidenceCardText evidenceCard(const EvidenceItem& item);

/// A capture's title: its window title, else its application's name.
std::string captureTitle(const SourceRecord& record);
/// App, URL (with an address), First seen, Last seen, Redactions, Extraction, Readability (with
/// a coverage note).
std::vector<FactRow> captureFacts(const SourceRecord& record);
/// The Activity list row's second line: the app, " · ", and the last-seen time relative to now.
std::string captureRowDetail(const SourceRecord& record, Date now);

/// The Exclude menu of a capture.
struct ExcludeMenu {
    std::string appTitle;
    bool appEnabled = false;
    std::string siteTitle;
    bool siteEnabled = false;
    bool operator==(const ExcludeMenu&) const = default;
};
ExcludeMenu excludeMenu(const SourceRecord& record);

}  // namespace daxel::ui::ExplorerPresentation
