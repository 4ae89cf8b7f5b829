#include "DaxelUI/FieldAssist/AppKit/FieldAssistButtonHostView.hpp"

#include <QAccessible>
#include <QAccessibleObject>
#include <QMouseEvent>
#include <QQuickWindow>

namespace daxel::ui {

namespace {

QRectF grown(const QRectF& rect, double by) { return rect.adjusted(-by, -by, by, by); }

const QString pressName = QStringLiteral("Press");
const QString showMenuName = QStringLiteral("ShowMenu");
const QString optionsName = QStringLiteral("Options");

/// The host view as an accessible button: name the title, description the help, value the state.
class ButtonHostAccessible final : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit ButtonHostAccessible(FieldAssistButtonHostView* view) : QAccessibleObject(view) {}

    FieldAssistButtonHostView* view() const { return static_cast<FieldAssistButtonHostView*>(object()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }
    QAccessibleInterface* parent() const override {
        // The window lists the items of its content item as its own children.
        auto* parentItem = view()->parentItem();
        if (parentItem && (!view()->window() || parentItem != view()->window()->contentItem()))
            return QAccessible::queryAccessibleInterface(parentItem);
        return view()->window() ? QAccessible::queryAccessibleInterface(view()->window()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        // A panel ordered out keeps its items visible: the window says whether the button shows.
        const auto* window = view()->window();
        state.invisible = !view()->isVisible() || !window || !window->isVisible();
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name: return view()->accessibilityTitle;
        case QAccessible::Description:
        case QAccessible::Help: return view()->accessibilityHelpText;
        case QAccessible::Value: return view()->accessibilityStateValue;
        default: return {};
        }
    }
    QRect rect() const override {
        const auto* item = view();
        if (!item->window()) return {};
        const auto scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return scene.translated(item->window()->position()).toAlignedRect();
    }

    QStringList actionNames() const override { return view()->accessibilityActionNames(); }
    void doAction(const QString& name) override { view()->performAccessibilityAction(name); }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* hostAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(FieldAssistButtonHostView::staticMetaObject.className()))
        return new ButtonHostAccessible(static_cast<FieldAssistButtonHostView*>(object));
    return nullptr;
}

}  // namespace

FieldAssistButtonHostView::FieldAssistButtonHostView(MainActor& mainActor, Scheduler& scheduler, QQuickItem* parent)
    : QQuickItem(parent), mainActor_(mainActor), scheduler_(scheduler) {
    // Installing is idempotent, and Qt forgets its factories with each application object.
    QAccessible::installFactory(hostAccessibleFactory);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setAcceptHoverEvents(true);
    setActiveFocusOnTab(false);
}

FieldAssistButtonHostView::~FieldAssistButtonHostView() {
    longPress_.cancel();
    self_.reset();
}

QPointF FieldAssistButtonHostView::panelPoint(QPointF itemPoint) const {
    return {itemPoint.x(), height() - itemPoint.y()};
}

bool FieldAssistButtonHostView::contains(const QPointF& point) const {
    const auto p = panelPoint(point);
    return grown(buttonRect, hitMargin).contains(p) || (chipRect && chipRect->contains(p));
}

QStringList FieldAssistButtonHostView::accessibilityActionNames() const {
    QStringList names{pressName, showMenuName};
    if (chipAccessibilityLabel) names << *chipAccessibilityLabel;
    names << optionsName;
    return names;
}

bool FieldAssistButtonHostView::performAccessibilityAction(const QString& name) {
    if (name == pressName) report(Gesture::click);
    else if (name == showMenuName || name == optionsName) report(Gesture::options);
    else if (chipAccessibilityLabel && name == *chipAccessibilityLabel) report(Gesture::chip);
    else return false;
    return true;
}

void FieldAssistButtonHostView::report(Gesture gesture) {
    if (onGesture) onGesture(gesture);
}

void FieldAssistButtonHostView::pressChanged(bool pressed) {
    if (onPressChange) onPressChange(pressed);
}

void FieldAssistButtonHostView::cancelLongPress() {
    longPress_.cancel();
    longPressPending_ = false;
}

void FieldAssistButtonHostView::longPressElapsed(std::uint64_t press) {
    if (press != press_ || !longPressPending_) return;
    longPressPending_ = false;
    longPressFired_ = true;
    pressChanged(false);
    report(Gesture::options);
}

void FieldAssistButtonHostView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::RightButton) {
        report(Gesture::options);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    const auto p = panelPoint(event->position());
    longPressFired_ = false;
    if (chipRect && chipRect->contains(p)) {
        pressStartedOnChip_ = true;
        return;
    }
    pressStartedOnChip_ = false;
    pressChanged(true);
    cancelLongPress();
    const auto press = ++press_;
    longPressPending_ = true;
    longPress_ = scheduler_.scheduleAfter(longPressDelay, [this, self = std::weak_ptr(self_), press] {
        mainActor_.post([self, press] {
            if (const auto owner = self.lock()) (*owner)->longPressElapsed(press);
        });
    });
}

void FieldAssistButtonHostView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (pressStartedOnChip_) return;
    const bool inside = grown(buttonRect, dragMargin).contains(panelPoint(event->position()));
    pressChanged(inside && !longPressFired_);
    if (!inside) cancelLongPress();
}

void FieldAssistButtonHostView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    cancelLongPress();
    pressChanged(false);
    const auto p = panelPoint(event->position());
    if (pressStartedOnChip_) {
        if (chipRect && chipRect->contains(p)) report(Gesture::chip);
        return;
    }
    if (longPressFired_) return;
    if (grown(buttonRect, dragMargin).contains(p))
        report(optionHeld(event->modifiers()) ? Gesture::options : Gesture::click);
}

void FieldAssistButtonHostView::updateHover(QPointF itemPoint) {
    const bool hovering = buttonRect.contains(panelPoint(itemPoint));
    if (hovering == isHovering_) return;
    isHovering_ = hovering;
    if (onHoverChange) onHoverChange(hovering);
}

void FieldAssistButtonHostView::hoverEnterEvent(QHoverEvent* event) { updateHover(event->position()); }
void FieldAssistButtonHostView::hoverMoveEvent(QHoverEvent* event) { updateHover(event->position()); }

void FieldAssistButtonHostView::hoverLeaveEvent(QHoverEvent*) {
    if (!isHovering_) return;
    isHovering_ = false;
    if (onHoverChange) onHoverChange(false);
}

}  // namespace daxel::ui
