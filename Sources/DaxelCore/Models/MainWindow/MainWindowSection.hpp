#pragma once
// The places of the main window: its sidebar sections and the panes of the Settings and the
// Privacy & Data sections. The raw texts are stored (the user-defaults key
// "mainWindow.lastSection") and never change.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

/// In sidebar and View-menu order.
enum class MainWindowSection {
    dashboard,
    chat,
    memory,
    graph,
    activity,
    writing,
    aboutYou,
    wiki,
    fieldAssist,
    privacy,
    settings,
};
DAXEL_ENUM(MainWindowSection, (dashboard, "dashboard"), (chat, "chat"), (memory, "memory"), (graph, "graph"),
           (activity, "activity"), (writing, "writing"), (aboutYou, "about_you"), (wiki, "wiki"),
           (fieldAssist, "field_assist"), (privacy, "privacy"), (settings, "settings"))

/// The section's identifier: its raw text.
inline std::string_view sectionID(MainWindowSection s) { return enumText(s); }
/// The section's position in the sidebar plus one (1 to 11), the View-menu item's tag.
constexpr int64_t commandNumber(MainWindowSection s) noexcept { return static_cast<int64_t>(s) + 1; }
/// The Command-key equivalent: the digit of the command number, absent past 9.
inline std::optional<std::string> commandKey(MainWindowSection s) {
    const int64_t n = commandNumber(s);
    if (n > 9) return std::nullopt;
    return std::to_string(n);
}

enum class SettingsPane { general, models, shortcuts, dictation, appearance, about };
DAXEL_ENUM(SettingsPane, (general, "general"), (models, "models"), (shortcuts, "shortcuts"),
           (dictation, "dictation"), (appearance, "appearance"), (about, "about"))

enum class PrivacyPane { exclusions, permissions, ledger, exportAndWipe };
DAXEL_ENUM(PrivacyPane, (exclusions, "exclusions"), (permissions, "permissions"), (ledger, "ledger"),
           (exportAndWipe, "export_and_wipe"))

}  // namespace daxel
