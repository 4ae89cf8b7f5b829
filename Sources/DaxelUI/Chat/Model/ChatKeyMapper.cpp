#include "DaxelUI/Chat/Model/ChatKeyMapper.hpp"

#include <cmath>

namespace daxel::ui {

std::optional<ChatKeyCommand> ChatKeyMapper::command(uint16_t keyCode, KeyModifiers modifiers, bool composerIsEmpty) {
    const KeyModifiers m = modifiers & KeyModifiers{KeyModifiers::command, KeyModifiers::shift, KeyModifiers::option,
                                                    KeyModifiers::control};
    const KeyModifiers none{};
    const KeyModifiers command = KeyModifiers::command;
    switch (keyCode) {
    case KeyCode::returnKey:
    case KeyCode::keypadEnter:
        if (m == none || m == command) return ChatKeyCommand::send;
        break;
    case o:
        if (m == KeyModifiers{KeyModifiers::command, KeyModifiers::shift}) return ChatKeyCommand::openInWindow;
        break;
    case KeyCode::k:
        if (m == command) return ChatKeyCommand::focusSearch;
        break;
    case n:
        if (m == command) return ChatKeyCommand::newChat;
        break;
    case period:
        if (m == command) return ChatKeyCommand::stop;
        break;
    case KeyCode::tab:
        if (m == none) return ChatKeyCommand::nextMode;
        if (m == KeyModifiers::shift) return ChatKeyCommand::previousMode;
        break;
    case KeyCode::escape:
        if (m == none) return ChatKeyCommand::escape;
        break;
    case KeyCode::upArrow:
        if (m == none && composerIsEmpty) return ChatKeyCommand::editLast;
        break;
    default:
        break;
    }
    return std::nullopt;
}

bool ChatKeyMapper::isMenuEquivalent(ChatKeyCommand command) {
    switch (command) {
    case ChatKeyCommand::newChat:
    case ChatKeyCommand::focusSearch:
    case ChatKeyCommand::stop:
    case ChatKeyCommand::openInWindow:
        return true;
    default:
        return false;
    }
}

void ChatScrollAnchor::viewportChanged(double distanceFromBottom, double contentHeight) {
    const auto previous = lastContentHeight_;
    lastContentHeight_ = contentHeight;
    if (distanceFromBottom <= threshold) {
        isPinned_ = true;
        hasUnseenContent_ = false;
    } else if (previous && std::abs(*previous - contentHeight) <= 0.5) {
        isPinned_ = false;
    }
}

bool ChatScrollAnchor::contentDidGrow() {
    if (isPinned_) return true;
    hasUnseenContent_ = true;
    return false;
}

void ChatScrollAnchor::pin() {
    isPinned_ = true;
    hasUnseenContent_ = false;
}

}  // namespace daxel::ui
