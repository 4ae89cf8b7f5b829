#pragma once
// Who a window belongs to, from what X11 and the desktop's application entries tell: the
// application id GTK sets on its windows, else the Flatpak id of the process, else the desktop
// entry whose window class matches, else the window class itself; its name is the desktop entry's
// Name, else the class, else the id.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace daxel::desktop::linux_desktop {

/// What the window and its process say about themselves.
struct WindowClues {
    std::optional<std::string> gtkApplicationID;  ///< _GTK_APPLICATION_ID
    std::optional<std::string> flatpakID;         ///< the [Application] name of the process's .flatpak-info
    std::optional<std::string> wmInstance;        ///< WM_CLASS, first string
    std::optional<std::string> wmClass;           ///< WM_CLASS, second string
};

struct ResolvedIdentity {
    std::optional<std::string> bundleID;
    std::optional<std::string> name;
    bool operator==(const ResolvedIdentity&) const = default;
};

/// The folders holding application entries, most important first: $XDG_DATA_HOME/applications
/// (else ~/.local/share/applications), then each folder of $XDG_DATA_DIRS (else /usr/local/share
/// and /usr/share) with /applications.
std::vector<std::filesystem::path> applicationFolders();

/// Resolves a window's identity against the entries in `folders`.
ResolvedIdentity resolveIdentity(const WindowClues& clues, const std::vector<std::filesystem::path>& folders);

/// The Name of the entry "<id>.desktop" in `folders` for the messages locale ("de_DE.UTF-8",
/// "sr_RS@latin": the most specific Name[...] of it, else the plain Name); none without such an
/// entry.
std::optional<std::string> localizedApplicationName(const std::string& id, const std::vector<std::filesystem::path>& folders,
                                                    const std::string& messagesLocale);
/// The locale the user reads messages in: LC_ALL, else LC_MESSAGES, else LANG, else "C".
std::string messagesLocale();

/// The Flatpak application id from the text of a .flatpak-info file, when it names one.
std::optional<std::string> flatpakIDFromInfo(const std::string& infoText);

}  // namespace daxel::desktop::linux_desktop
