#include "DaxelUIDesktopTests/AccessibilityDriver.hpp"

#include <atspi/atspi.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>

namespace daxel::test {

namespace {

std::string ownedText(gchar* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

void pumpAccessibility() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

}  // namespace

AccessibilityDriver::AccessibilityDriver(int processID) : processID_(processID) {
    atspi_init();
    x_ = xcb_connect(nullptr, nullptr);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
}

AccessibilityDriver::~AccessibilityDriver() {
    if (application_) g_object_unref(application_);
    xcb_disconnect(x_);
}

bool AccessibilityDriver::connected() {
    if (application_) return true;
    pumpAccessibility();
    AtspiAccessible* desktop = atspi_get_desktop(0);
    const gint count = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < count && !application_; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app) continue;
        if (static_cast<int>(atspi_accessible_get_process_id(app, nullptr)) == processID_)
            application_ = app;
        else
            g_object_unref(app);
    }
    g_object_unref(desktop);
    return application_ != nullptr;
}

std::vector<AccessibilityDriver::Found> AccessibilityDriver::showing(
    const std::string& role, bool withText, const std::function<void(AtspiAccessible*, const Found&)>& visit) {
    std::vector<Found> out;
    if (!connected()) return out;
    pumpAccessibility();
    atspi_accessible_clear_cache(application_);
    std::function<void(AtspiAccessible*, int)> walk = [&](AtspiAccessible* at, int depth) {
        if (depth > 60) return;
        AtspiStateSet* states = atspi_accessible_get_state_set(at);
        const bool shown = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING) &&
                           atspi_state_set_contains(states, ATSPI_STATE_VISIBLE);
        const bool focused = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
        if (states) g_object_unref(states);
        if (!shown && depth > 1) return;
        const std::string roleName = ownedText(atspi_accessible_get_role_name(at, nullptr));
        if (role.empty() || roleName == role) {
            if (AtspiComponent* component = atspi_accessible_get_component_iface(at)) {
                if (AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
                    out.push_back({roleName, ownedText(atspi_accessible_get_name(at, nullptr)), QRect(r->x, r->y, r->width, r->height),
                                   std::nullopt, {}, focused});
                    g_free(r);
                    if (withText) {
                        if (AtspiText* text = atspi_accessible_get_text_iface(at)) {
                            out.back().text = ownedText(atspi_text_get_text(text, 0, -1, nullptr));
                            g_object_unref(text);
                        }
                        if (AtspiAction* action = atspi_accessible_get_action_iface(at)) {
                            const gint actions = atspi_action_get_n_actions(action, nullptr);
                            for (gint i = 0; i < actions; ++i)
                                out.back().actions.push_back(ownedText(atspi_action_get_action_name(action, i, nullptr)));
                            g_object_unref(action);
                        }
                    }
                    if (visit) visit(at, out.back());
                }
                g_object_unref(component);
            }
        }
        const gint count = atspi_accessible_get_child_count(at, nullptr);
        for (gint i = 0; i < count; ++i) {
            if (AtspiAccessible* child = atspi_accessible_get_child_at_index(at, i, nullptr)) {
                walk(child, depth + 1);
                g_object_unref(child);
            }
        }
    };
    walk(application_, 0);
    return out;
}

std::optional<QRect> AccessibilityDriver::find(const std::string& name, const std::string& role, int index) {
    std::vector<QRect> places;
    for (auto& found : showing(role))
        if (found.name == name && found.place.width() > 0 && found.place.height() > 0) places.push_back(found.place);
    std::stable_sort(places.begin(), places.end(), [](const QRect& a, const QRect& b) { return a.y() < b.y(); });
    if (index < 0 || static_cast<std::size_t>(index) >= places.size()) return std::nullopt;
    return places[static_cast<std::size_t>(index)];
}

std::optional<std::string> AccessibilityDriver::textOf(const std::string& name, const std::string& role) {
    for (auto& found : showing(role, true))
        if (found.name == name && found.text) return found.text;
    return std::nullopt;
}

bool AccessibilityDriver::hasFocus(const std::string& name, const std::string& role) {
    for (auto& found : showing(role))
        if (found.name == name) return found.focused;
    return false;
}

std::optional<std::vector<std::string>> AccessibilityDriver::actionsOf(const std::string& name, const std::string& role) {
    for (auto& found : showing(role, true))
        if (found.name == name) return found.actions;
    return std::nullopt;
}

bool AccessibilityDriver::act(const std::string& name, const std::string& role, const std::string& action) {
    AtspiAccessible* target = nullptr;
    showing(role, false, [&](AtspiAccessible* at, const Found& found) {
        if (!target && found.name == name) target = static_cast<AtspiAccessible*>(g_object_ref(at));
    });
    if (!target) return false;
    bool done = false;
    if (AtspiAction* actions = atspi_accessible_get_action_iface(target)) {
        const gint count = atspi_action_get_n_actions(actions, nullptr);
        for (gint i = 0; i < count && !done; ++i)
            if (ownedText(atspi_action_get_action_name(actions, i, nullptr)) == action)
                done = atspi_action_do_action(actions, i, nullptr) != FALSE;
        g_object_unref(actions);
    }
    g_object_unref(target);
    return done;
}

std::optional<std::string> AccessibilityDriver::nameStartingWith(const std::string& prefix) {
    for (auto& found : showing({}))
        if (found.name.starts_with(prefix)) return found.name;
    return std::nullopt;
}

bool AccessibilityDriver::click(const std::string& name, const std::string& role, int index) {
    const auto place = find(name, role, index);
    if (!place) return false;
    const QPoint at = place->center();
    xcb_test_fake_input(x_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(at.x()),
                        static_cast<int16_t>(at.y()), 0);
    xcb_test_fake_input(x_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(x_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(x_);
    std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));  // a round trip
    return true;
}

bool AccessibilityDriver::scrollDown(const std::string& name, int steps) { return scroll(name, steps, true); }

bool AccessibilityDriver::scrollUp(const std::string& name, int steps) { return scroll(name, steps, false); }

std::optional<QRect> AccessibilityDriver::window() {
    std::optional<QRect> largest;
    for (auto& found : showing("frame"))
        if (!found.place.isEmpty() && (!largest || found.place.width() * found.place.height() > largest->width() * largest->height()))
            largest = found.place;
    return largest;
}

bool AccessibilityDriver::scroll(const std::string& name, int steps, bool down) {
    const auto place = find(name);
    if (!place) return false;
    wheel(place->center(), down ? steps : -steps);
    return true;
}

void AccessibilityDriver::wheel(QPoint at, int notches) {
    const uint8_t button = notches > 0 ? 5 : 4;
    xcb_test_fake_input(x_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(at.x()),
                        static_cast<int16_t>(at.y()), 0);
    for (int i = 0; i < std::abs(notches); ++i) {
        xcb_test_fake_input(x_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(x_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    xcb_flush(x_);
    std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));
}

void AccessibilityDriver::drag(QPoint from, QPoint to, int steps) {
    const auto moveTo = [&](QPoint p) {
        xcb_test_fake_input(x_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(p.x()),
                            static_cast<int16_t>(p.y()), 0);
        xcb_flush(x_);
        std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));
    };
    moveTo(from);
    xcb_test_fake_input(x_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (int i = 1; i <= steps; ++i) moveTo(from + (to - from) * i / steps);
    xcb_test_fake_input(x_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(x_);
    std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));
}

void AccessibilityDriver::key(unsigned evdevCode, bool shifted) {
    constexpr unsigned shift = 42;
    const auto send = [&](uint8_t type, unsigned code) {
        xcb_test_fake_input(x_, type, static_cast<uint8_t>(code + 8), XCB_CURRENT_TIME, root_, 0, 0, 0);
    };
    if (shifted) send(XCB_KEY_PRESS, shift);
    send(XCB_KEY_PRESS, evdevCode);
    send(XCB_KEY_RELEASE, evdevCode);
    if (shifted) send(XCB_KEY_RELEASE, shift);
    xcb_flush(x_);
    std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));
}

void AccessibilityDriver::type(const std::string& text) {
    static const std::map<char, unsigned> keys = {
        {'q', 16}, {'w', 17}, {'e', 18}, {'r', 19}, {'t', 20}, {'y', 21}, {'u', 22}, {'i', 23}, {'o', 24},
        {'p', 25}, {'a', 30}, {'s', 31}, {'d', 32}, {'f', 33}, {'g', 34}, {'h', 35}, {'j', 36}, {'k', 37},
        {'l', 38}, {'z', 44}, {'x', 45}, {'c', 46}, {'v', 47}, {'b', 48}, {'n', 49}, {'m', 50}, {'1', 2},
        {'2', 3},  {'3', 4},  {'4', 5},  {'5', 6},  {'6', 7},  {'7', 8},  {'8', 9},  {'9', 10}, {'0', 11},
        {'-', 12}, {'.', 52}, {'/', 53}, {';', 39}, {' ', 57},
    };
    for (char c : text) {
        // ':' and '?' are the shifted ';' and '/'.
        const bool shifted = std::isupper(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '?';
        const char plain = c == ':'   ? ';'
                           : c == '?' ? '/'
                                      : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto it = keys.find(plain);
        if (it != keys.end()) key(it->second, shifted);
    }
}

void AccessibilityDriver::pressReturn() { key(28, false); }

void AccessibilityDriver::selectLine() {
    key(107, false);
    key(102, true);
}

bool AccessibilityDriver::replaceText(const std::string& name, const std::string& role, const std::string& text) {
    if (!click(name, role) || !focusArrives(name, role)) return false;
    selectLine();
    type(text);
    return textOf(name, role) == text;
}

bool AccessibilityDriver::focusArrives(const std::string& name, const std::string& role) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!hasFocus(name, role)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string AccessibilityDriver::dump() {
    std::string out;
    if (!connected()) {
        // Which programs the bus does list, by name and process id.
        out = "process " + std::to_string(processID_) + " is not on the accessibility bus; these are:\n";
        AtspiAccessible* desktop = atspi_get_desktop(0);
        const gint count = atspi_accessible_get_child_count(desktop, nullptr);
        for (gint i = 0; i < count; ++i)
            if (AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr)) {
                out += "  " + ownedText(atspi_accessible_get_name(app, nullptr)) + " (" +
                       std::to_string(atspi_accessible_get_process_id(app, nullptr)) + ")\n";
                g_object_unref(app);
            }
        g_object_unref(desktop);
        return out;
    }
    for (auto& found : showing({})) out += found.role + ": " + found.name + "\n";
    return out;
}

}  // namespace daxel::test
