#pragma once
// The windows Rader Ivadev draws in beside other applications' fields: frameless, transparent,
// above other windows, without a taskbar or pager entry, and never focused, so the application
// typed in keeps its focused field. The button and pencil panels are override-redirect, so the
// window manager's Alt+drag binding cannot swallow an Option-click (Alt+click) on them.

#include <QAbstractNativeEventFilter>
#include <QQuickWindow>
#include <QRectF>
#include <QRegion>

#include <optional>

namespace daxel::ui {

class FieldAssistPanel : public QQuickWindow, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    static constexpr int initialSize = 28;
    /// While shown, the panel raises itself again whenever the window manager restacks its
    /// windows (the root's _NET_CLIENT_LIST_STACKING changes, or a frame is mapped or restacked
    /// on the root), since it is not managed.
    FieldAssistPanel();
    ~FieldAssistPanel() override;
    /// Panels are ordered in and out; the key window never becomes one of them.
    bool canBecomeKey() const { return false; }

    /// Takes clicks only inside the button grown by 1 point and the chip (panel-local
    /// rectangles, y up); clicks elsewhere reach the window below. Applied as the X window's
    /// input shape whenever the window exists; without a compositor the window is cut to the
    /// round button (with the same margin) and the chip's capsule.
    void setHitArea(const QRectF& button, const std::optional<QRectF>& chip);
    /// The input region in window points (y down); empty until a hit area is set.
    QRegion inputRegion() const { return inputRegion_; }
    QRegion outline() const { return outline_; }

protected:
    bool event(QEvent* event) override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void applyInputShape();
    unsigned stackingAtom_ = 0;
    QRegion inputRegion_;
    QRegion outline_;
    bool hasHitArea_ = false;
};

class FieldAssistPopoverPanel : public QQuickWindow {
    Q_OBJECT
public:
    static constexpr int initialWidth = 288;
    static constexpr int initialHeight = 200;
    FieldAssistPopoverPanel();

    bool allowsKey() const { return allowsKey_; }
    /// While true the popover may take keyboard focus (the instruction editor); otherwise it
    /// never does.
    void setAllowsKey(bool allows);
    bool canBecomeKey() const { return allowsKey_; }

private:
    bool allowsKey_ = false;
};

}  // namespace daxel::ui
