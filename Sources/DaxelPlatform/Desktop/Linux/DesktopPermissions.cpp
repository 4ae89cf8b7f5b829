#include "DaxelPlatform/Desktop/Linux/DesktopPermissions.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cstdlib>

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

}  // namespace daxel::desktop::linux_desktop::DesktopPermissions
