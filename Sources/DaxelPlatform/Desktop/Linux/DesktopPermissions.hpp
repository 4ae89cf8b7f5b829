#pragma once
// What the application's permission to listen to keys means on a Linux desktop, and how it
// opens other programs there.
// (Trust for accessibility is the desktop layer's own, LinuxDesktop::isProcessTrusted.)
// - Listening to keys (the dictation key, raw key events) is possible on X11, not on Wayland.
// - The desktop's accessibility settings and other applications are started from their
//   installed desktop entries through GIO, never through a shell.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::desktop::linux_desktop::DesktopPermissions {

/// True in an X11 session: a display is set and the session is not Wayland.
bool isKeyListeningGranted();

/// Starts the installed desktop entry `id` ("org.gnome.Settings" or "org.gnome.Settings.desktop");
/// false when no such entry is installed or it did not start.
bool launchDesktopEntry(std::string_view id);
/// Starts the first installed entry of `ids`; false when none started.
bool launchFirstInstalled(std::span<const std::string_view> ids);

/// The accessibility settings of the desktops we know, tried in order.
std::span<const std::string_view> accessibilitySettingsEntries();
/// The appearance settings of the desktops we know, tried in order.
std::span<const std::string_view> appearanceSettingsEntries();

/// Opens the installed manual in the desktop's own viewer, as xdg-open would: the manual page
/// `page` (section 1) in the program that shows "man:" links (Yelp, KHelpCenter) when one is
/// installed and the page is, else the first of `documents` that exists in the program that
/// shows its type. False when neither opened (nothing to open, or nothing to open it with).
bool openManual(std::string_view page, std::span<const std::filesystem::path> documents);
/// Whether any of the manual pages or documents is there to open (none are where the program
/// runs from the folder it was built in).
bool anyInstalled(std::span<const std::filesystem::path> files);
/// Where the installed manual page and documents of this program lie: beside the running
/// program's prefix ("../share/man/man1", "../share/doc/corvan-daxel"), then under /usr.
std::vector<std::filesystem::path> installedManualPages(std::string_view page);
std::vector<std::filesystem::path> installedDocuments(std::string_view name);

}  // namespace daxel::desktop::linux_desktop::DesktopPermissions
