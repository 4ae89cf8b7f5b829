#include "DaxelUI/MainWindow/Graph/GraphCanvasView.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelUI/MainWindow/Graph/GraphExplorerViewModel.hpp"
#include "DaxelUI/MainWindow/Graph/GraphText.hpp"
#include "DaxelUI/Views/Shared/AccessibleActionsItem.hpp"

#include <QAccessibleObject>
#include <QMetaType>
#include <QPainter>
#include <QPointer>
#include <QtQml/qqml.h>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace daxel::ui {

namespace {

/// The canvas as the accessible container of its nodes.
class GraphCanvasAccessible final : public QAccessibleObject {
public:
    explicit GraphCanvasAccessible(GraphCanvasView* canvas) : QAccessibleObject(canvas) {}
    GraphCanvasView* canvas() const { return static_cast<GraphCanvasView*>(object()); }

    QAccessibleInterface* parent() const override {
        if (auto* parentItem = canvas()->parentItem()) return QAccessible::queryAccessibleInterface(parentItem);
        return canvas()->window() ? QAccessible::queryAccessibleInterface(canvas()->window()) : nullptr;
    }
    QWindow* window() const override { return canvas()->window(); }
    QAccessibleInterface* child(int index) const override { return canvas()->accessibleChild(index); }
    int childCount() const override { return canvas()->accessibleChildCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override { return canvas()->indexOfAccessibleChild(child); }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i)
            if (auto* c = child(i); c && c->rect().contains(x, y)) return c;
        return nullptr;
    }
    QAccessible::Role role() const override { return QAccessible::Grouping; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !canvas()->isVisible();
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        switch (kind) {
            case QAccessible::Name: return GraphCanvasView::accessibleName;
            case QAccessible::Value: return QString::fromStdString(canvas()->model().summary());
            case QAccessible::Description:
            case QAccessible::Help: return GraphCanvasView::accessibleHint;
            default: return {};
        }
    }
    QRect rect() const override { return canvas()->screenRect(QRectF(0, 0, canvas()->width(), canvas()->height())); }
};

/// One drawn node as a button with its three named actions.
class GraphNodeAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    GraphNodeAccessible(GraphCanvasView* canvas, GraphCanvasView::AccessibleNode node)
        : canvas_(canvas), node_(std::move(node)) {}
    void update(GraphCanvasView::AccessibleNode node) { node_ = std::move(node); }
    const TypedID<Node>& id() const { return node_.mark.id; }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    bool isValid() const override { return !canvas_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return canvas_ ? canvas_->window() : nullptr; }
    QAccessibleInterface* parent() const override {
        return canvas_ ? QAccessible::queryAccessibleInterface(canvas_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        switch (kind) {
            case QAccessible::Name: return QString::fromStdString(node_.summary.name);
            case QAccessible::Value: return QString::fromStdString(GraphText::accessibilityValue(node_.summary));
            default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return canvas_ ? canvas_->screenRect(node_.frame()) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        state.selected = node_.mark.isSelected;
        return state;
    }

    QStringList actionNames() const override {
        return {pressAction(), GraphCanvasView::openAction, GraphCanvasView::showConnectionsAction,
                GraphCanvasView::centerAction};
    }
    void doAction(const QString& name) override {
        if (!canvas_) return;
        if (name == pressAction()) canvas_->pressNode(node_.mark.id);
        else canvas_->performNodeAction(node_.mark.id, name);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<GraphCanvasView> canvas_;
    GraphCanvasView::AccessibleNode node_;
};

QAccessibleInterface* graphCanvasAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(GraphCanvasView::staticMetaObject.className()))
        return new GraphCanvasAccessible(static_cast<GraphCanvasView*>(object));
    return nullptr;
}

}  // namespace

QRectF GraphCanvasView::AccessibleNode::frame() const {
    const double side = std::max(2 * mark.radius, minimumAccessibleSide);
    return QRectF(mark.center.x - side / 2, mark.center.y - side / 2, side, side);
}

GraphCanvasView::GraphCanvasView(GraphExplorerViewModel& model, QQuickItem* parent)
    : QQuickPaintedItem(parent), model_(model) {
    setOpaquePainting(false);
    setAntialiasing(true);
    // Installing is idempotent, and Qt forgets its factories with each application object. The
    // canvas's interface is made now, before Qt Quick would offer one of its own.
    QAccessible::installFactory(graphCanvasAccessibleFactory);
    QAccessible::queryAccessibleInterface(this);
    listAmongAccessibleItems(this);
    const auto changed = [this](const auto&) {
        contentChanged_ = true;
        scheduleRefresh();
    };
    observations_.push_back(model_.snapshot().observe(changed));
    observations_.push_back(model_.layout().observe(changed));
    observations_.push_back(model_.viewport().observe([this](const auto&) { scheduleRefresh(); }));
    observations_.push_back(model_.selection().observe(changed));
    observations_.push_back(model_.hovered().observe(changed));
    observations_.push_back(model_.focus().observe(changed));
    connect(this, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
        if (window) listAmongAccessibleItems(this);
    });
    refresh();
}

GraphCanvasView::~GraphCanvasView() {
    observations_.clear();
    dropAccessibleChildren();
}

void GraphCanvasView::setIncreasedContrast(bool on) {
    if (on == increasedContrast_) return;
    increasedContrast_ = on;
    panImage_.reset();
    refresh();
}

void GraphCanvasView::setWindowBackground(std::optional<QColor> color) {
    colors_ = GraphCanvasColors::forBackground(color);
    panImage_.reset();
    update();
}

void GraphCanvasView::setPanning(bool on) {
    if (on == panning_) return;
    panning_ = on;
    panImage_.reset();
    panImageWanted_ = false;
    // The plan stood still while the image moved: the frame and the screen-reader children
    // catch up with the viewport now.
    if (!on) refresh();
}

bool GraphCanvasView::panImageFollows() const {
    if (!panImage_) return false;
    const GraphViewport& now = *model_.viewport();
    const GraphViewport& then = panImage_->viewport;
    if (now.scale != then.scale || now.viewWidth != then.viewWidth || now.viewHeight != then.viewHeight) return false;
    const QPointF origin = panImageOrigin();
    return std::abs(origin.x() + panMargin) <= panMargin && std::abs(origin.y() + panMargin) <= panMargin;
}

QPointF GraphCanvasView::panImageOrigin() const {
    const GraphViewport& then = panImage_->viewport;
    const GraphPoint moved = model_.viewport()->toView(then.center);
    return QPointF(moved.x - then.viewWidth * 0.5 - panMargin, moved.y - then.viewHeight * 0.5 - panMargin);
}

void GraphCanvasView::drawPanImage(double devicePixelRatio) {
    // The graph over the view grown by the margin on each side, with the labels of the view's
    // own plan: the budgeted labels stay those the pan began with.
    GraphRenderSource input = model_.renderSource();
    input.viewport = planViewport_;
    input.viewport.viewWidth += 2 * panMargin;
    input.viewport.viewHeight += 2 * panMargin;
    GraphRenderPlan grown = GraphRenderPlanner::plan(input);
    grown.labels = plan_.labels;
    for (auto& label : grown.labels) {
        label.frame.x += panMargin;
        label.frame.y += panMargin;
    }
    grown.edgeLabels = plan_.edgeLabels;
    for (auto& label : grown.edgeLabels) {
        label.position.x += panMargin;
        label.position.y += panMargin;
    }
    const QSize size(static_cast<int>(std::ceil(input.viewport.viewWidth * devicePixelRatio)),
                     static_cast<int>(std::ceil(input.viewport.viewHeight * devicePixelRatio)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        GraphCanvasDrawing::draw(grown, painter, increasedContrast_, colors_);
    }
    panImage_ = PanImage{std::move(image), planViewport_};
}

void GraphCanvasView::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (refreshPending_) refresh();
        },
        Qt::QueuedConnection);
}

void GraphCanvasView::refresh() {
    refreshPending_ = false;
    // Only the centre moved during a pan: the image moves, or is drawn anew from this plan. Other
    // changes during a pan are painted straight from their plan, as outside one.
    const bool onlyMoved = panning_ && !contentChanged_;
    if (onlyMoved && panImageFollows()) {
        update();
        return;
    }
    contentChanged_ = false;
    panImage_.reset();
    panImageWanted_ = onlyMoved;
    const GraphRenderSource input = model_.renderSource();
    planViewport_ = input.viewport;
    plan_ = GraphRenderPlanner::plan(input);
    rebuildAccessibleChildren();
    update();
}

std::vector<GraphCanvasView::AccessibleNode> GraphCanvasView::accessibleNodes(
    const GraphRenderPlan& plan, const std::map<TypedID<Node>, GraphNodeSummary>& nodes) {
    // Sorted by reference; only the kept ones are copied.
    struct Pair {
        const GraphRenderPlan::NodeMark* mark;
        const GraphNodeSummary* summary;
    };
    std::vector<Pair> pairs;
    pairs.reserve(plan.nodes.size());
    for (const auto& mark : plan.nodes)
        if (auto it = nodes.find(mark.id); it != nodes.end()) pairs.push_back(Pair{&mark, &it->second});
    // The selected mark first, then the higher degree, then the name, ties in plan order. The
    // cheap part of that order is applied to all pairs; names are compared only within the runs
    // of equal selection and degree that reach into the kept ones.
    const auto ranksBefore = [](const Pair& a, const Pair& b) {
        if (a.mark->isSelected != b.mark->isSelected) return a.mark->isSelected;
        return a.summary->degree > b.summary->degree;
    };
    std::stable_sort(pairs.begin(), pairs.end(), ranksBefore);
    const std::size_t kept = std::min(pairs.size(), accessibleNodeLimit);
    for (std::size_t start = 0; start < kept;) {
        std::size_t end = start + 1;
        while (end < pairs.size() && !ranksBefore(pairs[start], pairs[end])) ++end;
        std::stable_sort(pairs.begin() + static_cast<std::ptrdiff_t>(start), pairs.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const Pair& a, const Pair& b) {
                             return Text::localizedStandardCompare(a.summary->name, b.summary->name) < 0;
                         });
        start = end;
    }
    std::vector<AccessibleNode> out;
    out.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) out.push_back(AccessibleNode{*pairs[i].mark, *pairs[i].summary});
    return out;
}

void GraphCanvasView::rebuildAccessibleChildren() {
    accessibleNodes_ = accessibleNodes(plan_, model_.nodesByID());
    std::map<TypedID<Node>, QAccessible::Id> kept;
    std::vector<QAccessible::Id> ids;
    for (const auto& node : accessibleNodes_) {
        QAccessible::Id id = 0;
        if (auto it = childByNode_.find(node.mark.id); it != childByNode_.end()) {
            id = it->second;
            childByNode_.erase(it);
            static_cast<GraphNodeAccessible*>(QAccessible::accessibleInterface(id))->update(node);
        } else {
            id = QAccessible::registerAccessibleInterface(new GraphNodeAccessible(this, node));
        }
        kept.emplace(node.mark.id, id);
        ids.push_back(id);
    }
    dropAccessibleChildren();
    childByNode_ = std::move(kept);
    childIDs_ = std::move(ids);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void GraphCanvasView::dropAccessibleChildren() {
    for (const auto& [node, id] : childByNode_) QAccessible::deleteAccessibleInterface(id);
    childByNode_.clear();
    childIDs_.clear();
}

QAccessibleInterface* GraphCanvasView::accessibleChild(int index) const {
    if (index < 0 || index >= accessibleChildCount()) return nullptr;
    return QAccessible::accessibleInterface(childIDs_[static_cast<std::size_t>(index)]);
}

int GraphCanvasView::indexOfAccessibleChild(const QAccessibleInterface* child) const {
    for (std::size_t i = 0; i < childIDs_.size(); ++i)
        if (QAccessible::accessibleInterface(childIDs_[i]) == child) return static_cast<int>(i);
    return -1;
}

QRect GraphCanvasView::screenRect(const QRectF& local) const {
    if (!window()) return {};
    return mapRectToScene(local).translated(window()->position()).toAlignedRect();
}

void GraphCanvasView::pressNode(const TypedID<Node>& id) {
    if (*model_.selection() == id) return;
    model_.select(id);
}

void GraphCanvasView::performNodeAction(const TypedID<Node>& id, const QString& action) {
    if (action == openAction) {
        if (model_.onOpenEntity) model_.onOpenEntity(id);
    } else if (action == showConnectionsAction) {
        model_.expand(id);
    } else if (action == centerAction) {
        model_.focusOn(id);
    }
}

void GraphCanvasView::paint(QPainter* painter) {
    if (!panning_ || (!panImage_ && !panImageWanted_))
        return GraphCanvasDrawing::draw(plan_, *painter, increasedContrast_, colors_);
    const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    if (!panImage_ || panImage_->image.devicePixelRatio() != ratio) drawPanImage(ratio);
    painter->drawImage(panImageOrigin(), panImage_->image);
}

// MARK: - Swatch

GraphKindSwatch::GraphKindSwatch(NodeKind kind, double size, QQuickItem* parent)
    : QQuickPaintedItem(parent), kind_(kind) {
    setOpaquePainting(false);
    setAntialiasing(true);
    setSize(QSizeF(size, size));
}

void GraphKindSwatch::setAppearance(GraphPalette::Appearance appearance) {
    appearance_ = appearance;
    update();
}

QPainterPath GraphKindSwatch::shapePath(NodeKind kind, double width, double height) {
    QPainterPath path =
        GraphPalette::path(GraphPalette::shape(kind), QPointF(width / 2, height / 2), 0.85 * std::min(width, height) / 2);
    path.setFillRule(Qt::WindingFill);
    return path;
}

void GraphKindSwatch::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillPath(shapePath(kind_, width(), height()), GraphPalette::qColor(GraphPalette::color(kind_, appearance_)));
}

}  // namespace daxel::ui
