#pragma once
// Drives another program's windows the way a user would, finding its controls through the
// accessibility bus (AT-SPI 2) by role and name, and clicking and typing through XTest at the
// place the control says it is on screen.

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct _AtspiAccessible;
struct xcb_connection_t;

namespace daxel::test {

class AccessibilityDriver {
public:
    /// Drives the program with this process id.
    explicit AccessibilityDriver(int processID);
    ~AccessibilityDriver();
    AccessibilityDriver(const AccessibilityDriver&) = delete;
    AccessibilityDriver& operator=(const AccessibilityDriver&) = delete;

    /// Whether the program is on the bus yet.
    bool connected();
    /// Where the showing control with this name (and AT-SPI role name, when given) is on screen;
    /// the `index`th of several from the top.
    std::optional<QRect> find(const std::string& name, const std::string& role = {}, int index = 0);
    /// The text the showing control with this name and role holds (a field's contents).
    std::optional<std::string> textOf(const std::string& name, const std::string& role);
    /// Whether the showing control with this name and role has the keyboard focus.
    bool hasFocus(const std::string& name, const std::string& role);
    /// Waits a few seconds for the control to take the keyboard focus (a click's focus is on its
    /// way for a while: keys pressed meanwhile land in the control that had it); false when it
    /// never does.
    bool focusArrives(const std::string& name, const std::string& role);
    /// The names of the actions the showing control with this name and role offers.
    std::optional<std::vector<std::string>> actionsOf(const std::string& name, const std::string& role);
    /// Performs the named action of the showing control with this name and role, as a screen
    /// reader does; false when no such control shows or it offers no such action.
    bool act(const std::string& name, const std::string& role, const std::string& action);
    /// The description of the showing element of that name (and role, if given): a menu item's
    /// key, for one.
    std::optional<std::string> descriptionOf(const std::string& name, const std::string& role);
    /// Whether some showing element's name starts with `prefix`; its name.
    std::optional<std::string> nameStartingWith(const std::string& prefix);
    /// Clicks the middle of the control; false when it is not showing, or when no window of the
    /// program stands there on screen within a few seconds: the bus shows a window's controls
    /// from the moment the program shows the window, before the window manager has mapped it,
    /// and a click sent meanwhile reaches whatever lies below.
    bool click(const std::string& name, const std::string& role = {}, int index = 0);
    /// The same once the control stands still: a control that moves as it comes (in a panel
    /// that grows and centres itself again) is read again until two readings a moment apart
    /// agree, for a few seconds at most, so the click lands where the control then is.
    bool clickWhenStill(const std::string& name, const std::string& role = {});
    /// Turns the mouse wheel down over the control, `steps` notches.
    bool scrollDown(const std::string& name, int steps);
    /// Turns the mouse wheel up over the control, `steps` notches.
    bool scrollUp(const std::string& name, int steps);
    /// Turns the mouse wheel at a point of the screen, `notches` down (negative: up).
    void wheel(QPoint at, int notches);
    /// Presses the left button at `from`, moves to `to` in `steps` even motions and releases it.
    void drag(QPoint from, QPoint to, int steps = 8);
    /// Where the program's largest showing window (its frame) is on screen.
    std::optional<QRect> window();
    /// Types plain ASCII text into whatever has the keyboard focus (US layout).
    void type(const std::string& text);
    void pressReturn();
    /// Selects the focused field's line (End, then Shift+Home), so what is typed next replaces it.
    void selectLine();
    /// Clicks the field, selects its line and types `text` over it; true when the field then
    /// holds just that (a key pressed while the click's focus was still on its way lands
    /// elsewhere, so callers try again until it does).
    bool replaceText(const std::string& name, const std::string& role, const std::string& text);
    /// Every showing element as "role: name", one a line, for a failure's message.
    std::string dump();

    struct Found {
        std::string role;
        std::string name;
        QRect place;
        std::optional<std::string> text;  ///< with `withText`, what its text interface holds
        std::vector<std::string> actions;  ///< with `withText`, the names of its actions
        bool focused = false;
    };
    /// Every showing element of the program, with what its text interface holds (not its
    /// actions: each is a further round trip to the program).
    std::vector<Found> everyShowing() { return showing({}, true, {}, false); }
    /// The same, read one call at a time through the accessibility library, as the walks that
    /// visit each element do: what `everyShowing` finds is checked against it.
    std::vector<Found> everyShowingOneByOne() {
        return showing({}, true, [](_AtspiAccessible*, const Found&) {}, false);
    }

private:
    /// Every showing element of the role (any when empty); `visit` is called with each as it is
    /// found, while its accessible object is still held.
    std::vector<Found> showing(const std::string& role, bool withText = false,
                               const std::function<void(_AtspiAccessible*, const Found&)>& visit = {},
                               bool withActions = true);
    /// The same walk with its calls to the program sent many at a time (no `visit`, no actions).
    std::vector<Found> showingAtOnce(const std::string& role, bool withText);
    void key(unsigned evdevCode, bool shifted);
    /// Presses and releases the left button there (XTest) once a window of the program stands
    /// there; false when none does within a few seconds.
    bool clickAt(QPoint at);
    /// Whether the window the X server shows at the point is one of the program's (or holds
    /// one, as a window manager's frame holds its client).
    bool programWindowAt(QPoint at);
    bool scroll(const std::string& name, int steps, bool down);

    int processID_;
    _AtspiAccessible* application_ = nullptr;
    xcb_connection_t* x_ = nullptr;
    unsigned root_ = 0;
    /// The atom of _NET_WM_PID, which names the process of a window (none: the server gave none).
    unsigned pidAtom_ = 0;
};

}  // namespace daxel::test
