#pragma once
// The minimal application menu, used while no regular window (main or chat window) is open: the
// standard editing and window commands for the setup window, the review window and the panel.
// There is no global menu bar here, so installing it binds the items' key equivalents (Ctrl for
// command) in every window of the application; an item's action goes to the window with the
// keyboard focus and to its focused object, like a menu item without a target.

#include <functional>
#include <string>
#include <vector>

namespace daxel::ui {

struct MainMenuItem {
    std::string title;
    /// The selector it sends ("undo:"); empty for a separator.
    std::string action;
    /// A lower-case letter, with Ctrl; with Shift too when `shift` is set.
    std::string keyEquivalent;
    bool shift = false;

    bool isSeparator() const { return action.empty(); }
    bool operator==(const MainMenuItem&) const = default;
};

struct MainMenuSection {
    /// Empty for the application menu.
    std::string title;
    std::vector<MainMenuItem> items;
    bool operator==(const MainMenuSection&) const = default;
};

namespace MainMenuInstaller {

/// The menu's three sections and their items.
std::vector<MainMenuSection> minimalMenu();

/// Replaces the menu installed before with a newly built one. `requestQuit` is the
/// application's quit request ("Quit corvan-daxel"); without it the event loop ends.
void install(std::function<void()> requestQuit = {});
/// Removes the installed menu (when a regular window's full menu takes over).
void uninstall();

}  // namespace MainMenuInstaller

}  // namespace daxel::ui
