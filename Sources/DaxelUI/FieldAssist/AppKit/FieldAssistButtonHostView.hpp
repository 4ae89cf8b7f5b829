#pragma once
// The plain item under Rader Ivadev's button drawing: it does the button's hit testing, hover,
// press, long press, drag and release itself and reports them through optional callbacks; it
// knows nothing of the coordinator. Its accessible is a button with the press, menu, chip and
// "Options" actions.
//
// Rectangles are panel-local with y growing upwards (the host fills its panel); Qt's event
// positions are turned around at this edge.

#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"

#include <QQuickItem>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace daxel::ui {

class FieldAssistButtonHostView : public QQuickItem {
    Q_OBJECT
public:
    enum class Gesture { click, options, chip };

    static constexpr std::chrono::milliseconds longPressDelay{450};
    /// How far outside the button a press may be dragged and still count.
    static constexpr double dragMargin = 10;
    /// How far outside the button a point is still claimed.
    static constexpr double hitMargin = 1;

    FieldAssistButtonHostView(MainActor& mainActor, Scheduler& scheduler, QQuickItem* parent = nullptr);
    ~FieldAssistButtonHostView() override;

    std::function<void(Gesture)> onGesture;
    std::function<void(bool)> onHoverChange;
    std::function<void(bool)> onPressChange;
    QRectF buttonRect;
    std::optional<QRectF> chipRect;
    QString accessibilityTitle = QStringLiteral("Daxel");
    QString accessibilityStateValue;
    QString accessibilityHelpText;
    std::optional<QString> chipAccessibilityLabel;

    bool isHovering() const { return isHovering_; }

    /// True when the point (item coordinates, y down) is the button's: inside the button grown by
    /// `hitMargin`, or inside the chip.
    bool contains(const QPointF& point) const override;

    /// The accessible's action names, in order: "Press", "ShowMenu", the chip's label when there
    /// is a chip, "Options".
    QStringList accessibilityActionNames() const;
    /// Performs an accessible action; false for a name the list lacks.
    bool performAccessibilityAction(const QString& name);

    /// The Option modifier of a click: Alt.
    static bool optionHeld(Qt::KeyboardModifiers modifiers) { return modifiers.testFlag(Qt::AltModifier); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;

private:
    QPointF panelPoint(QPointF itemPoint) const;
    void report(Gesture gesture);
    void pressChanged(bool pressed);
    void updateHover(QPointF itemPoint);
    void cancelLongPress();
    void longPressElapsed(std::uint64_t press);

    MainActor& mainActor_;
    Scheduler& scheduler_;
    TimerHandle longPress_;
    std::uint64_t press_ = 0;  // the press a posted long press belongs to
    bool longPressPending_ = false;
    bool longPressFired_ = false;
    bool pressStartedOnChip_ = false;
    bool isHovering_ = false;
    std::shared_ptr<FieldAssistButtonHostView*> self_ = std::make_shared<FieldAssistButtonHostView*>(this);
};

}  // namespace daxel::ui
