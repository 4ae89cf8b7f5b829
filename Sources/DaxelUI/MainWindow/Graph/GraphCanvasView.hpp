#pragma once
// The surface the Graph section paints its graph on. On every change of what the model shows it
// plans one frame from the model's render input; that one plan is both painted and exposed to
// screen readers: the canvas is the container "Knowledge graph", valued by the model's summary,
// with one button per drawn node (at most 150: the selected one first, then the best connected)
// whose actions select it, open it, show its connections and centre the graph on it. The canvas
// handles no pointer or key events.
//
// While the pointer layer pans, the canvas draws the graph once into an image reaching a margin
// beyond each side of the view and moves that image with the viewport: the labels are those of
// the frame the pan began on, the nodes and edges of the margin come into view as they are
// reached. It plans and paints anew when the pan ends or leaves the margin, and when anything but
// the viewport's centre changes (layout, selection, hover, focus, zoom, size, appearance).

#include "DaxelCore/GraphLayout/GraphRenderPlan.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/MainWindow/Graph/GraphCanvasDrawing.hpp"

#include <QAccessible>
#include <QImage>
#include <QQuickPaintedItem>

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

namespace daxel::ui {

class GraphExplorerViewModel;

class GraphCanvasView : public QQuickPaintedItem {
    Q_OBJECT

public:
    static constexpr std::size_t accessibleNodeLimit = 150;
    static constexpr double minimumAccessibleSide = 12;
    static inline const QString accessibleName = QStringLiteral("Knowledge graph");
    static inline const QString accessibleHint =
        QStringLiteral("Use the arrow keys to move between connected entities and Return to open one.");
    static inline const QString openAction = QStringLiteral("Open");
    static inline const QString showConnectionsAction = QStringLiteral("Show connections");
    static inline const QString centerAction = QStringLiteral("Center graph here");

    /// One accessible node: its mark in the plan and its summary.
    struct AccessibleNode {
        GraphRenderPlan::NodeMark mark;
        GraphNodeSummary summary;
        /// The square of side max(2 r, 12) around the mark, in canvas coordinates.
        QRectF frame() const;
    };

    GraphCanvasView(GraphExplorerViewModel& model, QQuickItem* parent = nullptr);
    ~GraphCanvasView() override;

    GraphExplorerViewModel& model() const { return model_; }
    /// The system's Increase contrast setting (never on under Linux; tests set it).
    bool increasedContrast() const { return increasedContrast_; }
    void setIncreasedContrast(bool on);
    /// The window background that decides the appearance; none (dark) until set.
    void setWindowBackground(std::optional<QColor> color);
    const GraphCanvasColors& colors() const { return colors_; }

    /// Plans the frame from the model now (changes of the model plan it on the next turn of the
    /// event loop).
    void refresh();
    const GraphRenderPlan& plan() const { return plan_; }

    /// Points of graph drawn beyond each side of the view while panning.
    static constexpr double panMargin = 256;
    /// Set by the pointer layer while a drag pans; ending a pan plans the frame at once.
    void setPanning(bool on);
    bool isPanning() const { return panning_; }
    /// Whether the pan image is drawn (and moved) instead of the plan.
    bool showsPanImage() const { return panning_ && panImage_.has_value(); }
    /// The accessibility children in order.
    const std::vector<AccessibleNode>& accessibleNodes() const { return accessibleNodes_; }
    /// The sorted, capped children of a plan for the model's nodes.
    static std::vector<AccessibleNode> accessibleNodes(const GraphRenderPlan& plan,
                                                       const std::map<TypedID<Node>, GraphNodeSummary>& nodes);

    void paint(QPainter* painter) override;

    // For the accessible interfaces.
    QAccessibleInterface* accessibleChild(int index) const;
    int accessibleChildCount() const { return static_cast<int>(childIDs_.size()); }
    int indexOfAccessibleChild(const QAccessibleInterface* child) const;
    QRect screenRect(const QRectF& local) const;
    void pressNode(const TypedID<Node>& id);
    void performNodeAction(const TypedID<Node>& id, const QString& action);

private:
    void scheduleRefresh();
    /// The current viewport differs from the pan image's only by a move within the margin.
    bool panImageFollows() const;
    /// Where the pan image's top left corner lies in the view now.
    QPointF panImageOrigin() const;
    void drawPanImage(double devicePixelRatio);
    void rebuildAccessibleChildren();
    void dropAccessibleChildren();

    GraphExplorerViewModel& model_;
    bool increasedContrast_ = false;
    GraphCanvasColors colors_ = GraphCanvasColors::forBackground(std::nullopt);
    GraphRenderPlan plan_;
    GraphViewport planViewport_;  ///< the viewport `plan_` was made at
    std::vector<AccessibleNode> accessibleNodes_;
    std::vector<QAccessible::Id> childIDs_;
    std::map<TypedID<Node>, QAccessible::Id> childByNode_;
    bool refreshPending_ = false;
    /// Something other than the viewport changed since the last plan.
    bool contentChanged_ = false;
    bool panning_ = false;
    /// The last plan came of a move alone during a pan: paint draws it into the pan image.
    bool panImageWanted_ = false;
    struct PanImage {
        QImage image;
        GraphViewport viewport;  ///< the viewport the image was drawn at, less the margins
    };
    std::optional<PanImage> panImage_;
    std::vector<Observation> observations_;
};

/// One kind's shape in its colour, centred, 0.85 of the half of the smaller side in radius;
/// hidden from screen readers.
class GraphKindSwatch : public QQuickPaintedItem {
    Q_OBJECT

public:
    GraphKindSwatch(NodeKind kind, double size, QQuickItem* parent = nullptr);
    NodeKind kind() const { return kind_; }
    void setAppearance(GraphPalette::Appearance appearance);
    void paint(QPainter* painter) override;
    /// The swatch's shape for a canvas of that size.
    static QPainterPath shapePath(NodeKind kind, double width, double height);

private:
    NodeKind kind_;
    GraphPalette::Appearance appearance_ = GraphPalette::Appearance::dark;
};

}  // namespace daxel::ui
