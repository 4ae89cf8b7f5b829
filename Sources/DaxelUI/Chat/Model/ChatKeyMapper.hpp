#pragma once
// The composer's keys: which chat command a key press means (Return sends, Up edits the last
// question in an empty composer, Tab and Shift-Tab step through the modes, a few Command
// shortcuts act on the chat), and the scroll anchor that decides whether the transcript follows
// new content to the bottom.

#include <cstdint>
#include <optional>

#include "DaxelCore/Support/Hashing.hpp"
#include "DaxelUI/Input/KeyCommands.hpp"

namespace daxel::ui {

enum class ChatKeyCommand { send, editLast, escape, newChat, focusSearch, stop, openInWindow, nextMode, previousMode };

namespace ChatKeyMapper {

/// Key codes the chat needs beside those of `KeyCode`.
inline constexpr uint16_t n = 45;
inline constexpr uint16_t o = 31;
inline constexpr uint16_t period = 47;

/// The command of a press, or nothing. The modifier set must equal a row's set exactly.
std::optional<ChatKeyCommand> command(uint16_t keyCode, KeyModifiers modifiers, bool composerIsEmpty);
/// Commands that the application's menus also carry: the composer lets their key events go on.
bool isMenuEquivalent(ChatKeyCommand command);

}  // namespace ChatKeyMapper

/// Pinned to the bottom until the user scrolls away; then new content is only noted as unseen.
class ChatScrollAnchor {
public:
    /// Distances from the bottom up to this many points (inclusive) count as at the bottom.
    static constexpr double threshold = 36;

    ChatScrollAnchor() = default;

    bool isPinned() const noexcept { return isPinned_; }
    bool hasUnseenContent() const noexcept { return hasUnseenContent_; }

    /// The transcript's scroll geometry changed: its distance from the bottom and content height.
    void viewportChanged(double distanceFromBottom, double contentHeight);
    /// New content arrived; true when the caller should scroll to the bottom.
    bool contentDidGrow();
    void pin();

    bool operator==(const ChatScrollAnchor&) const = default;
    friend size_t hashValue(const ChatScrollAnchor& a) {
        return hashAll(a.isPinned_, a.hasUnseenContent_, a.lastContentHeight_);
    }

private:
    bool isPinned_ = true;
    bool hasUnseenContent_ = false;
    std::optional<double> lastContentHeight_;
};

}  // namespace daxel::ui
