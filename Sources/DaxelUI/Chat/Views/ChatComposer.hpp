#pragma once
// The composer's rules in plain C++: its placeholder, the send or stop button, the input's frame
// height, the measured height and when it is written, and the field chip's texts.

#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelUI/Chat/Model/ChatKeyMapper.hpp"
#include "DaxelUI/Views/Shared/DaxelTheme.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace daxel::ui {

namespace ComposerRules {

/// The input's placeholder; it is only drawn, never part of the text.
inline std::string placeholder(bool isEditingLastMessage, bool hasFieldContext, bool hasTurns) {
    if (isEditingLastMessage) return "Edit your message";
    if (hasFieldContext) return "Ask about this field";
    if (hasTurns) return "Reply";
    return "Ask your memory anything";
}

/// Empty means nothing is left once white space and line breaks are trimmed from both ends.
inline bool isEmpty(std::string_view composerText) { return Text::trimmingWhiteSpace(composerText).empty(); }

/// The round button at the end of the input row: stop while a reply streams, else send.
struct SendButton {
    std::string symbol;
    double symbolSize = 0;
    ThemeColor fill;
    ThemeColor symbolColor;
    bool enabled = true;
    std::string help;
    std::string accessibilityLabel;
    bool stopShortcut = false;  ///< Ctrl+. presses it
    bool operator==(const SendButton&) const = default;
};

inline SendButton sendButton(bool isStreaming, std::string_view composerText, bool highContrast = false) {
    if (isStreaming)
        return {"stop.fill", 9, {1, 1, 1, 0.16}, DaxelTheme::primaryText(highContrast), true, "Stop (\u2318.)",
                "Stop the reply", true};
    const bool empty = isEmpty(composerText);
    ThemeColor accent = DaxelTheme::accent;
    accent.opacity = 0.9;
    return {"arrow.up",
            11,
            empty ? ThemeColor{1, 1, 1, 0.1} : accent,
            empty ? DaxelTheme::tertiaryText(highContrast) : ThemeColor{0, 0, 0, 0.85},
            !empty,
            "Send (\u21A9)",
            "Send",
            false};
}

/// The input's frame: the measured height, at least one line, at most 96 points compact and 160
/// in a window (taller text scrolls inside).
inline double frameHeight(bool compact, double measured) { return std::min(compact ? 96.0 : 160.0, std::max(22.0, measured)); }

/// The text inset above and below the text.
inline constexpr double verticalInset = 3;

/// The natural height: the laid-out text, at least one line, and the inset above and below.
inline double measuredHeight(double usedHeight, double lineHeight) {
    return std::max(usedHeight, lineHeight) + 2 * verticalInset;
}

/// The height to write, when it moved by more than half a point.
inline std::optional<double> heightToWrite(double measured, double bound) {
    if (std::abs(measured - bound) > 0.5) return measured;
    return std::nullopt;
}

/// The chip above the input of a Rader Ivadev chat.
struct FieldChip {
    std::string description;  ///< “Email”
    std::string app;          ///< · Mail
    std::string accessibilityLabel;
    bool operator==(const FieldChip&) const = default;
};

inline FieldChip fieldChip(const FieldDescriptor& field) {
    const std::string best = field.bestDescription();
    return {"\u201C" + best + "\u201D", "\u00B7 " + field.app.name, "About the field " + best + " in " + field.app.name};
}

/// The key command's name as the views and their handlers see it.
inline std::string_view commandName(ChatKeyCommand command) {
    switch (command) {
        case ChatKeyCommand::send: return "send";
        case ChatKeyCommand::editLast: return "editLast";
        case ChatKeyCommand::escape: return "escape";
        case ChatKeyCommand::newChat: return "newChat";
        case ChatKeyCommand::focusSearch: return "focusSearch";
        case ChatKeyCommand::stop: return "stop";
        case ChatKeyCommand::openInWindow: return "openInWindow";
        case ChatKeyCommand::nextMode: return "nextMode";
        case ChatKeyCommand::previousMode: return "previousMode";
    }
    return "";
}

}  // namespace ComposerRules

}  // namespace daxel::ui
