#include "DaxelUIDesktopTests/AccessibilityDriver.hpp"

#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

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

constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";

/// A call sent to the program whose reply is read later: many are sent before the first is
/// read, so that a walk waits for the program once per level of its tree, not once per call.
class Asked {
public:
    Asked(DBusConnection* bus, const char* peer, const std::string& path, const char* interface, const char* method,
          const std::function<void(DBusMessageIter&)>& arguments = {}) {
        DBusMessage* call = dbus_message_new_method_call(peer, path.c_str(), interface, method);
        if (!call) return;
        if (arguments) {
            DBusMessageIter in;
            dbus_message_iter_init_append(call, &in);
            arguments(in);
        }
        if (!dbus_connection_send_with_reply(bus, call, &pending_, 10000)) pending_ = nullptr;
        dbus_message_unref(call);
    }
    Asked(Asked&& other) noexcept : pending_(std::exchange(other.pending_, nullptr)), reply_(std::exchange(other.reply_, nullptr)) {}
    Asked(const Asked&) = delete;
    Asked& operator=(const Asked&) = delete;
    Asked& operator=(Asked&&) = delete;
    ~Asked() {
        if (pending_) {
            dbus_pending_call_cancel(pending_);
            dbus_pending_call_unref(pending_);
        }
        if (reply_) dbus_message_unref(reply_);
    }

    /// The reply's arguments, none when the call failed (an element gone meanwhile, or one
    /// without the interface).
    DBusMessageIter* reply() {
        if (pending_) {
            dbus_pending_call_block(pending_);
            reply_ = dbus_pending_call_steal_reply(pending_);
            dbus_pending_call_unref(pending_);
            pending_ = nullptr;
        }
        if (!reply_ || dbus_message_get_type(reply_) != DBUS_MESSAGE_TYPE_METHOD_RETURN ||
            !dbus_message_iter_init(reply_, &arguments_))
            return nullptr;
        return &arguments_;
    }

private:
    DBusPendingCall* pending_ = nullptr;
    DBusMessage* reply_ = nullptr;
    DBusMessageIter arguments_{};
};

std::string stringIn(DBusMessageIter* at) {
    if (!at) return {};
    DBusMessageIter inner;
    if (dbus_message_iter_get_arg_type(at) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(at, &inner);
        at = &inner;
    }
    if (dbus_message_iter_get_arg_type(at) != DBUS_TYPE_STRING) return {};
    const char* text = nullptr;
    dbus_message_iter_get_basic(at, &text);
    return text ? text : "";
}

std::optional<uint32_t> numberIn(DBusMessageIter* at) {
    if (!at || dbus_message_iter_get_arg_type(at) != DBUS_TYPE_UINT32) return std::nullopt;
    uint32_t value = 0;
    dbus_message_iter_get_basic(at, &value);
    return value;
}

}  // namespace

AccessibilityDriver::AccessibilityDriver(int processID) : processID_(processID) {
    atspi_init();
    x_ = xcb_connect(nullptr, nullptr);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
    const char name[] = "_NET_WM_PID";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> pidAtom(
        xcb_intern_atom_reply(x_, xcb_intern_atom(x_, 0, sizeof name - 1, name), nullptr), &std::free);
    if (pidAtom) pidAtom_ = pidAtom->atom;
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

std::vector<AccessibilityDriver::Found> AccessibilityDriver::showingAtOnce(const std::string& role, bool withText) {
    std::vector<Found> out;
    AtspiApplication* app = application_->parent.app;
    if (!app || !app->bus || !app->bus_name) return out;
    DBusConnection* bus = app->bus;
    const char* peer = app->bus_name;
    struct Element {
        std::string path;
        int depth = 0;
        std::optional<Found> found;
        std::vector<std::size_t> children;
    };
    std::vector<Element> elements{{application_->parent.path, 0, std::nullopt, {}}};
    std::vector<std::size_t> level{0};
    const auto has = [](const std::vector<uint32_t>& states, AtspiStateType state) {
        const auto bit = static_cast<std::size_t>(state);
        return bit / 32 < states.size() && ((states[bit / 32] >> (bit % 32)) & 1u) != 0;
    };
    while (!level.empty()) {
        // What every element of this level is, then where those that show are and what they
        // hold: two waits for the program per level of its tree.
        std::vector<std::vector<Asked>> asked;
        asked.reserve(level.size());
        for (const std::size_t index : level) {
            const std::string& path = elements[index].path;
            std::vector<Asked> calls;
            calls.emplace_back(bus, peer, path, accessibleInterface, "GetState");
            calls.emplace_back(bus, peer, path, accessibleInterface, "GetRole");
            calls.emplace_back(bus, peer, path, DBUS_INTERFACE_PROPERTIES, "Get", [](DBusMessageIter& in) {
                const char* interface = accessibleInterface;
                const char* property = "Name";
                dbus_message_iter_append_basic(&in, DBUS_TYPE_STRING, &interface);
                dbus_message_iter_append_basic(&in, DBUS_TYPE_STRING, &property);
            });
            calls.emplace_back(bus, peer, path, accessibleInterface, "GetInterfaces");
            calls.emplace_back(bus, peer, path, accessibleInterface, "GetChildren");
            asked.push_back(std::move(calls));
        }
        std::vector<std::size_t> next;
        std::vector<std::pair<std::size_t, std::vector<Asked>>> placed;
        for (std::size_t i = 0; i < level.size(); ++i) {
            Element& element = elements[level[i]];
            std::vector<Asked>& calls = asked[i];
            std::vector<uint32_t> states;
            if (DBusMessageIter* reply = calls[0].reply(); reply && dbus_message_iter_get_arg_type(reply) == DBUS_TYPE_ARRAY) {
                DBusMessageIter words;
                dbus_message_iter_recurse(reply, &words);
                for (; dbus_message_iter_get_arg_type(&words) == DBUS_TYPE_UINT32; dbus_message_iter_next(&words))
                    states.push_back(numberIn(&words).value_or(0));
            }
            const bool shown = has(states, ATSPI_STATE_SHOWING) && has(states, ATSPI_STATE_VISIBLE);
            if (!shown && element.depth > 1) continue;
            const auto roleNumber = numberIn(calls[1].reply());
            std::string roleName;
            if (roleNumber && *roleNumber < ATSPI_ROLE_COUNT) roleName = ownedText(atspi_role_get_name(static_cast<AtspiRole>(*roleNumber)));
            bool component = false, text = false;
            if (DBusMessageIter* reply = calls[3].reply(); reply && dbus_message_iter_get_arg_type(reply) == DBUS_TYPE_ARRAY) {
                DBusMessageIter names;
                dbus_message_iter_recurse(reply, &names);
                for (; dbus_message_iter_get_arg_type(&names) == DBUS_TYPE_STRING; dbus_message_iter_next(&names)) {
                    const std::string name = stringIn(&names);
                    component = component || name == "org.a11y.atspi.Component";
                    text = text || name == "org.a11y.atspi.Text";
                }
            }
            if ((role.empty() || roleName == role) && component) {
                element.found = Found{roleName, stringIn(calls[2].reply()), QRect(), std::nullopt, {}, has(states, ATSPI_STATE_FOCUSED)};
                std::vector<Asked> where;
                where.emplace_back(bus, peer, element.path, "org.a11y.atspi.Component", "GetExtents", [](DBusMessageIter& in) {
                    const uint32_t screen = ATSPI_COORD_TYPE_SCREEN;
                    dbus_message_iter_append_basic(&in, DBUS_TYPE_UINT32, &screen);
                });
                if (withText && text)
                    where.emplace_back(bus, peer, element.path, "org.a11y.atspi.Text", "GetText", [](DBusMessageIter& in) {
                        const int32_t start = 0, end = -1;
                        dbus_message_iter_append_basic(&in, DBUS_TYPE_INT32, &start);
                        dbus_message_iter_append_basic(&in, DBUS_TYPE_INT32, &end);
                    });
                placed.emplace_back(level[i], std::move(where));
            }
            if (element.depth >= 60) continue;
            if (DBusMessageIter* reply = calls[4].reply(); reply && dbus_message_iter_get_arg_type(reply) == DBUS_TYPE_ARRAY) {
                DBusMessageIter children;
                dbus_message_iter_recurse(reply, &children);
                for (; dbus_message_iter_get_arg_type(&children) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&children)) {
                    DBusMessageIter reference;
                    dbus_message_iter_recurse(&children, &reference);
                    dbus_message_iter_next(&reference);  // past the bus name: the program's own
                    if (dbus_message_iter_get_arg_type(&reference) != DBUS_TYPE_OBJECT_PATH) continue;
                    const char* path = nullptr;
                    dbus_message_iter_get_basic(&reference, &path);
                    if (!path || std::string_view(path) == "/org/a11y/atspi/null") continue;
                    elements[level[i]].children.push_back(elements.size());
                    next.push_back(elements.size());
                    elements.push_back({path, elements[level[i]].depth + 1, std::nullopt, {}});
                }
            }
        }
        for (auto& [index, where] : placed) {
            Found& found = *elements[index].found;
            DBusMessageIter* reply = where[0].reply();
            if (!reply || dbus_message_iter_get_arg_type(reply) != DBUS_TYPE_STRUCT) {
                elements[index].found.reset();
                continue;
            }
            DBusMessageIter box;
            dbus_message_iter_recurse(reply, &box);
            int32_t r[4] = {0, 0, 0, 0};
            for (int32_t& value : r) {
                if (dbus_message_iter_get_arg_type(&box) == DBUS_TYPE_INT32) dbus_message_iter_get_basic(&box, &value);
                dbus_message_iter_next(&box);
            }
            found.place = QRect(r[0], r[1], r[2], r[3]);
            if (where.size() > 1)
                if (DBusMessageIter* held = where[1].reply()) found.text = stringIn(held);
        }
        level = std::move(next);
    }
    // In the order of the tree, each element before those inside it.
    std::function<void(std::size_t)> emit = [&](std::size_t index) {
        if (elements[index].found) out.push_back(std::move(*elements[index].found));
        for (const std::size_t child : elements[index].children) emit(child);
    };
    emit(0);
    return out;
}

std::vector<AccessibilityDriver::Found> AccessibilityDriver::showing(
    const std::string& role, bool withText, const std::function<void(AtspiAccessible*, const Found&)>& visit,
    bool withActions) {
    std::vector<Found> out;
    if (!connected()) return out;
    if (!visit && !(withText && withActions)) {
        pumpAccessibility();
        return showingAtOnce(role, withText);
    }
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
                        if (AtspiAction* action = withActions ? atspi_accessible_get_action_iface(at) : nullptr) {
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

std::optional<std::string> AccessibilityDriver::descriptionOf(const std::string& name, const std::string& role) {
    std::optional<std::string> description;
    showing(role, false, [&](AtspiAccessible* at, const Found& found) {
        if (!description && found.name == name) description = ownedText(atspi_accessible_get_description(at, nullptr));
    });
    return description;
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
    return place && clickAt(place->center());
}

bool AccessibilityDriver::clickWhenStill(const std::string& name, const std::string& role) {
    auto place = find(name, role);
    for (int reading = 0; place && reading < 40; ++reading) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto again = find(name, role);
        if (again == place) break;
        place = again;
    }
    return place && clickAt(place->center());
}

bool AccessibilityDriver::programWindowAt(QPoint at) {
    if (pidAtom_ == XCB_ATOM_NONE) return false;
    // Down from the root through the mapped window that holds the point at each level: a frame,
    // its client, and whatever the client holds.
    xcb_window_t window = root_;
    for (int depth = 0; depth < 8; ++depth) {
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> under(
            xcb_translate_coordinates_reply(
                x_, xcb_translate_coordinates(x_, root_, window, static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y())),
                nullptr),
            &std::free);
        if (!under || under->child == XCB_WINDOW_NONE) return false;
        window = under->child;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> owner(
            xcb_get_property_reply(x_, xcb_get_property(x_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr),
            &std::free);
        if (owner && owner->format == 32 && xcb_get_property_value_length(owner.get()) == 4 &&
            *static_cast<const uint32_t*>(xcb_get_property_value(owner.get())) == static_cast<uint32_t>(processID_))
            return true;
    }
    return false;
}

bool AccessibilityDriver::clickAt(QPoint at) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!programWindowAt(at)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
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
