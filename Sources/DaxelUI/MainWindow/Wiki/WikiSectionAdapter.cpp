#include "DaxelUI/MainWindow/Wiki/WikiSectionAdapter.hpp"

#include "DaxelUI/MainWindow/Palette/PaletteItem.hpp"
#include "DaxelUI/MainWindow/Views/MainWindowBridge.hpp"
#include "DaxelUI/MainWindow/Wiki/WikiPresentation.hpp"
#include "DaxelUI/MainWindow/Wiki/WikiViewModel.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

#include <QVariantList>

namespace daxel::ui {

namespace {

/// Stored text, shown as it is.
QString wikiText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

WikiSectionAdapter::WikiSectionAdapter(WikiViewModel& model, std::shared_ptr<const WallClock> clock,
                                       Navigate navigate, QObject* parent)
    : QObject(parent), model_(model), clock_(std::move(clock)), navigate_(std::move(navigate)) {
    auto redraw = [this](const auto&) { refresh(); };
    observations_.push_back(model_.nodes().observe(redraw));
    observations_.push_back(model_.counts().observe(redraw));
    observations_.push_back(model_.isLoading().observe(redraw));
    observations_.push_back(model_.errorMessage().observe(redraw));
    observations_.push_back(model_.tab().observe(redraw));
    observations_.push_back(model_.query().observe(redraw));
    observations_.push_back(model_.page().observe([this](const auto& page) {
        // The section's content switches between list and page: it appears anew.
        if (page.has_value() != showedPage_) {
            showedPage_ = page.has_value();
            model_.appeared();
        }
        refresh();
    }));
    showedPage_ = model_.page()->has_value();
    refresh();
    model_.appeared();
}

WikiSectionAdapter::~WikiSectionAdapter() = default;

void WikiSectionAdapter::refresh() {
    QVariantMap next;
    QVariantList tabs;
    for (WikiTab tab : allCases<WikiTab>())
        tabs.push_back(QVariantMap{{"id", wikiText(enumText(tab))},
                                   {"label", displayQString(WikiPresentation::tabLabel(tab, *model_.counts()))},
                                   {"selected", tab == *model_.tab()}});
    next["tabs"] = tabs;
    next["query"] = wikiText(*model_.query());
    next["hasError"] = model_.errorMessage()->has_value();
    next["error"] = wikiText(model_.errorMessage()->value_or(""));
    const bool empty = model_.nodes()->empty();
    next["showEmpty"] = empty && !*model_.isLoading();
    // The typed query is shown as typed; only the system's own sentence is reworded.
    next["emptyText"] = model_.query()->empty() ? displayQString(WikiPresentation::emptyText(""))
                                                 : wikiText(WikiPresentation::emptyText(*model_.query()));
    QVariantList rows;
    for (const auto& node : *model_.nodes()) {
        QVariantMap row{{"id", wikiText(node.id.rawValue)},
                        {"name", wikiText(node.name)},
                        {"badge", wikiText(KindBadge::label(node.kind))}};
        if (node.summary && !node.summary->empty()) {
            row["summary"] = wikiText(*node.summary);
        } else if (auto aliases = WikiPresentation::aliasLine(node)) {
            row["aliases"] = wikiText(*aliases);
        }
        rows.push_back(row);
    }
    next["rows"] = rows;
    next["hasPage"] = model_.page()->has_value();
    if (model_.page()->has_value()) next["page"] = pageState();
    if (next == state_) return;
    state_ = next;
    Q_EMIT changed();
}

QVariantMap WikiSectionAdapter::pageState() const {
    const WikiPage& page = **model_.page();
    const Node& node = page.node;
    QVariantMap out{{"id", wikiText(node.id.rawValue)},
                    {"name", wikiText(node.name)},
                    {"badge", wikiText(KindBadge::label(node.kind))}};
    if (auto names = WikiPresentation::otherNames(node)) out["otherNames"] = wikiText(*names);
    const bool summarised = node.summary && !node.summary->empty();
    if (summarised) out["summary"] = wikiText(*node.summary);
    QVariantList attributes;
    for (const auto& [key, value] : WikiPresentation::sortedAttributes(node))
        attributes.push_back(QVariantMap{{"key", wikiText(key)},
                                         {"label", wikiText(WikiPresentation::readableKey(key))},
                                         {"value", wikiText(value)}});
    out["attributes"] = attributes;
    QVariantList memories;
    for (const auto& memory : page.memories)
        memories.push_back(QVariantMap{{"id", wikiText(memory.id.rawValue)},
                                       {"glyph", symbolGlyph(WikiPresentation::memorySymbol(memory.kind))},
                                       {"title", wikiText(memory.statement)},
                                       {"detail", wikiText(DisplayText::date(memory.occurredAt.value_or(memory.updatedAt)))}});
    out["memories"] = memories;
    out["nothingRecorded"] = page.memories.empty() && !summarised;
    QVariantList related;
    for (const auto& link : page.related)
        related.push_back(QVariantMap{{"id", wikiText(link.id())},
                                      {"nodeID", wikiText(link.node.id.rawValue)},
                                      {"glyph", symbolGlyph(MainWindowSymbols::nodeKind(link.node.kind))},
                                      {"title", wikiText(link.node.name)},
                                      {"detail", wikiText(link.relation)}});
    out["related"] = related;
    out["footer"] = displayQString("Updated " + DisplayText::relative(node.updatedAt, clock_ ? clock_->now() : Date::systemNow()));
    return out;
}

void WikiSectionAdapter::setQuery(const QString& text) { model_.setQuery(text.toStdString()); }
void WikiSectionAdapter::clearQuery() { model_.setQuery(""); }
void WikiSectionAdapter::pickTab(const QString& tab) {
    if (auto parsed = parseEnum<WikiTab>(tab.toStdString())) model_.setTab(*parsed);
}
void WikiSectionAdapter::openNode(const QString& id) { model_.open(TypedID<Node>(id.toStdString())); }
void WikiSectionAdapter::closePage() { model_.closePage(); }
void WikiSectionAdapter::openInMemory() {
    if (model_.page()->has_value() && navigate_) navigate_(NavigationDestination::entity((*model_.page())->node.id));
}
void WikiSectionAdapter::openMemory(const QString& id) {
    if (navigate_) navigate_(NavigationDestination::memory(TypedID<Memory>(id.toStdString())));
}

}  // namespace daxel::ui
