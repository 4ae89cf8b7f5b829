#pragma once
// The application's full menu while a regular window is open, as plain values, and the rule
// that enables and checks its items. On Linux it is the main window's menu bar; ⌘ binds Ctrl
// and ⌃ Super, while the titles keep their own words.

#include "DaxelCore/Models/MainWindow/NavigationDestination.hpp"
#include "DaxelUI/Input/KeyCommands.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowAvailability.hpp"

#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

struct MenuItemDescription {
    std::string title;
    /// The selector; empty for a separator.
    std::string action;
    /// The key equivalent, a lower-case character or a function key's name ("F1"); empty for none.
    std::string key;
    KeyModifiers modifiers = KeyModifiers::command;
    /// Targets the menu controller (the others go to the focused window and its focused item).
    bool isOwn = false;
    int tag = 0;

    bool isSeparator() const { return action.empty(); }
    bool operator==(const MenuItemDescription&) const = default;
};

struct MenuDescription {
    std::string title;
    std::vector<MenuItemDescription> items;
    bool operator==(const MenuDescription&) const = default;
};

/// What validation looks at.
struct MenuValidationContext {
    bool hasController = true;
    /// The main window exists and is the key window.
    bool windowIsKey = false;
    MainWindowSection currentSection = MainWindowSection::dashboard;
    MainWindowAvailability availability;
    bool canGoBack = false;
    bool canGoForward = false;
};

struct MenuItemValidation {
    bool enabled = false;
    /// Set for the section items only: on for the current section.
    std::optional<bool> checked;
    bool operator==(const MenuItemValidation&) const = default;
};

/// Where this copy's manual is installed, as Help › Manual finds it.
struct InstalledManual {
    /// The manual page "corvan-daxel" (section 1) is installed.
    bool manualPage = false;
    /// The folder holding the installed README.md; empty when none is.
    std::string readmeFolder;
    bool operator==(const InstalledManual&) const = default;
};

namespace MainMenu {

/// Daxel, File, Edit, View, Window and Help, in order.
std::vector<MenuDescription> menus();
/// Pure: whether the item is enabled, and for a section item whether it is checked.
MenuItemValidation validateMenuItem(const MenuItemDescription& item, const MenuValidationContext& context);
/// The menus as this desktop shows them: without the items that stand for nothing here (hiding
/// the application or the other applications, showing them all, bringing all to front, zooming,
/// the standard About panel and the text finder), without the separators left leading, trailing
/// or doubled, and without a menu left empty; "Quit" as Linux applications name it, and Help
/// opening with the manual ("Manual", `openManual`, F1) and the key list ("Keyboard Shortcuts",
/// `showKeyboardShortcuts`, Ctrl+/). Every other item keeps its place and its title.
std::vector<MenuDescription> shownOnThisDesktop(std::vector<MenuDescription> menus);
/// What Help › Manual says where no program of the desktop showed the manual: how to read what
/// is installed, or, with nothing installed (the program runs from the folder it was built in),
/// where this copy's manual is.
std::string manualHelp(const InstalledManual& installed);
/// The section whose command number is the tag.
std::optional<MainWindowSection> section(int tag);

}  // namespace MainMenu

}  // namespace daxel::ui
