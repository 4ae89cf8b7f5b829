#include "DaxelPlatform/Desktop/Linux/DesktopPermissions.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace daxel::desktop::linux_desktop::DesktopPermissions {

namespace {

bool nonEmpty(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

constexpr std::string_view accessibilityEntries[] = {
    "gnome-universal-access-panel",  // GNOME Settings
    "gnome-accessibility-panel",     // newer GNOME Settings
    "kcm_access",                    // KDE Plasma
    "xfce4-accessibility-settings",  // Xfce
    "mate-at-properties",            // MATE
    "cinnamon-settings-universal-access",
};

constexpr std::string_view appearanceEntries[] = {
    "gnome-background-panel",       // GNOME Settings (Appearance)
    "kcm_lookandfeel",              // KDE Plasma
    "xfce4-appearance-settings",    // Xfce
    "mate-appearance-properties",   // MATE
    "cinnamon-settings-themes",
    "lxqt-config-appearance",       // LXQt
};

}  // namespace

bool isKeyListeningGranted() {
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if (session && std::string_view(session) == "wayland") return false;
    if (nonEmpty("WAYLAND_DISPLAY")) return false;
    return nonEmpty("DISPLAY");
}

bool launchDesktopEntry(std::string_view id) {
    std::string name(id);
    if (!name.ends_with(".desktop")) name += ".desktop";
    GDesktopAppInfo* info = g_desktop_app_info_new(name.c_str());
    if (!info) return false;
    const bool started = g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, nullptr);
    g_object_unref(info);
    return started;
}

bool launchFirstInstalled(std::span<const std::string_view> ids) {
    for (auto id : ids)
        if (launchDesktopEntry(id)) return true;
    return false;
}

std::span<const std::string_view> accessibilitySettingsEntries() { return accessibilityEntries; }

std::span<const std::string_view> appearanceSettingsEntries() { return appearanceEntries; }

namespace {

namespace fs = std::filesystem;

/// The prefixes the program's files may be installed under: the running program's own
/// ("<prefix>/bin/corvan-daxel"), then the system's.
std::vector<fs::path> prefixes() {
    std::vector<fs::path> found;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error && program.has_parent_path()) found.push_back(program.parent_path().parent_path());
    for (const char* system : {"/usr/local", "/usr"})
        if (found.empty() || found.front() != system) found.emplace_back(system);
    return found;
}

bool launchWith(GAppInfo* info, const std::string& uri) {
    if (!info) return false;
    GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
    const bool started = g_app_info_launch_uris(info, &uris, nullptr, nullptr);
    g_object_unref(info);
    return started;
}

}  // namespace

std::vector<std::filesystem::path> installedManualPages(std::string_view page) {
    std::vector<fs::path> paths;
    for (const auto& prefix : prefixes()) {
        paths.push_back(prefix / "share/man/man1" / (std::string(page) + ".1.gz"));
        paths.push_back(prefix / "share/man/man1" / (std::string(page) + ".1"));
    }
    return paths;
}

std::vector<std::filesystem::path> installedDocuments(std::string_view name) {
    std::vector<fs::path> paths;
    for (const auto& prefix : prefixes()) paths.push_back(prefix / "share/doc/corvan-daxel" / name);
    return paths;
}

bool anyInstalled(std::span<const std::filesystem::path> files) {
    std::error_code error;
    return std::any_of(files.begin(), files.end(), [&](const fs::path& p) { return fs::is_regular_file(p, error); });
}

bool openManual(std::string_view page, std::span<const std::filesystem::path> documents) {
    std::error_code error;
    if (anyInstalled(installedManualPages(page)) && launchWith(g_app_info_get_default_for_uri_scheme("man"), "man:" + std::string(page) + "(1)"))
        return true;
    for (const auto& document : documents) {
        if (!fs::is_regular_file(document, error)) continue;
        gchar* uri = g_filename_to_uri(document.c_str(), nullptr, nullptr);
        if (!uri) continue;
        const bool started = g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
        g_free(uri);
        if (started) return true;
    }
    return false;
}

}  // namespace daxel::desktop::linux_desktop::DesktopPermissions
