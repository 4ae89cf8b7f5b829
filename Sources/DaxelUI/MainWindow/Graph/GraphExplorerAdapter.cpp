#include "DaxelUI/MainWindow/Graph/GraphExplorerAdapter.hpp"

#include "DaxelCore/GraphLayout/GraphRenderPlan.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/MainWindow/Graph/GraphCanvasView.hpp"
#include "DaxelUI/MainWindow/Graph/GraphExplorerViewModel.hpp"
#include "DaxelUI/MainWindow/Graph/GraphInteractionView.hpp"
#include "DaxelUI/MainWindow/Graph/GraphPalette.hpp"
#include "DaxelUI/MainWindow/Graph/GraphText.hpp"
#include "DaxelUI/Views/Shared/AccessibleAttached.hpp"
#include <QAccessible>

#include <QPainter>
#include <QVariantMap>
#include <QtQml>

#include <mutex>

namespace daxel::ui {

namespace {

QString graphText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::optional<NodeKind> kindOf(const QString& raw) { return parseEnum<NodeKind>(raw.toStdString()); }

struct ConfidenceChoice {
    double value;
    const char* title;
};
constexpr ConfidenceChoice confidenceChoices[] = {
    {0, "Any confidence"}, {0.5, "50% or more"}, {0.75, "75% or more"}, {0.9, "90% or more"}};

}  // namespace

GraphExplorerAdapter::GraphExplorerAdapter(GraphExplorerViewModel& model, std::shared_ptr<const WallClock> clock,
                                           QObject* parent)
    : QObject(parent), model_(model), clock_(clock ? std::move(clock) : std::make_shared<SystemWallClock>()) {
    const auto search = [this](const auto&) { Q_EMIT searchChanged(); };
    const auto scope = [this](const auto&) { Q_EMIT scopeChanged(); };
    observations_.push_back(model_.searchText.observe(search));
    observations_.push_back(model_.isSearchingMemory().observe(search));
    const auto selection = [this](const auto&) { Q_EMIT selectionChanged(); };
    const auto screen = [this](const auto&) { Q_EMIT screenChanged(); };
    observations_.push_back(model_.snapshot().observe([this](const auto&) {
        Q_EMIT searchChanged();
        Q_EMIT scopeChanged();
        Q_EMIT selectionChanged();
        Q_EMIT screenChanged();
    }));
    observations_.push_back(model_.phase().observe(screen));
    observations_.push_back(model_.isArranging().observe(screen));
    observations_.push_back(model_.focus().observe(screen));
    observations_.push_back(model_.filters().observe(screen));
    observations_.push_back(model_.notice().observe([this](const auto&) { Q_EMIT noticeChanged(); }));
    observations_.push_back(model_.layout().observe([this](const auto&) {
        Q_EMIT searchChanged();
        Q_EMIT selectionChanged();
    }));
    observations_.push_back(model_.selection().observe(selection));
    observations_.push_back(model_.focus().observe(scope));
    observations_.push_back(model_.depth().observe(scope));
    observations_.push_back(model_.filters().observe([this](const auto&) { Q_EMIT filtersChanged(); }));
}

GraphExplorerAdapter::~GraphExplorerAdapter() = default;

void GraphExplorerAdapter::registerTypes() {
    static std::once_flag once;
    std::call_once(once, [] { qmlRegisterType<GraphKindSwatchItem>("Daxel.Graph", 1, 0, "GraphKindSwatch"); });
}

QString GraphExplorerAdapter::kindTitle(const QString& kind) {
    const auto parsed = kindOf(kind);
    return parsed ? graphText(GraphText::kindTitle(*parsed)) : kind;
}

// MARK: - Search

QString GraphExplorerAdapter::searchText() const { return graphText(*model_.searchText); }

void GraphExplorerAdapter::setSearchText(const QString& text) { model_.searchText.set(text.toStdString()); }

QVariantList GraphExplorerAdapter::searchResults() const {
    QVariantList rows;
    for (const auto& node : model_.searchResults())
        rows.push_back(QVariantMap{{"id", graphText(node.id.rawValue)},
                                   {"name", graphText(node.name)},
                                   {"kind", graphText(enumText(node.kind))},
                                   {"kindTitle", graphText(GraphText::kindTitle(node.kind))}});
    return rows;
}

bool GraphExplorerAdapter::canSearchMemory() const { return model_.canSearchMemory(); }
bool GraphExplorerAdapter::isSearchingMemory() const { return *model_.isSearchingMemory(); }

QString GraphExplorerAdapter::memorySearchTitle() const {
    return QStringLiteral("Find \u201C") + searchText() + QStringLiteral("\u201D in memory");
}

bool GraphExplorerAdapter::showsResults(bool searchFocused) const {
    return searchFocused && !Text::trimmingSpacesAndTabs(*model_.searchText).empty();
}

void GraphExplorerAdapter::reveal(const QString& id) { model_.reveal(TypedID<Node>(id.toStdString())); }
void GraphExplorerAdapter::submitSearch() { model_.submitSearch(); }
void GraphExplorerAdapter::clearSearch() { model_.searchText.set(std::string()); }

// MARK: - Scope

bool GraphExplorerAdapter::hasFocusNode() const { return model_.focusNode().has_value(); }

QString GraphExplorerAdapter::focusName() const {
    const auto node = model_.focusNode();
    return node ? graphText(node->name) : QString();
}

QString GraphExplorerAdapter::focusKind() const {
    const auto node = model_.focusNode();
    return node ? graphText(enumText(node->kind)) : QString();
}

int GraphExplorerAdapter::depth() const { return static_cast<int>(*model_.depth()); }

QVariantList GraphExplorerAdapter::depthOptions() const {
    QVariantList options;
    for (int d = 1; d <= GraphExplorerViewModel::maximumDepth; ++d)
        options.push_back(QVariantMap{
            {"depth", d}, {"title", d == 1 ? QStringLiteral("1 hop") : QString::number(d) + QStringLiteral(" hops")}});
    return options;
}

void GraphExplorerAdapter::showOverview() { model_.showOverview(); }
void GraphExplorerAdapter::setDepth(int depth) { model_.setDepth(depth); }

// MARK: - Filters

bool GraphExplorerAdapter::filtersActive() const { return model_.filters()->isActive(); }

QVariantList GraphExplorerAdapter::kindOptions() const {
    QVariantList options;
    for (const NodeKind kind : allCases<NodeKind>())
        options.push_back(QVariantMap{{"kind", graphText(enumText(kind))},
                                      {"title", graphText(GraphText::kindTitle(kind))},
                                      {"on", model_.filters()->kinds.contains(kind)}});
    return options;
}

bool GraphExplorerAdapter::anyKindChosen() const { return !model_.filters()->kinds.empty(); }

QVariantList GraphExplorerAdapter::timeOptions() const {
    QVariantList options;
    for (const GraphTimeWindow window : allCases<GraphTimeWindow>())
        options.push_back(QVariantMap{{"window", graphText(enumText(window))},
                                      {"title", graphText(GraphTimeWindows::title(window))},
                                      {"on", model_.filters()->time == window}});
    return options;
}

QVariantList GraphExplorerAdapter::confidenceOptions() const {
    QVariantList options;
    for (const auto& choice : confidenceChoices)
        options.push_back(QVariantMap{{"value", choice.value},
                                      {"title", QString::fromUtf8(choice.title)},
                                      {"on", model_.filters()->minimumConfidence == choice.value}});
    return options;
}

void GraphExplorerAdapter::toggleKind(const QString& kind) {
    if (const auto parsed = kindOf(kind)) model_.toggleKind(*parsed);
}

void GraphExplorerAdapter::showAllKinds() {
    GraphFilters filters = *model_.filters();
    filters.kinds.clear();
    model_.setFilters(filters);
}

void GraphExplorerAdapter::setTimeWindow(const QString& window) {
    const auto parsed = GraphTimeWindows::fromRawValue(window.toStdString());
    if (!parsed) return;
    GraphFilters filters = *model_.filters();
    filters.time = *parsed;
    model_.setFilters(filters);
}

void GraphExplorerAdapter::setMinimumConfidence(double value) {
    GraphFilters filters = *model_.filters();
    filters.minimumConfidence = value;
    model_.setFilters(filters);
}

void GraphExplorerAdapter::clearFilters() { model_.clearFilters(); }

// MARK: - Detail panel

bool GraphExplorerAdapter::hasSelection() const { return model_.selectedNode().has_value(); }

QVariantMap GraphExplorerAdapter::selected() const {
    const auto node = model_.selectedNode();
    if (!node) return {};
    return QVariantMap{{"id", graphText(node->id.rawValue)},
                       {"name", graphText(node->name)},
                       {"kind", graphText(enumText(node->kind))},
                       {"kindTitle", graphText(GraphText::kindTitle(node->kind))},
                       {"verified", node->isUserVerified}};
}

QVariantList GraphExplorerAdapter::selectedFacts() const {
    const auto node = model_.selectedNode();
    if (!node) return {};
    const auto fact = [](const char* label, const std::string& value) {
        return QVariantMap{{"label", QString::fromUtf8(label)}, {"value", graphText(value)}};
    };
    return QVariantList{fact("Connections", DisplayText::integer(node->degree, locale_)),
                        fact("Memories", DisplayText::integer(node->memoryCount, locale_)),
                        fact("Confidence", GraphText::percent(node->confidence)),
                        fact("Updated", DisplayText::relativeNamed(node->updatedAt, clock_->now(), locale_))};
}

QVariantList GraphExplorerAdapter::selectedConnections() const {
    const auto node = model_.selectedNode();
    if (!node) return {};
    QVariantList rows;
    for (const auto& c : model_.connections(node->id)) {
        if (rows.size() >= connectionRowLimit) break;
        const std::string label =
            (c.edge.from == node->id ? std::string() : std::string("\u2190 ")) + GraphRenderPlanner::edgeKindText(c.edge.kind);
        rows.push_back(QVariantMap{{"edgeId", graphText(c.edge.id.rawValue)},
                                   {"otherId", graphText(c.other.id.rawValue)},
                                   {"otherName", graphText(c.other.name)},
                                   {"otherKind", graphText(enumText(c.other.kind))},
                                   {"label", graphText(label)}});
    }
    return rows;
}

QString GraphExplorerAdapter::moreConnections() const {
    const auto node = model_.selectedNode();
    if (!node) return {};
    const auto count = static_cast<int64_t>(model_.connections(node->id).size());
    if (count <= connectionRowLimit) return {};
    return QStringLiteral("and ") + graphText(DisplayText::integer(count - connectionRowLimit, locale_)) + QStringLiteral(" more");
}

void GraphExplorerAdapter::closeDetails() { model_.select(std::nullopt); }

void GraphExplorerAdapter::openSelected() {
    if (const auto node = model_.selectedNode()) model_.open(node->id);
}

void GraphExplorerAdapter::centerOnSelected() {
    if (const auto node = model_.selectedNode()) model_.focusOn(node->id, std::nullopt);
}

void GraphExplorerAdapter::expandSelected() {
    if (const auto node = model_.selectedNode()) model_.expand(node->id);
}

// MARK: - Screen

QString GraphExplorerAdapter::emptyState() const {
    if (!model_.snapshot()->nodes.empty()) return {};
    using Kind = GraphExplorerViewModel::Phase::Kind;
    switch (model_.phase()->kind) {
        case Kind::idle:
        case Kind::loading: return QStringLiteral("loading");
        case Kind::failed: return QStringLiteral("failed");
        case Kind::loaded: break;
    }
    if (model_.filters()->isActive()) return QStringLiteral("filters");
    if (model_.focus()->has_value()) return QStringLiteral("gone");
    return QStringLiteral("empty");
}

QString GraphExplorerAdapter::failureMessage() const { return graphText(model_.phase()->message); }
bool GraphExplorerAdapter::hasNodes() const { return !model_.snapshot()->nodes.empty(); }

QString GraphExplorerAdapter::statusCounts() const {
    const auto nodes = static_cast<int64_t>(model_.snapshot()->nodes.size());
    const auto edges = static_cast<int64_t>(model_.snapshot()->edges.size());
    return graphText(DisplayText::integer(nodes, locale_) + (nodes == 1 ? " entity" : " entities") + " \u00B7 " +
                     DisplayText::integer(edges, locale_) + (edges == 1 ? " connection" : " connections"));
}

QString GraphExplorerAdapter::truncationNote() const {
    if (!model_.snapshot()->truncated) return {};
    return model_.focus()->has_value() ? QStringLiteral("\u00B7 closest only") : QStringLiteral("\u00B7 most connected only");
}

bool GraphExplorerAdapter::isArranging() const { return *model_.isArranging(); }

QVariantList GraphExplorerAdapter::legendRows() const {
    QVariantList rows;
    for (const auto& [kind, count] : model_.kindCounts())
        rows.push_back(QVariantMap{{"kind", graphText(enumText(kind))},
                                   {"title", graphText(GraphText::kindTitle(kind))},
                                   {"count", graphText(DisplayText::integer(count, locale_))},
                                   {"plainCount", QString::number(count)}});
    return rows;
}

QString GraphExplorerAdapter::notice() const {
    const auto& text = *model_.notice();
    return text ? graphText(*text) : QString();
}

QObject* GraphExplorerAdapter::interaction() const { return interaction_; }

void GraphExplorerAdapter::appeared(bool reduceMotion) {
    model_.reduceMotion.set(reduceMotion);
    if (model_.phase()->kind == GraphExplorerViewModel::Phase::Kind::idle) model_.reload();
}

void GraphExplorerAdapter::setReduceMotion(bool on) { model_.reduceMotion.set(on); }
void GraphExplorerAdapter::reload() { model_.reload(); }
void GraphExplorerAdapter::dismissNotice() { model_.dismissNotice(); }

void GraphExplorerAdapter::attachCanvas(QQuickItem* host) {
    if (!host || (canvas_ && canvas_->parentItem() == host)) return;
    // A new screen over this adapter (the section shown again while the last one is on its way
    // out): the canvas moves to it.
    delete interaction_;
    delete canvas_;
    auto* canvas = new GraphCanvasView(model_, host);
    auto* layer = new GraphInteractionView(host);
    layer->setModel(&model_);
    connect(layer, &GraphInteractionView::panningChanged, canvas, &GraphCanvasView::setPanning);
    canvas_ = canvas;
    interaction_ = layer;
    // The layer takes the graph's keys: on the bus it is the graph, telling the selected entity.
    if (QObject* accessible = accessibleAttached(layer)) {
        accessible->setProperty("role", int(QAccessible::Canvas));
        accessible->setProperty("name", QStringLiteral("Graph"));
        const auto describe = [this, accessible] {
            const QVariantMap node = selected();
            accessible->setProperty("description", node.isEmpty() ? QString()
                                                                   : node["name"].toString() + ", " + node["kindTitle"].toString());
        };
        connect(this, &GraphExplorerAdapter::selectionChanged, accessible, describe);
        describe();
    }
    const auto fit = [this, host, canvas, layer] {
        canvas->setSize(host->size());
        layer->setSize(host->size());
        if (host->width() > 0 && host->height() > 0) model_.setViewSize(host->width(), host->height());
    };
    connect(host, &QQuickItem::widthChanged, canvas, fit);
    connect(host, &QQuickItem::heightChanged, canvas, fit);
    connect(canvas, &QObject::destroyed, this, [this, canvas] {
        if (canvas_ != canvas) return;
        canvas_ = nullptr;
        interaction_ = nullptr;
    });
    fit();
    layer->forceActiveFocus();
    Q_EMIT canvasAttached();
}

void GraphExplorerAdapter::setCanvasBackground(const QColor& color) {
    if (canvas_) static_cast<GraphCanvasView*>(canvas_)->setWindowBackground(color);
}

void GraphExplorerAdapter::setCanvasContrast(bool increased) {
    if (canvas_) static_cast<GraphCanvasView*>(canvas_)->setIncreasedContrast(increased);
}

// MARK: - Camera

void GraphExplorerAdapter::zoomIn() { model_.zoomIn(); }
void GraphExplorerAdapter::zoomOut() { model_.zoomOut(); }
void GraphExplorerAdapter::fitToContent() { model_.fitToContent(); }
void GraphExplorerAdapter::setOverlayRoom(const QVariantList& ways) {
    std::vector<GraphInsets> room;
    for (const auto& way : ways) {
        const QVariantMap m = way.toMap();
        room.push_back({m["top"].toDouble(), m["left"].toDouble(), m["bottom"].toDouble(), m["right"].toDouble()});
    }
    model_.setOverlayRoom(std::move(room));
}

// MARK: - Swatch

GraphKindSwatchItem::GraphKindSwatchItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setOpaquePainting(false);
    setAntialiasing(true);
    setImplicitSize(10, 10);
}

void GraphKindSwatchItem::setKind(const QString& kind) {
    if (kind == kind_) return;
    kind_ = kind;
    update();
    Q_EMIT kindChanged();
}

void GraphKindSwatchItem::setDark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    update();
    Q_EMIT kindChanged();
}

void GraphKindSwatchItem::paint(QPainter* painter) {
    const NodeKind kind = kindOf(kind_).value_or(NodeKind::person);
    painter->setRenderHint(QPainter::Antialiasing, true);
    const auto appearance = dark_ ? GraphPalette::Appearance::dark : GraphPalette::Appearance::light;
    painter->fillPath(GraphKindSwatch::shapePath(kind, width(), height()),
                      GraphPalette::qColor(GraphPalette::color(kind, appearance)));
}

}  // namespace daxel::ui
