#include "DaxelUI/MainWindow/Window/MainMenu.hpp"

#include "DaxelUI/MainWindow/Navigation/MainWindowVocabulary.hpp"

#include <algorithm>
#include <array>

namespace daxel::ui {

namespace {

using M = KeyModifiers;

MenuItemDescription item(std::string title, std::string action, std::string key = "", M modifiers = M::command) {
    return {std::move(title), std::move(action), std::move(key), modifiers, false, 0};
}
MenuItemDescription own(std::string title, std::string action, std::string key = "", M modifiers = M::command,
                        int tag = 0) {
    return {std::move(title), std::move(action), std::move(key), modifiers, true, tag};
}
MenuItemDescription separator() { return {}; }

}  // namespace

std::vector<MenuDescription> MainMenu::menus() {
    std::vector<MenuItemDescription> view;
    for (auto s : allCases<MainWindowSection>())
        view.push_back(own(std::string(title(s)), "showSection:", commandKey(s).value_or(""), M::command,
                           static_cast<int>(commandNumber(s))));
    view.insert(view.end(), {separator(), own("Go to…", "togglePalette", "k"), own("Back", "goBack", "["),
                             own("Forward", "goForward", "]"), separator(),
                             item("Toggle Sidebar", "toggleSidebar:", "s", M{M::command, M::control}),
                             item("Enter Full Screen", "toggleFullScreen:", "f", M{M::command, M::control})});
    return {
        {"Daxel",
         {item("About corvan-daxel", "orderFrontStandardAboutPanel:"), separator(),
          own("Settings…", "openSettings", ","), separator(), item("Hide corvan-daxel", "hide:", "h"),
          item("Hide Others", "hideOtherApplications:", "h", M{M::command, M::option}),
          item("Show All", "unhideAllApplications:"), separator(), item("Quit corvan-daxel", "terminate:", "q")}},
        {"File",
         {own("New Chat", "newChat", "n"), own("Open Chat in Window", "openChatWindow", "o", M{M::command, M::shift}),
          separator(), item("Close Window", "performClose:", "w")}},
        {"Edit",
         {item("Undo", "undo:", "z"), item("Redo", "redo:", "z", M{M::command, M::shift}), separator(),
          item("Cut", "cut:", "x"), item("Copy", "copy:", "c"), item("Paste", "paste:", "v"),
          item("Select All", "selectAll:", "a"), separator(),
          {"Find…", "performTextFinderAction:", "f", M::command, false, 1}}},
        {"View", view},
        {"Window",
         {item("Minimize", "performMiniaturize:", "m"), item("Zoom", "performZoom:"), separator(),
          own("Daxel", "showWindow", "0"), separator(), item("Bring All to Front", "arrangeInFront:")}},
        {"Help", {own("Setup Guide", "setupGuide"), own("Privacy & Data", "openPrivacy")}},
    };
}

std::vector<MenuDescription> MainMenu::shownOnThisDesktop(std::vector<MenuDescription> menus) {
    static constexpr std::array<std::string_view, 7> nothingHere{
        "hide:",        "hideOtherApplications:",        "unhideAllApplications:",  "arrangeInFront:",
        "performZoom:", "orderFrontStandardAboutPanel:", "performTextFinderAction:"};
    std::vector<MenuDescription> shown;
    for (auto& menu : menus) {
        std::vector<MenuItemDescription> items;
        if (menu.title == "Help")
            // With the keys the desktop's applications give them: F1 and Ctrl+/.
            items = {own("Manual", "openManual", "F1", M{}), own("Keyboard Shortcuts", "showKeyboardShortcuts", "/"),
                     separator()};
        for (auto& item : menu.items) {
            if (std::find(nothingHere.begin(), nothingHere.end(), item.action) != nothingHere.end()) continue;
            // Linux applications quit with a plain "Quit".
            if (item.action == "terminate:") item.title = "Quit";
            if (item.isSeparator() && (items.empty() || items.back().isSeparator())) continue;
            items.push_back(std::move(item));
        }
        if (!items.empty() && items.back().isSeparator()) items.pop_back();
        if (items.empty()) continue;
        menu.items = std::move(items);
        shown.push_back(std::move(menu));
    }
    return shown;
}

std::optional<MainWindowSection> MainMenu::section(int tag) {
    for (auto s : allCases<MainWindowSection>())
        if (commandNumber(s) == tag) return s;
    return std::nullopt;
}

MenuItemValidation MainMenu::validateMenuItem(const MenuItemDescription& item, const MenuValidationContext& c) {
    if (!c.hasController) return {false, std::nullopt};
    const bool key = c.windowIsKey;
    if (item.action.empty()) return {true, std::nullopt};
    if (item.action == "showSection:") {
        const auto s = section(item.tag);
        if (!s) return {false, std::nullopt};
        return {key && c.availability.contains(*s), *s == c.currentSection};
    }
    if (item.action == "togglePalette") return {key, std::nullopt};
    if (item.action == "goBack") return {key && c.canGoBack, std::nullopt};
    if (item.action == "goForward") return {key && c.canGoForward, std::nullopt};
    if (item.action == "newChat" || item.action == "openChatWindow") return {key && c.availability.hasChat, std::nullopt};
    return {true, std::nullopt};
}

std::string MainMenu::manualHelp(const InstalledManual& installed) {
    const std::string page = "Read the manual in a terminal with \u201cman corvan-daxel\u201d";
    const std::string readme = installed.readmeFolder.empty()
                                   ? std::string()
                                   : "open README.md in " + installed.readmeFolder + " with a text editor";
    std::string help = "No program that shows manuals is installed. ";
    if (installed.manualPage && !readme.empty()) return help + page + ", or " + readme + ".";
    if (installed.manualPage) return help + page + ".";
    if (!readme.empty()) return help + "Read the manual: " + readme + ".";
    return "No manual is installed with this copy of corvan-daxel, which runs from the folder it was built in. "
           "Read README.md at the top of its source folder, or install it with \u201cmake install\u201d and read "
           "the manual with \u201cman corvan-daxel\u201d.";
}

}  // namespace daxel::ui
