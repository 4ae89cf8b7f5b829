#pragma once
// The X11 side of the Linux desktop, through xcb: the active window and the process and identity
// behind it, and one thread watching the root window (active window, current desktop), RandR
// screen changes and XInput 2 raw wheel buttons, and the geometry of every client window the
// window manager lists. Without an X display there is nothing to watch
// and no application is frontmost.

#include "DaxelPlatform/Desktop/Linux/ApplicationIdentity.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace daxel::desktop::linux_desktop {

class X11Session {
public:
    struct Callbacks {
        std::function<void()> activeWindowChanged;
        std::function<void()> currentDesktopChanged;
        std::function<void()> screensChanged;
        std::function<void()> scrolled;  ///< a raw wheel button (4 to 7) was pressed
        /// A raw primary (1) or secondary (3) button was pressed.
        std::function<void(uint32_t button)> buttonPressed;
        /// A raw key was pressed: its X key code. Nothing about it is kept.
        std::function<void(uint32_t keycode)> keyPressed;
        /// A client window of the process moved or changed size.
        std::function<void(int32_t processID, bool moved, bool resized)> windowConfigured;
    };

    /// None when no X display can be opened.
    static std::unique_ptr<X11Session> open(Callbacks callbacks);
    ~X11Session();

    struct ActiveWindow {
        uint32_t window = 0;
        std::optional<int32_t> processID;
        WindowClues clues;
    };
    /// The window _NET_ACTIVE_WINDOW names, with its process (from X-Resource, else
    /// _NET_WM_PID) and identity clues; none when no window is active.
    std::optional<ActiveWindow> activeWindow();

    /// The topmost mapped client window of the process (in the window manager's stacking list,
    /// else among the root's children), or none.
    std::optional<uint32_t> topmostWindow(int32_t processID);
    struct ClientWindow {
        uint32_t window = 0;
        std::optional<int32_t> processID;
        bool isNormal = false;      ///< no _NET_WM_WINDOW_TYPE, or _NET_WM_WINDOW_TYPE_NORMAL first
        bool skipsTaskbar = false;  ///< _NET_WM_STATE holds _NET_WM_STATE_SKIP_TASKBAR
    };
    /// The windows of the window manager's _NET_CLIENT_LIST, in its order; none without one.
    std::vector<ClientWindow> clientWindows();
    /// What a window says about its owner.
    WindowClues clues(uint32_t window, std::optional<int32_t> processID);
    /// Brings the process's topmost window to the front: a _NET_ACTIVE_WINDOW request (source:
    /// a pager) to the window manager, else raising and focusing it directly and naming it
    /// active on the root. False when the process has no window.
    bool activate(int32_t processID);

    /// The process owning the deepest window under the pointer, when known.
    std::optional<int32_t> processUnderPointer();
    /// The process owning the window with the keyboard focus, when known.
    std::optional<int32_t> focusedProcess();

    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
    };
    /// The monitors, primary first, shifted so that the primary's corner is (0, 0).
    std::vector<Rect> monitors();
    /// Where the primary monitor's corner lies in root coordinates.
    std::pair<int, int> primaryOrigin();

    struct Impl;

private:
    explicit X11Session(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace daxel::desktop::linux_desktop
