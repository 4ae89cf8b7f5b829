#pragma once
// The transparent item laid over the graph canvas that takes every pointer, wheel, gesture and
// key event of the graph and turns it into calls on the Graph section's model: hit tests,
// selection, hover, panning, zooming, expanding, centring and opening an entity, and a context
// menu per entity. It keeps only the state of one drag; everything else is the model's. The
// model is held weakly: once it is gone, events change nothing and keys pass on to the window.
//
// Coordinates are the item's own, which are the canvas's view points (the item covers the
// canvas exactly). The context menu itself is a Controls Menu in QML: the item offers its title
// and item titles through `contextMenuRequested` and runs the chosen one through `runMenuItem`.

#include "DaxelUI/MainWindow/Graph/GraphExplorerViewModel.hpp"

#include <QPointF>
#include <QQuickItem>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace daxel::ui {

class GraphInteractionView : public QQuickItem {
    Q_OBJECT
    /// Holding the keyboard's focus brought by Tab or Shift+Tab, or taking the graph's keys, with
    /// no click since: the view draws a ring around it.
    Q_PROPERTY(bool showsFocusRing READ showsFocusRing NOTIFY showsFocusRingChanged)

public:
    /// Travel from the press, in points, from which a drag pans.
    static constexpr double panThreshold = 3;
    /// Zoom per unit of vertical delta: points of a precise (trackpad) scroll, lines of a wheel.
    static constexpr double preciseZoomRate = 0.01;
    static constexpr double lineZoomRate = 0.1;

    struct MenuItem {
        QString title;
        std::function<void()> action;
    };
    struct ContextMenu {
        QString title;
        std::vector<MenuItem> items;
    };

    explicit GraphInteractionView(QQuickItem* parent = nullptr);

    /// Held weakly; null detaches the item.
    void setModel(GraphExplorerViewModel* model);
    GraphExplorerViewModel* model() const { return model_.get(); }

    bool isPanning() const { return isPanning_; }
    bool showsFocusRing() const { return showsFocusRing_; }
    bool isDragging() const { return dragOrigin_.has_value(); }

    /// The menu for a view point: none over empty space or without a model.
    std::optional<ContextMenu> contextMenu(QPointF at) const;
    /// Runs an item of the menu last offered; out of range does nothing.
    Q_INVOKABLE void runMenuItem(int index);

Q_SIGNALS:
    /// A right click over an entity: show a menu of these items at `at` (item coordinates).
    void contextMenuRequested(const QString& title, const QStringList& items, QPointF at);
    /// A drag began to pan (past the threshold) or its pan ended.
    void panningChanged(bool panning);
    void showsFocusRingChanged();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void press(QMouseEvent* event, int clickCount);
    void rightPress(QMouseEvent* event);
    void refreshCursor(QPointF at);
    std::optional<TypedID<Node>> nodeAt(QPointF at) const;
    void endDrag();
    void setShowsFocusRing(bool shows);

    WeakSelf<GraphExplorerViewModel>::Handle model_{std::weak_ptr<GraphExplorerViewModel*>()};
    std::optional<QPointF> dragOrigin_;
    std::optional<QPointF> lastDragPoint_;
    bool isPanning_ = false;
    bool showsFocusRing_ = false;
    int clickCount_ = 1;
    std::vector<MenuItem> offeredMenu_;
};

}  // namespace daxel::ui
