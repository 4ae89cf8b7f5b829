#include "DaxelPlatform/Desktop/Linux/LinuxWorkspace.hpp"

#include "DaxelPlatform/Desktop/Linux/XcbReply.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <chrono>
#include <set>
#include <thread>

namespace daxel::desktop::linux_desktop {

namespace {

constexpr int showItemsTimeoutMs = 5000;

/// The file address of an absolute path, percent-encoded by GLib; empty when it has none.
std::string fileURI(const std::filesystem::path& path) {
    GError* error = nullptr;
    char* uri = g_filename_to_uri(std::filesystem::absolute(path).c_str(), nullptr, &error);
    if (!uri) {
        if (error) g_error_free(error);
        return {};
    }
    std::string out(uri);
    g_free(uri);
    return out;
}

bool showInFileManager(const std::string& uri) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        if (error) g_error_free(error);
        return false;
    }
    const char* uris[] = {uri.c_str(), nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, showItemsTimeoutMs, nullptr,
        &error);
    g_object_unref(bus);
    if (!reply) {
        if (error) g_error_free(error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

bool launchDefault(const std::string& url) {
    GError* error = nullptr;
    const bool opened = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
    if (error) g_error_free(error);
    return opened;
}

/// The viewable windows at the top of the X display's tree (the window manager's frames, or the
/// clients themselves without one); none without a display.
class TopWindows {
public:
    TopWindows() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        before_ = viewable();
    }
    ~TopWindows() { xcb_disconnect(connection_); }
    TopWindows(const TopWindows&) = delete;
    TopWindows& operator=(const TopWindows&) = delete;

    bool hasDisplay() const { return root_ != 0; }
    /// A window shown now that was not when this was made.
    bool anyNew() {
        for (uint32_t window : viewable())
            if (!before_.contains(window)) return true;
        return false;
    }

private:
    std::set<uint32_t> viewable() {
        std::set<uint32_t> out;
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
        if (!tree) return out;
        const xcb_window_t* children = xcb_query_tree_children(tree.p);
        const int count = xcb_query_tree_children_length(tree.p);
        for (int i = 0; i < count; ++i) {
            Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect)
                out.insert(children[i]);
        }
        return out;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    std::set<uint32_t> before_;
};

/// How long a started opener is watched for its exit or, where it cannot tell, a new window.
constexpr auto openerWatch = std::chrono::seconds(4);
constexpr auto openerPoll = std::chrono::milliseconds(100);

void keepPID(GDesktopAppInfo*, GPid pid, gpointer data) { *static_cast<GPid*>(data) = pid; }

/// Starts the desktop's application for the folder's type and tells whether it opened: false
/// without one, when it could not start, when its process ends with a failure, or when it was
/// started in a way that tells nothing (activated over the bus) and no window appeared.
bool launchForFolder(const std::string& uri) {
    GFile* file = g_file_new_for_uri(uri.c_str());
    GAppInfo* handler = g_file_query_default_handler(file, nullptr, nullptr);
    g_object_unref(file);
    if (!handler) return false;
    if (!G_IS_DESKTOP_APP_INFO(handler)) {
        const bool opened = launchDefault(uri);
        g_object_unref(handler);
        return opened;
    }
    TopWindows windows;
    GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
    GPid pid = 0;
    GError* error = nullptr;
    const bool started = g_desktop_app_info_launch_uris_as_manager(
        G_DESKTOP_APP_INFO(handler), &uris, nullptr,
        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, &keepPID, &pid, &error);
    g_object_unref(handler);
    if (error) g_error_free(error);
    if (!started) return false;
    const auto deadline = std::chrono::steady_clock::now() + openerWatch;
    while (std::chrono::steady_clock::now() < deadline) {
        if (pid > 0) {
            int status = 0;
            const pid_t ended = ::waitpid(pid, &status, WNOHANG);
            if (ended == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (ended < 0) return true;  // reaped elsewhere: nothing more to learn
        } else if (!windows.hasDisplay() || windows.anyNew()) {
            return true;
        }
        std::this_thread::sleep_for(openerPoll);
    }
    if (pid > 0) {
        // Still running: it opened. Its end is reaped by a thread of its own.
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
        return true;
    }
    return windows.anyNew();
}

}  // namespace

bool LinuxWorkspace::reveal(const std::filesystem::path& path) {
    const std::string uri = fileURI(path);
    if (uri.empty()) return false;
    if (showInFileManager(uri)) return true;
    const std::string folder = fileURI(std::filesystem::absolute(path).parent_path());
    return !folder.empty() && launchDefault(folder);
}

bool LinuxWorkspace::open(const std::string& url) { return !url.empty() && launchDefault(url); }

bool LinuxWorkspace::openFile(const std::filesystem::path& file) {
    const std::string uri = fileURI(file);
    return !uri.empty() && launchDefault(uri);
}

bool LinuxWorkspace::openFolder(const std::filesystem::path& folder) {
    const std::string uri = fileURI(folder);
    return !uri.empty() && launchForFolder(uri);
}

}  // namespace daxel::desktop::linux_desktop
