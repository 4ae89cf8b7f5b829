#pragma once
// Programs of others on the test desktop (zenity, mousepad, a python3-gi form): starting and
// ending them, finding their elements over AT-SPI with where they stand, the X windows they
// map, and screenshots of the whole screen for a person to look at.
//
// libatspi keeps one bus connection for the whole process and is not made for two threads at once:
// while a test read the forms from its own thread beside the tracker's reads, each of the two
// waited for replies the other had taken off the connection until its time-out (400 ms to 15 s a
// call, since libatspi gives a newly started program 15 s), and a form took 4 to 36 s to be read.
// So every call here runs on the process's accessibility thread when one runs, as the tracker's do.

#include "DaxelCore/Models/FieldAssist/ScreenRect.hpp"
#include "DaxelPlatform/Desktop/Linux/AtspiConnectionSetup.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <atspi/atspi.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace daxel::desktoptests {

/// Runs `work` on the accessibility thread of this process, where the application's own reads
/// run, and gives back its result; here when no such thread runs. On that thread itself (a call
/// made from within `work`) it runs at once.
template <class F>
auto onAccessibilityThread(F&& work) -> std::invoke_result_t<F&> {
    using Result = std::invoke_result_t<F&>;
    GMainContext* context = desktop::linux_desktop::accessibilityThreadContext();
    if (!context || g_main_context_is_owner(context)) return work();
    struct Call {
        F& work;
        std::promise<Result> done;
    } call{work, {}};
    auto result = call.done.get_future();
    g_main_context_invoke_full(
        context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto& c = *static_cast<Call*>(data);
            if constexpr (std::is_void_v<Result>) {
                c.work();
                c.done.set_value();
            } else {
                c.done.set_value(c.work());
            }
            return G_SOURCE_REMOVE;
        },
        &call, nullptr);
    return result.get();
}

struct Unref {
    void operator()(gpointer object) const {
        onAccessibilityThread([object] { g_object_unref(object); });
    }
};
using Accessible = std::unique_ptr<AtspiAccessible, Unref>;

/// The accessible application of a process, once it is on the accessibility bus.
inline Accessible applicationOf(pid_t pid) {
    return onAccessibilityThread([pid]() -> Accessible {
        Accessible desktop(atspi_get_desktop(0));
        const int count = atspi_accessible_get_child_count(desktop.get(), nullptr);
        for (int i = 0; i < count; ++i) {
            Accessible app(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
            if (app && static_cast<pid_t>(atspi_accessible_get_process_id(app.get(), nullptr)) == pid) return app;
        }
        return nullptr;
    });
}

/// Every showing element of `role` under `root`, in the tree's order.
inline void collect(AtspiAccessible* root, AtspiRole role, std::vector<Accessible>& found, int depth = 0) {
    onAccessibilityThread([&] {
        if (depth > 24) return;
        const int count = atspi_accessible_get_child_count(root, nullptr);
        for (int i = 0; i < count; ++i) {
            Accessible child(atspi_accessible_get_child_at_index(root, i, nullptr));
            if (!child) continue;
            collect(child.get(), role, found, depth + 1);
            std::unique_ptr<AtspiStateSet, Unref> set(atspi_accessible_get_state_set(child.get()));
            if (atspi_accessible_get_role(child.get(), nullptr) == role && set &&
                atspi_state_set_contains(set.get(), ATSPI_STATE_SHOWING))
                found.push_back(std::move(child));
        }
    });
}

/// Gives the element the keyboard focus.
inline void grabFocus(AtspiAccessible* element) {
    onAccessibilityThread([element] {
        if (AtspiComponent* component = atspi_accessible_get_component_iface(element)) {
            atspi_component_grab_focus(component, nullptr);
            g_object_unref(component);
        }
    });
}

/// The whole text of a text element (an entry, a text view).
inline std::string textOf(AtspiAccessible* element) {
    return onAccessibilityThread([element]() -> std::string {
        AtspiText* text = atspi_accessible_get_text_iface(element);
        if (!text) return {};
        gchar* all = atspi_text_get_text(text, 0, -1, nullptr);
        std::string out = all ? all : "";
        g_free(all);
        g_object_unref(text);
        return out;
    });
}

inline ScreenRect extents(AtspiAccessible* element) {
    return onAccessibilityThread([element] {
        ScreenRect frame;
        if (AtspiComponent* component = atspi_accessible_get_component_iface(element)) {
            if (AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
                frame = {double(r->x), double(r->y), double(r->width), double(r->height)};
                g_free(r);
            }
            g_object_unref(component);
        }
        return frame;
    });
}

/// Orders elements top to bottom on screen, each place read once (a comparison that asked the bus
/// each time could see a place change mid-sort, which std::sort does not survive). False, and the
/// order left alone, when a place comes back empty, as it can while the bus is busy.
inline bool sortTopToBottom(std::vector<Accessible>& elements) {
    std::vector<std::pair<double, size_t>> places;
    for (size_t i = 0; i < elements.size(); ++i) {
        const ScreenRect place = extents(elements[i].get());
        if (place.width <= 0 || place.height <= 0) return false;
        places.emplace_back(place.y, i);
    }
    std::stable_sort(places.begin(), places.end());
    std::vector<Accessible> sorted;
    for (const auto& [y, i] : places) sorted.push_back(std::move(elements[i]));
    elements = std::move(sorted);
    return true;
}

/// The element's name, asked of its program in a call of its own. libatspi reads a name into the
/// element's own field, dispatching whatever else arrives on the connection until the reply comes;
/// its answer to the request for the whole tree it sends each program it meets writes the same
/// field, and when that answer came in meanwhile the name it had put there was overwritten and
/// lost. A blocking call dispatches nothing and leaves the element alone.
inline std::string nameOf(AtspiAccessible* element) {
    return onAccessibilityThread([element]() -> std::string {
        const AtspiObject* object = element ? ATSPI_OBJECT(element) : nullptr;
        if (!object || !object->path || !object->app || !object->app->bus || !object->app->bus_name) return {};
        DBusMessage* call = dbus_message_new_method_call(object->app->bus_name, object->path,
                                                         "org.freedesktop.DBus.Properties", "Get");
        if (!call) return {};
        const char* interface = "org.a11y.atspi.Accessible";
        const char* property = "Name";
        dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(object->app->bus, call, 5000, nullptr);
        dbus_message_unref(call);
        if (!reply) return {};
        std::string name;
        DBusMessageIter iter;
        if (dbus_message_iter_init(reply, &iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
            DBusMessageIter variant;
            dbus_message_iter_recurse(&iter, &variant);
            if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_STRING) {
                const char* text = nullptr;
                dbus_message_iter_get_basic(&variant, &text);
                if (text) name = text;
            }
        }
        dbus_message_unref(reply);
        return name;
    });
}

inline bool near(const ScreenRect& a, const ScreenRect& b) {
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && std::abs(a.width - b.width) <= 1 &&
           std::abs(a.height - b.height) <= 1;
}

/// A program of someone else's, started with its arguments and ended (TERM, then KILL) at the end.
class Program {
public:
    explicit Program(std::vector<std::string> argv) {
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) pid_ = 0;
    }
    ~Program() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        if (!eventually([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; }, 3)) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
};

/// Saves the whole screen into the test output folder, for a person to look at.
inline void saveScreen(const std::string& name) {
    std::filesystem::create_directories(DAXEL_TEST_OUTPUT_DIR);
    const std::string path = std::string(DAXEL_TEST_OUTPUT_DIR) + "/" + name + ".png";
    EXPECT_EQ(std::system((std::string(DAXEL_SCREENSHOT) + " '" + path + "'").c_str()), 0) << path;
}

/// Forms of GTK programs with each label left of its entry in a GtkGrid and no relation between
/// them: zenity's and a python3-gi one, each with an Email, a Phone and a Street address entry.
struct FormProgram {
    const char* name;
    std::vector<std::string> argv;
};
inline const std::vector<FormProgram>& gridFormPrograms() {
    static const std::vector<FormProgram> programs{
        {"zenity-forms",
         {"zenity", "--forms", "--title=Contact", "--add-entry=Email", "--add-entry=Phone", "--add-entry=Street address"}},
        {"gtk-grid-form", {"/usr/bin/python3", DAXEL_GRID_FORM, "Contact form"}},
    };
    return programs;
}

/// How many windows that no window manager manages (menus, tooltips) are on screen.
inline int unmanagedWindowsShown() {
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        xcb_disconnect(x);
        return -1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    int shown = 0;
    if (auto* tree = xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto* a = xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, children[i]), nullptr);
            if (a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE) ++shown;
            std::free(a);
        }
        std::free(tree);
    }
    xcb_disconnect(x);
    return shown;
}

}  // namespace daxel::desktoptests
