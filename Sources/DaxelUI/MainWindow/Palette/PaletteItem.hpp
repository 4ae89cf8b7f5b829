#pragma once
// One row of the command palette and what choosing it does.

#include "DaxelCore/Models/MainWindow/NavigationDestination.hpp"
#include "DaxelCore/Models/Memory/NodeKind.hpp"

#include <optional>
#include <string>
#include <variant>

namespace daxel::ui {

/// The main window's commands, run by the scene (also from the File menu).
enum class PaletteCommand { newChat, openChatWindow, toggleCapture, exportData, setupGuide };
DAXEL_ENUM(PaletteCommand, (newChat, "newChat"), (openChatWindow, "openChatWindow"),
           (toggleCapture, "toggleCapture"), (exportData, "exportData"), (setupGuide, "setupGuide"))

struct PaletteAction {
    struct Navigate {
        NavigationDestination destination;
        bool operator==(const Navigate&) const = default;
    };
    struct Command {
        PaletteCommand command;
        bool operator==(const Command&) const = default;
    };
    std::variant<Navigate, Command> value;

    static PaletteAction navigate(NavigationDestination d) { return {Navigate{std::move(d)}}; }
    static PaletteAction command(PaletteCommand c) { return {Command{c}}; }
    bool operator==(const PaletteAction&) const = default;
};

struct PaletteItem {
    /// The row's group under the palette's headings.
    enum class Kind { section, action, conversation, entity, memory };

    /// A source prefix, a full stop and a key ("section.memory", "memory.<id>"): the row's
    /// identity, by which the selection survives a rebuild.
    std::string id;
    Kind kind = Kind::section;
    std::string title;
    std::optional<std::string> subtitle;
    std::string symbolName;
    /// Already written with the key symbols ("⌘N", "⇧⌘O", "⌘3").
    std::optional<std::string> shortcut;
    PaletteAction action;

    bool operator==(const PaletteItem&) const = default;
};

/// The symbol shown for each kind of graph entity (also by the entity lists of other sections).
namespace MainWindowSymbols {
std::string_view nodeKind(NodeKind kind);
}

}  // namespace daxel::ui
