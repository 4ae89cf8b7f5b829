#pragma once
// What the panel's window controller asks of the window that carries the panel: its frame, its
// ordering and key status, the part of it that counts as the pill, the pointer, the screens and
// whether any window of the application holds the keyboard. The window reports hover, key
// presses, its giving up of the keyboard and screen changes through the callbacks the controller
// installs. QtPanelWindow is the real one; tests script one. Main actor only.

#include "DaxelUI/AppKit/QtKeyEvents.hpp"
#include "DaxelUI/Geometry/DaxelGeometry.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace daxel::ui {

/// One key event as the application sees it, before any window handles it.
struct PanelKeyEvent {
    uint16_t keyCode = 0;
    bool isUp = false;
    bool isRepeat = false;
    /// The event is meant for the panel's own window.
    bool inPanel = false;
};

class PanelWindow {
public:
    virtual ~PanelWindow() = default;

    /// Moves and sizes the window at once (y-up global points) and redraws it.
    virtual void setFrame(const ScreenRect& frame) = 0;
    /// Shows the window above others without taking the keyboard.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    /// Whether the window may take the keyboard at all.
    virtual void setAllowsKey(bool allows) = 0;
    virtual bool isKey() const = 0;
    /// Takes the keyboard and comes to the front.
    virtual void makeKeyAndOrderFront() = 0;
    /// Gives up the keyboard while staying visible.
    virtual void resignKey() = 0;
    /// The pill's rectangle in window coordinates (origin top left, y down).
    virtual void setHoverRect(const ScreenRect& rect) = 0;
    /// The pointer in y-up global points; none when it cannot be read.
    virtual std::optional<PanelPoint> pointer() const = 0;
    virtual std::vector<ScreenDescriptor> screens() const = 0;
    virtual std::optional<ScreenDescriptor> mainScreen() const = 0;
    /// Whether some window of this application holds the keyboard.
    virtual bool applicationHasKeyWindow() const = 0;
    /// The model's presentation may have changed: the content is drawn from it again.
    virtual void presentationChanged() {}

    /// The pointer entered (true) or left (false) the hover rectangle.
    std::function<void(bool hovering)> onHoverChange;
    /// A key press in the panel, with whether a multi-line text view has focus and whether an
    /// input method is composing; true swallows it.
    std::function<bool(const KeyPress& press, bool multiline, bool composing)> keyInterceptor;
    /// Every key-down and key-up the application receives; the event itself always passes on.
    std::function<void(const PanelKeyEvent& event)> keyMonitor;
    /// The window gave up the keyboard.
    std::function<void()> onResignKey;
    /// Screens were added, removed or changed.
    std::function<void()> onScreensChanged;
};

/// The hover state of the pill: inside the hover rectangle or not, told only on a change.
class PanelHover {
public:
    explicit PanelHover(std::function<void(bool)> changed) : changed_(std::move(changed)) {}

    bool isHovering() const { return hovering_; }
    const ScreenRect& rect() const { return rect_; }
    /// A pointer enter or move at a point in window coordinates.
    void pointerAt(double x, double y) { set(contains(x, y)); }
    void pointerLeft() { set(false); }
    /// A new rectangle re-reads the pointer (when known) so that a still pointer follows the
    /// window's growing and shrinking.
    void setRect(const ScreenRect& rect, std::optional<PanelPoint> pointerInWindow) {
        if (rect == rect_) return;
        rect_ = rect;
        if (pointerInWindow) pointerAt(pointerInWindow->x, pointerInWindow->y);
    }

private:
    bool contains(double x, double y) const {
        return x >= rect_.x && x < rect_.maxX() && y >= rect_.y && y < rect_.maxY();
    }
    void set(bool hovering) {
        if (hovering == hovering_) return;
        hovering_ = hovering;
        if (changed_) changed_(hovering);
    }

    std::function<void(bool)> changed_;
    ScreenRect rect_;
    bool hovering_ = false;
};

}  // namespace daxel::ui
