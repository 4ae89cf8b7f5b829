#include "DaxelUI/Input/KeyCommands.hpp"

namespace daxel::ui {

std::optional<DaxelKeyCommand> KeyCommandMapper::command(uint16_t keyCode, KeyModifiers modifiers) {
    const KeyModifiers counted = modifiers & KeyModifiers{KeyModifiers::command, KeyModifiers::shift,
                                                          KeyModifiers::option, KeyModifiers::control};
    if (counted.isEmpty()) {
        switch (keyCode) {
        case KeyCode::returnKey:
        case KeyCode::keypadEnter: return DaxelKeyCommand::submit;
        case KeyCode::escape: return DaxelKeyCommand::escape;
        case KeyCode::upArrow: return DaxelKeyCommand::moveUp;
        case KeyCode::downArrow: return DaxelKeyCommand::moveDown;
        default: return std::nullopt;
        }
    }
    if (counted == KeyModifiers::command) {
        switch (keyCode) {
        case KeyCode::k: return DaxelKeyCommand::newQuery;
        case KeyCode::comma: return DaxelKeyCommand::openSettings;
        case KeyCode::e: return DaxelKeyCommand::openExplorer;
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

bool KeyCommandMapper::shouldIntercept(DaxelKeyCommand command, bool editingMultilineText) {
    if (!editingMultilineText) return true;
    switch (command) {
    case DaxelKeyCommand::submit:
    case DaxelKeyCommand::moveUp:
    case DaxelKeyCommand::moveDown: return false;
    default: return true;
    }
}

}  // namespace daxel::ui
