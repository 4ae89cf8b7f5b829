#include "DaxelUI/MainWindow/Graph/GraphInteractionView.hpp"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <cmath>

namespace daxel::ui {

namespace {

GraphPoint graphPointOf(QPointF p) { return GraphPoint{p.x(), p.y()}; }

QString qtext(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

GraphInteractionView::GraphInteractionView(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setAcceptHoverEvents(true);
    setActiveFocusOnTab(true);
    setCursor(Qt::OpenHandCursor);
}

void GraphInteractionView::setModel(GraphExplorerViewModel* model) {
    model_ = model ? model->weakHandle() : WeakSelf<GraphExplorerViewModel>::Handle(std::weak_ptr<GraphExplorerViewModel*>());
}

std::optional<TypedID<Node>> GraphInteractionView::nodeAt(QPointF at) const {
    auto* m = model_.get();
    return m ? m->node(graphPointOf(at)) : std::nullopt;
}

// MARK: - Pointer

void GraphInteractionView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) return rightPress(event);
    press(event, 1);
}

void GraphInteractionView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) return rightPress(event);
    press(event, 2);
}

void GraphInteractionView::press(QMouseEvent* event, int clickCount) {
    forceActiveFocus(Qt::MouseFocusReason);
    // The pointer is in use: the keyboard's ring goes until the keyboard is used again.
    setShowsFocusRing(false);
    endDrag();
    dragOrigin_ = event->position();
    lastDragPoint_ = event->position();
    clickCount_ = clickCount;
    event->accept();
}

void GraphInteractionView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!dragOrigin_ || !lastDragPoint_) return;
    const QPointF at = event->position();
    if (!isPanning_) {
        const QPointF travel = at - *dragOrigin_;
        if (std::hypot(travel.x(), travel.y()) < panThreshold) return;
        isPanning_ = true;
        setCursor(Qt::ClosedHandCursor);
        Q_EMIT panningChanged(true);
    }
    if (auto* m = model_.get()) m->pan(at.x() - lastDragPoint_->x(), at.y() - lastDragPoint_->y());
    lastDragPoint_ = at;
}

void GraphInteractionView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    const QPointF at = event->position();
    const bool panned = isPanning_;
    if (!panned) {
        if (auto* m = model_.get()) {
            const auto hit = m->node(graphPointOf(at));
            if (clickCount_ >= 2 && hit) m->expand(*hit);
            else m->select(hit);
        }
    }
    endDrag();
    if (panned) refreshCursor(at);
}

void GraphInteractionView::mouseUngrabEvent() {
    // A drag taken away (a popup, the window losing the pointer) ends without a click.
    if (isPanning_) setCursor(Qt::OpenHandCursor);
    endDrag();
}

void GraphInteractionView::endDrag() {
    const bool panned = isPanning_;
    dragOrigin_.reset();
    lastDragPoint_.reset();
    isPanning_ = false;
    clickCount_ = 1;
    if (panned) Q_EMIT panningChanged(false);
}

void GraphInteractionView::rightPress(QMouseEvent* event) {
    auto* m = model_.get();
    if (!m) return event->ignore();
    event->accept();
    const QPointF at = event->position();
    if (const auto hit = m->node(graphPointOf(at))) m->select(hit);
    auto menu = contextMenu(at);
    if (!menu) return;
    offeredMenu_ = menu->items;
    QStringList titles;
    for (const auto& item : menu->items) titles.push_back(item.title);
    Q_EMIT contextMenuRequested(menu->title, titles, at);
}

std::optional<GraphInteractionView::ContextMenu> GraphInteractionView::contextMenu(QPointF at) const {
    auto* m = model_.get();
    if (!m) return std::nullopt;
    const auto hit = m->node(graphPointOf(at));
    if (!hit) return std::nullopt;
    const auto summary = m->node(*hit);
    if (!summary) return std::nullopt;
    const TypedID<Node> id = *hit;
    auto handle = model_;
    ContextMenu menu;
    menu.title = qtext(summary->name);
    menu.items.push_back({QStringLiteral("Open ") + qtext(summary->name), [handle, id] {
                              auto* model = handle.get();
                              if (model && model->onOpenEntity) model->onOpenEntity(id);
                          }});
    menu.items.push_back({QStringLiteral("Center Graph Here"), [handle, id] {
                              if (auto* model = handle.get()) model->focusOn(id, std::nullopt);
                          }});
    menu.items.push_back({QStringLiteral("Show Connections"), [handle, id] {
                              if (auto* model = handle.get()) model->expand(id);
                          }});
    return menu;
}

void GraphInteractionView::runMenuItem(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= offeredMenu_.size()) return;
    const auto action = offeredMenu_[static_cast<std::size_t>(index)].action;
    if (action) action();
}

void GraphInteractionView::hoverEnterEvent(QHoverEvent* event) { refreshCursor(event->position()); }

void GraphInteractionView::hoverMoveEvent(QHoverEvent* event) {
    if (!isPanning_) refreshCursor(event->position());
}

void GraphInteractionView::hoverLeaveEvent(QHoverEvent*) {
    auto* m = model_.get();
    if (m && m->hovered()->has_value()) m->hover(std::nullopt);
}

void GraphInteractionView::refreshCursor(QPointF at) {
    auto* m = model_.get();
    const auto hit = m ? m->node(graphPointOf(at)) : std::nullopt;
    if (m && hit && *m->hovered() == hit) return setCursor(Qt::PointingHandCursor);
    if (m) m->hover(hit);
    setCursor(hit ? Qt::PointingHandCursor : Qt::OpenHandCursor);
}

// MARK: - Wheel and gestures

void GraphInteractionView::wheelEvent(QWheelEvent* event) {
    auto* m = model_.get();
    if (!m) return event->ignore();
    event->accept();
    const bool zoomKey = event->modifiers().testFlag(Qt::ControlModifier);
    const QPoint pixels = event->pixelDelta();
    if (!pixels.isNull()) {
        if (!zoomKey) return m->pan(pixels.x(), pixels.y());
        return m->zoom(std::exp(pixels.y() * preciseZoomRate), graphPointOf(event->position()));
    }
    const double lines = event->angleDelta().y() / 120.0;
    if (lines == 0) return;
    m->zoom(std::exp(lines * lineZoomRate), graphPointOf(event->position()));
}

bool GraphInteractionView::event(QEvent* event) {
    if (event->type() != QEvent::NativeGesture) return QQuickItem::event(event);
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    auto* m = model_.get();
    if (!m) return false;
    const QPointF at = mapFromScene(gesture->scenePosition());
    switch (gesture->gestureType()) {
        case Qt::ZoomNativeGesture: m->zoom(1 + gesture->value(), graphPointOf(at)); break;
        case Qt::SmartZoomNativeGesture: m->toggleSmartZoom(graphPointOf(at)); break;
        default: return QQuickItem::event(event);
    }
    event->accept();
    return true;
}

// MARK: - Keys

void GraphInteractionView::keyPressEvent(QKeyEvent* event) {
    auto* m = model_.get();
    const auto held = event->modifiers();
    if (!m || held.testAnyFlags(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return event->ignore();
    // A key the graph takes shows where the keyboard is (before it acts: opening an entity leaves).
    static const QString graphCharacters = QStringLiteral("+=-_0ec");
    const int key = event->key();
    if ((key >= Qt::Key_Left && key <= Qt::Key_Down) || key == Qt::Key_Return || key == Qt::Key_Enter ||
        key == Qt::Key_Escape || (event->text().size() == 1 && graphCharacters.contains(event->text())))
        setShowsFocusRing(true);
    switch (event->key()) {
        case Qt::Key_Left: m->moveSelection(GraphDirection::left); return event->accept();
        case Qt::Key_Right: m->moveSelection(GraphDirection::right); return event->accept();
        case Qt::Key_Up: m->moveSelection(GraphDirection::up); return event->accept();
        case Qt::Key_Down: m->moveSelection(GraphDirection::down); return event->accept();
        case Qt::Key_Return:
        case Qt::Key_Enter: m->openSelection(); return event->accept();
        case Qt::Key_Escape:
            if (m->selection()->has_value()) m->select(std::nullopt);
            return event->accept();
        default: break;
    }
    const QString text = event->text();
    if (text == "+" || text == "=") m->zoomIn();
    else if (text == "-" || text == "_") m->zoomOut();
    else if (text == "0") m->fitToContent();
    else if (text == "e") {
        if (const auto selected = *m->selection()) m->expand(*selected);
    } else if (text == "c") {
        if (const auto selected = *m->selection()) m->focusOn(*selected, std::nullopt);
    } else return event->ignore();
    event->accept();
}

void GraphInteractionView::focusInEvent(QFocusEvent* event) {
    QQuickItem::focusInEvent(event);
    const bool byKeyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (byKeyboard) setShowsFocusRing(true);
}

void GraphInteractionView::setShowsFocusRing(bool shows) {
    if (shows == showsFocusRing_) return;
    showsFocusRing_ = shows;
    Q_EMIT showsFocusRingChanged();
}

void GraphInteractionView::focusOutEvent(QFocusEvent* event) {
    QQuickItem::focusOutEvent(event);
    setShowsFocusRing(false);
}

}  // namespace daxel::ui
