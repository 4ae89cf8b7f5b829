#include "DaxelUI/MainWindow/Explorer/MemorySectionAdapter.hpp"

#include "DaxelCore/GraphLayout/RadialGraphLayout.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/MainWindow/Explorer/ExplorerPresentation.hpp"
#include "DaxelUI/MainWindow/Explorer/MemoryExplorerViewModel.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowModel.hpp"
#include "DaxelUI/MainWindow/Palette/PaletteItem.hpp"
#include "DaxelUI/MainWindow/Views/MainWindowBridge.hpp"
#include "DaxelUI/MainWindow/Wiki/WikiPresentation.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

namespace daxel::ui {

namespace MemoryWords = ExplorerPresentation;
using MemoryDestination = NavigationDestination;

namespace {

/// Stored or captured text, shown as it is.
QString memorySectionText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

/// A pop-up's options: the value's name and the text it shows, "" standing for any value.
template <class E, class Label>
QVariantList memoryMenuOptions(Label label, std::optional<std::string> anyText) {
    QVariantList out;
    if (anyText) out.push_back(QVariantMap{{"value", ""}, {"label", displayQString(*anyText)}});
    for (E option : allCases<E>())
        out.push_back(QVariantMap{{"value", memorySectionText(enumText(option))}, {"label", displayQString(label(option))}});
    return out;
}

template <class E>
QString memoryOptionValue(const std::optional<E>& value) {
    return value ? memorySectionText(enumText(*value)) : QString();
}

QVariantMap memoryRowState(const Memory& memory, bool selected) {
    QVariantList facts;
    for (const auto& fact : MemoryWords::memoryRowFacts(memory)) facts.push_back(displayQString(fact));
    return QVariantMap{{"id", memorySectionText(memory.id.rawValue)},
                       {"statement", memorySectionText(memory.statement)},
                       {"layer", displayQString(MemoryWords::layerLabel(memory.layer))},
                       {"layerHelp", displayQString(MemoryWords::layerHelp(memory.layer))},
                       {"facts", facts},
                       {"selected", selected}};
}

QVariantMap memoryEmptyState(std::string_view title, std::string_view symbol, std::string_view description) {
    return QVariantMap{{"title", displayQString(title)},
                       {"glyph", symbolGlyph(symbol)},
                       {"description", displayQString(description)}};
}

}  // namespace

MemorySectionAdapter::MemorySectionAdapter(MemoryExplorerViewModel& explorer, MainWindowModel& window, QObject* parent)
    : QObject(parent), explorer_(explorer), window_(window) {
    auto redraw = [this](const auto&) { refresh(); };
    auto& e = explorer_;
    observations_.push_back(e.section.observe(redraw));
    observations_.push_back(e.searchText.observe(redraw));
    observations_.push_back(e.kindFilter.observe(redraw));
    observations_.push_back(e.memoryKindFilter.observe(redraw));
    observations_.push_back(e.memoryLayerFilter.observe(redraw));
    observations_.push_back(e.memoryStatusFilter.observe(redraw));
    observations_.push_back(e.timeWindow.observe(redraw));
    observations_.push_back(e.nodes().observe(redraw));
    observations_.push_back(e.memories().observe(redraw));
    observations_.push_back(e.nodeDetail().observe(redraw));
    observations_.push_back(e.evidence().observe(redraw));
    observations_.push_back(e.supersedeChain().observe(redraw));
    observations_.push_back(e.isLoading().observe(redraw));
    observations_.push_back(e.message().observe(redraw));
    observations_.push_back(e.errorMessage().observe(redraw));
    observations_.push_back(window_.availability.observe(redraw));
    observations_.push_back(e.selectedNodeID().observe([this](const auto& id) {
        refresh();
        if (id && *explorer_.section == ExplorerSection::entities) window_.replace(MemoryDestination::entity(*id));
    }));
    observations_.push_back(e.selectedMemoryID().observe([this](const auto& id) {
        refresh();
        if (id && *explorer_.section == ExplorerSection::memories) window_.replace(MemoryDestination::memory(*id));
    }));
    // Coming on screen: this section shows entities or memories, current whatever changed while
    // it was away.
    if (*e.section == ExplorerSection::activity) e.section.set(ExplorerSection::entities);
    e.appeared();
    refresh();
    apply(*window_.destination);
}

MemorySectionAdapter::~MemorySectionAdapter() = default;

void MemorySectionAdapter::apply(const NavigationDestination& destination) {
    const uint64_t serial = ++applying_;
    auto weak = self_.handle();
    // The step after the list's reload runs only while this is still the newest destination.
    auto then = [weak, serial](auto step) {
        return [weak, serial, step] {
            auto* self = weak.get();
            if (self && self->applying_ == serial) step(*self);
        };
    };
    if (auto* entity = destination.as<MemoryDestination::Entity>()) {
        auto select = [id = entity->nodeID](MemorySectionAdapter& self) {
            if (*self.explorer_.selectedNodeID() != id) self.explorer_.selectNode(id);
        };
        if (*explorer_.section != ExplorerSection::entities) {
            explorer_.section.set(ExplorerSection::entities);
            explorer_.reload(then(select));
        } else {
            select(*this);
        }
    } else if (auto* memory = destination.as<MemoryDestination::MemoryItem>()) {
        auto focus = [id = memory->memoryID](MemorySectionAdapter& self) {
            if (*self.explorer_.selectedMemoryID() != id) self.explorer_.focusMemory(id);
        };
        if (*explorer_.section != ExplorerSection::memories) {
            explorer_.section.set(ExplorerSection::memories);
            explorer_.reload(then(focus));
        } else {
            focus(*this);
        }
    }
}

void MemorySectionAdapter::refresh() {
    auto update = [this](QVariantMap& held, QVariantMap next, void (MemorySectionAdapter::*signal)()) {
        if (next == held) return;
        held = std::move(next);
        Q_EMIT(this->*signal)();
    };
    update(filters_, buildFilters(), &MemorySectionAdapter::filtersChanged);
    update(list_, buildList(), &MemorySectionAdapter::listChanged);
    update(detail_, buildDetail(), &MemorySectionAdapter::detailChanged);
    QVariantMap toolbar;
    const auto& detail = *explorer_.nodeDetail();
    const bool graph = detail && window_.availability->hasGraph && *explorer_.section == ExplorerSection::entities;
    toolbar["showInGraph"] = graph;
    if (graph) toolbar["graphHelp"] = memorySectionText("Show " + detail->node.name + " in the graph");
    update(toolbar_, toolbar, &MemorySectionAdapter::toolbarChanged);
    update(banner_,
           QVariantMap{{"message", memorySectionText(explorer_.message()->value_or(""))},
                       {"error", memorySectionText(explorer_.errorMessage()->value_or(""))}},
           &MemorySectionAdapter::bannerChanged);
}

QVariantMap MemorySectionAdapter::buildFilters() const {
    const bool memories = *explorer_.section == ExplorerSection::memories;
    return QVariantMap{
        {"show", memories ? "memories" : "entities"},
        {"kindOptions", memoryMenuOptions<NodeKind>(MemoryWords::nodeKindLabel, MemoryWords::allOptionsLabel("Kind"))},
        {"kind", memoryOptionValue(*explorer_.kindFilter)},
        {"memoryKindOptions", memoryMenuOptions<MemoryKind>(MemoryWords::memoryKindFilterLabel, MemoryWords::allOptionsLabel("Kind"))},
        {"memoryKind", memoryOptionValue(*explorer_.memoryKindFilter)},
        {"layerOptions", memoryMenuOptions<MemoryLayer>(MemoryWords::layerLabel, MemoryWords::allOptionsLabel("Layer"))},
        {"layer", memoryOptionValue(*explorer_.memoryLayerFilter)},
        {"statusOptions", memoryMenuOptions<MemoryStatus>(MemoryWords::statusLabel, std::nullopt)},
        {"status", memorySectionText(enumText(*explorer_.memoryStatusFilter))},
        {"windowOptions",
         memoryMenuOptions<TimeWindowFilter>([](TimeWindowFilter w) { return std::string(title(w)); }, std::nullopt)},
        {"window", memorySectionText(enumText(*explorer_.timeWindow))},
    };
}

QVariantMap MemorySectionAdapter::buildList() const {
    const bool memories = *explorer_.section == ExplorerSection::memories;
    QVariantMap out{{"section", memories ? "memories" : "entities"},
                    {"searchText", memorySectionText(*explorer_.searchText)},
                    {"prompt", displayQString(memories ? "Search memories" : "Search people, projects, topics")}};
    QVariantList rows;
    const bool loading = *explorer_.isLoading();
    if (memories) {
        const auto& selected = *explorer_.selectedMemoryID();
        for (const auto& memory : *explorer_.memories()) rows.push_back(memoryRowState(memory, selected == memory.id));
        if (explorer_.memories()->empty() && !loading)
            out["placeholder"] = memoryEmptyState("No memories", "tray", "Nothing matches these filters.");
    } else {
        const auto& selected = *explorer_.selectedNodeID();
        for (const auto& node : *explorer_.nodes())
            rows.push_back(QVariantMap{{"id", memorySectionText(node.id.rawValue)},
                                       {"glyph", symbolGlyph(MainWindowSymbols::nodeKind(node.kind))},
                                       {"name", memorySectionText(node.name)},
                                       {"detail", displayQString(MemoryWords::entityRowDetail(node))},
                                       {"selected", selected == node.id}});
        if (explorer_.nodes()->empty() && !loading)
            out["placeholder"] = memoryEmptyState(explorer_.searchText->empty() ? "No entities yet" : "No matches", "person.2",
                                            "People, projects and topics appear once captures are processed.");
    }
    out["rows"] = rows;
    return out;
}

QVariantMap MemorySectionAdapter::inspectorState() const {
    const auto memory = explorer_.selectedMemory();
    if (!memory) return {};
    QVariantList facts;
    for (const auto& row : MemoryWords::memoryFacts(*memory)) {
        QVariantMap fact{{"label", displayQString(row.label)}, {"value", memorySectionText(row.value)}};
        if (row.badge) fact["layerHelp"] = displayQString(MemoryWords::layerHelp(*row.badge));
        fact["isBadge"] = row.badge.has_value();
        facts.push_back(fact);
    }
    QVariantList evidence;
    for (const auto& item : *explorer_.evidence()) {
        const auto card = MemoryWords::evidenceCard(item);
        QVariantMap c{{"id", memorySectionText(item.id())}, {"deleted", card.deleted}};
        if (!card.deleted) {
            c["title"] = memorySectionText(card.title);
            c["time"] = memorySectionText(card.time);
            c["subtitle"] = memorySectionText(card.subtitle);
        }
        if (card.quote) c["quote"] = memorySectionText(*card.quote);
        evidence.push_back(c);
    }
    QVariantMap out{{"id", memorySectionText(memory->id.rawValue)},
                    {"statement", memorySectionText(memory->statement)},
                    {"facts", facts},
                    {"retracted", memory->status == MemoryStatus::retracted},
                    {"evidence", evidence}};
    if (explorer_.evidence()->empty())
        out["evidenceNote"] = displayQString(memory->provenance.evidence.empty()
                                                 ? "No evidence is attached to this memory."
                                                 : "Loading evidence…");
    return out;
}

QVariantMap MemorySectionAdapter::chainState() const {
    const auto memory = explorer_.selectedMemory();
    const auto& chain = *explorer_.supersedeChain();
    if (!memory || (!memory->supersededBy && chain.empty())) return QVariantMap{{"visible", false}};
    QVariantList rows;
    const Date now = explorer_.now();
    for (const auto& newer : chain)
        rows.push_back(QVariantMap{{"id", memorySectionText(newer.id.rawValue)},
                                   {"title", memorySectionText(newer.statement)},
                                   {"detail", displayQString(DisplayText::relative(newer.updatedAt, now))}});
    return QVariantMap{{"visible", true}, {"deleted", chain.empty()}, {"rows", rows}};
}

QVariantMap MemorySectionAdapter::buildDetail() const {
    if (*explorer_.section == ExplorerSection::memories) {
        if (!explorer_.selectedMemory())
            return QVariantMap{{"kind", "none"},
                               {"empty", memoryEmptyState("Select a memory", "text.alignleft",
                                                    "Every memory links back to the captures it came from.")}};
        return QVariantMap{{"kind", "memory"}, {"inspector", inspectorState()}, {"chain", chainState()}};
    }
    const auto& detail = *explorer_.nodeDetail();
    if (!detail)
        return QVariantMap{{"kind", "none"},
                           {"empty", memoryEmptyState("Select an entity", "brain",
                                                "See what Daxel knows, why, and how it connects.")}};
    const Node& node = detail->node;
    QVariantMap out{{"kind", "entity"},
                    {"id", memorySectionText(node.id.rawValue)},
                    {"name", memorySectionText(node.name)},
                    {"kindLabel", displayQString(MemoryWords::nodeKindLabel(node.kind))},
                    {"layer", displayQString(MemoryWords::layerLabel(node.layer))},
                    {"layerHelp", displayQString(MemoryWords::layerHelp(node.layer))},
                    {"confidence", displayQString(MemoryWords::entityConfidence(node))},
                    {"verified", node.isUserVerified},
                    {"dates", memorySectionText(MemoryWords::entityDates(node, explorer_.now()))},
                    {"inferredLayer", displayQString(MemoryWords::layerLabel(MemoryLayer::inferred))},
                    {"inferredHelp", displayQString(MemoryWords::layerHelp(MemoryLayer::inferred))}};
    if (auto aliases = WikiPresentation::otherNames(node)) out["aliases"] = memorySectionText(*aliases);
    if (node.summary && !node.summary->empty()) out["summary"] = memorySectionText(*node.summary);
    if (auto note = MemoryWords::truncationNote(detail->neighborhood)) out["truncation"] = displayQString(*note);
    out["memoriesHeading"] = displayQString("Memories (" + std::to_string(detail->memories.size()) + ")");
    QVariantList memories;
    const auto& selected = *explorer_.selectedMemoryID();
    for (const auto& memory : detail->memories) memories.push_back(memoryRowState(memory, selected == memory.id));
    out["memories"] = memories;
    if (explorer_.selectedMemory()) out["inspector"] = inspectorState();
    return out;
}

QVariantMap MemorySectionAdapter::neighborhoodLayout(double width, double height) const {
    const auto& detail = *explorer_.nodeDetail();
    if (!detail) return {};
    const auto& hood = detail->neighborhood;
    const auto& focus = detail->node.id;
    const auto placements = RadialGraphLayout::layout(hood, focus, {width, height});
    QVariantList lines;
    for (const Edge& edge : hood.edges) {
        auto from = placements.find(edge.from), to = placements.find(edge.to);
        if (from == placements.end() || to == placements.end()) continue;
        lines.push_back(QVariantList{from->second.position.x, from->second.position.y, to->second.position.x,
                                     to->second.position.y});
    }
    QVariantList labels;
    for (const Node& node : hood.nodes) {
        auto placed = placements.find(node.id);
        if (placed == placements.end()) continue;
        QVariantMap label{{"id", memorySectionText(node.id.rawValue)},
                          {"name", memorySectionText(node.name)},
                          {"isFocus", node.id == focus},
                          {"help", memorySectionText(MemoryWords::nodeHelp(node))},
                          {"x", placed->second.position.x},
                          {"y", placed->second.position.y}};
        if (auto relation = MemoryWords::relationLabel(hood, focus, node.id)) label["relation"] = memorySectionText(*relation);
        labels.push_back(label);
    }
    return QVariantMap{{"lines", lines}, {"labels", labels}};
}

template <class Write>
void MemorySectionAdapter::reloadingWrite(Write&& write) {
    write();
    explorer_.reload();
}

void MemorySectionAdapter::setSearchText(const QString& text) {
    if (explorer_.searchText.set(text.toStdString())) explorer_.scheduleReload();
}

void MemorySectionAdapter::show(const QString& section) {
    // Choosing the segment already shown reloads as well.
    reloadingWrite([&] {
        explorer_.section.set(section == "memories" ? ExplorerSection::memories : ExplorerSection::entities);
    });
}

void MemorySectionAdapter::setKindFilter(const QString& kind) {
    reloadingWrite([&] { explorer_.kindFilter.set(parseEnum<NodeKind>(kind.toStdString())); });
}
void MemorySectionAdapter::setMemoryKindFilter(const QString& kind) {
    reloadingWrite([&] { explorer_.memoryKindFilter.set(parseEnum<MemoryKind>(kind.toStdString())); });
}
void MemorySectionAdapter::setLayerFilter(const QString& layer) {
    reloadingWrite([&] { explorer_.memoryLayerFilter.set(parseEnum<MemoryLayer>(layer.toStdString())); });
}
void MemorySectionAdapter::setStatusFilter(const QString& status) {
    reloadingWrite([&] {
        if (auto parsed = parseEnum<MemoryStatus>(status.toStdString())) explorer_.memoryStatusFilter.set(*parsed);
    });
}
void MemorySectionAdapter::setTimeWindow(const QString& window) {
    reloadingWrite([&] {
        if (auto parsed = parseEnum<TimeWindowFilter>(window.toStdString())) explorer_.timeWindow.set(*parsed);
    });
}

void MemorySectionAdapter::selectRow(const QString& id) {
    const bool none = id.isEmpty();
    if (*explorer_.section == ExplorerSection::memories)
        explorer_.selectMemory(none ? std::nullopt : std::optional(TypedID<Memory>(id.toStdString())));
    else
        explorer_.selectNode(none ? std::nullopt : std::optional(TypedID<Node>(id.toStdString())));
}

void MemorySectionAdapter::selectNeighbor(const QString& id) {
    if (const auto& detail = *explorer_.nodeDetail(); detail && detail->node.id.rawValue == id.toStdString()) return;
    explorer_.selectNode(TypedID<Node>(id.toStdString()));
}
void MemorySectionAdapter::selectMemory(const QString& id) { explorer_.selectMemory(TypedID<Memory>(id.toStdString())); }

void MemorySectionAdapter::renameEntity(const QString& name) {
    if (const auto& detail = *explorer_.nodeDetail()) explorer_.renameNode(detail->node, name.toStdString());
}
void MemorySectionAdapter::verifyEntity() {
    if (const auto& detail = *explorer_.nodeDetail(); detail && !detail->node.isUserVerified)
        explorer_.verifyNode(detail->node);
}
void MemorySectionAdapter::deleteEntity() {
    if (const auto& detail = *explorer_.nodeDetail()) explorer_.deleteNode(detail->node);
}

void MemorySectionAdapter::editMemory(const QString& statement) {
    if (auto memory = explorer_.selectedMemory()) explorer_.editMemory(*memory, statement.toStdString());
}
void MemorySectionAdapter::retractMemory() {
    if (auto memory = explorer_.selectedMemory()) explorer_.retractMemory(*memory);
}
void MemorySectionAdapter::restoreMemory() {
    if (auto memory = explorer_.selectedMemory()) explorer_.restoreMemory(*memory);
}
void MemorySectionAdapter::deleteMemory() {
    if (auto memory = explorer_.selectedMemory()) explorer_.deleteMemory(*memory);
}
void MemorySectionAdapter::openNewerVersion(const QString& id) {
    window_.navigate(MemoryDestination::memory(TypedID<Memory>(id.toStdString())));
}
void MemorySectionAdapter::showInGraph() {
    if (const auto& detail = *explorer_.nodeDetail(); detail && window_.availability->hasGraph)
        window_.navigate(MemoryDestination::graph(detail->node.id));
}
void MemorySectionAdapter::dismissBanner() { explorer_.dismissMessage(); }

}  // namespace daxel::ui
