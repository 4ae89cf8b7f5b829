#include "DaxelPlatform/Desktop/Linux/LinuxWorkspace.hpp"

#include <gio/gio.h>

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

bool LinuxWorkspace::openFolder(const std::filesystem::path& folder) { return openFile(folder); }

}  // namespace daxel::desktop::linux_desktop
