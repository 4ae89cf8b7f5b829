#pragma once
// The rules of the pieces around a conversation, in plain C++: the empty state's title and
// subtitle, the footer's keyboard hints, the headers' labels, the keyboard commands of the panel
// chat and of the window chat, the copy action both surfaces hand down and the workspace's
// columns. The texts stay as the system writes them; the views show them through the platform's
// wording.

#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelUI/Chat/ViewModels/ChatSessionStore.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <memory>

#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

namespace ChatEmptyStateRules {

inline std::string title(const std::optional<FieldDescriptor>& fieldContext) {
    if (!fieldContext) return "Ask your memory";
    return "Fill \u201C" + fieldContext->bestDescription() + "\u201D";
}

inline std::string subtitle(bool hasFieldContext, bool hasExamples) {
    if (hasFieldContext)
        return "Daxel searches your memory and drafts a value you review. Nothing is typed into the field until you "
               "press Insert.";
    if (hasExamples) return "Answers come from what you\u2019ve seen and done on this Mac, with the sources they used.";
    return "Nothing is in your memory yet. As you work, Daxel keeps what you see on screen, and you can ask about it "
           "here.";
}

}  // namespace ChatEmptyStateRules

namespace ChatFooterRules {

/// The keyboard hints under the composer; a toast replaces the whole line (the view's).
inline std::vector<std::string> hints(bool isStreaming, bool canEditLast, bool compact) {
    if (isStreaming) return {"\u2318. Stop"};
    std::vector<std::string> out{"\u21A9 Send", "\u21E7\u21A9 New line"};
    if (canEditLast) out.push_back("\u2191 Edit");
    out.push_back(compact ? "esc Close" : "\u2318N New");
    return out;
}

}  // namespace ChatFooterRules

namespace ChatHeaderRules {

/// The panel's title button: its symbol, text, whether the down chevron follows, and its names.
struct TitleButton {
    std::string symbol;
    std::string text;
    bool showsDownChevron = false;
    std::string accessibilityLabel;
    std::string help;
    bool operator==(const TitleButton&) const = default;
};

inline TitleButton titleButton(bool isShowingHistory, const std::string& title) {
    if (isShowingHistory) return {"chevron.left", "Chats", false, "Back to the chat", "Back to the chat (\u2318K)"};
    return {"bubble.left.and.text.bubble.right", title, true, "Chat history, current chat " + title,
            "Chat history (\u2318K)"};
}

/// An icon button's tooltip: its name and, in parentheses, its shortcut.
inline std::string iconHelp(const std::string& label, const std::string& shortcut) {
    return label + " (" + shortcut + ")";
}

inline std::string modelMenuAccessibilityLabel(const std::string& currentLabel) { return "Model, " + currentLabel; }
inline constexpr const char* modelMenuHelp = "Model for this chat";

/// The model menu's options in order (the standard model, then the stronger one, or the provider's
/// models), every one after the first marked as for this chat only.
inline std::vector<std::string> modelOptions(std::vector<std::string> labels) {
    for (std::size_t i = 1; i < labels.size(); ++i) labels[i] += " for this chat";
    return labels;
}

}  // namespace ChatHeaderRules

/// What a handled command asks of the window around the chat.
enum class ChatWindowEffect { none, clearFocus, nextKeyView, previousKeyView, dismiss, openWindow };

struct ChatKeyOutcome {
    bool handled = false;
    ChatWindowEffect effect = ChatWindowEffect::none;
    bool operator==(const ChatKeyOutcome&) const = default;
};

namespace ChatSurfaceKeys {

inline ChatKeyOutcome done(ChatWindowEffect effect = ChatWindowEffect::none) { return {true, effect}; }

/// The commands both surfaces handle alike, on `chat`; none for the others.
inline std::optional<ChatKeyOutcome> shared(ChatKeyCommand command, ChatSessionStore& sessions, ChatViewModel& chat) {
    switch (command) {
        case ChatKeyCommand::send: chat.send(); return done();
        case ChatKeyCommand::editLast:
            if (!chat.canEditLast()) return ChatKeyOutcome{};
            chat.beginEditingLast();
            return done();
        case ChatKeyCommand::newChat: sessions.newChat(); return done();
        case ChatKeyCommand::stop: chat.stop(); return done();
        case ChatKeyCommand::nextMode: return done(ChatWindowEffect::nextKeyView);
        case ChatKeyCommand::previousMode: return done(ChatWindowEffect::previousKeyView);
        default: return std::nullopt;
    }
}

/// The compact chat of the panel, acting on the store's current chat. Escape closes the panel
/// when the chat has nothing to cancel.
inline ChatKeyOutcome panel(ChatKeyCommand command, ChatSessionStore& sessions) {
    const auto chat = *sessions.current();
    if (auto outcome = shared(command, sessions, *chat)) return *outcome;
    switch (command) {
        case ChatKeyCommand::escape:
            return sessions.handleEscape() ? done() : done(ChatWindowEffect::dismiss);
        case ChatKeyCommand::focusSearch: sessions.toggleHistory(); return done();
        case ChatKeyCommand::openInWindow: return done(ChatWindowEffect::openWindow);
        default: return {};
    }
}

/// The chat of a window, acting on `chat`. Escape takes the focus away from the composer when
/// the chat has nothing to cancel.
inline ChatKeyOutcome window(ChatKeyCommand command, ChatSessionStore& sessions, ChatViewModel& chat) {
    if (auto outcome = shared(command, sessions, chat)) return *outcome;
    switch (command) {
        case ChatKeyCommand::escape: return chat.handleEscape() ? done() : done(ChatWindowEffect::clearFocus);
        case ChatKeyCommand::focusSearch: sessions.list().focusSearch(); return done();
        default: return {};
    }
}

}  // namespace ChatSurfaceKeys

/// The copy action a surface hands to every view below it: nothing for an empty text or a chat
/// that is gone; else the host copies the text and the chat confirms it.
inline void chatCopy(const std::weak_ptr<ChatViewModel>& chat, const std::string& text) {
    const auto shown = chat.lock();
    if (!shown || text.empty()) return;
    shown->actions.copy(text);
    shown->showToast("Copied.", std::chrono::seconds(3));
}

namespace ChatWorkspaceLayout {
inline constexpr double historyWidth = 250;
inline constexpr double separatorWidth = 1;
/// The conversation column's width in a workspace `width` wide.
inline double conversationWidth(double width) { return std::max(0.0, width - historyWidth - separatorWidth); }
}  // namespace ChatWorkspaceLayout

}  // namespace daxel::ui
