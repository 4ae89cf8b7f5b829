#pragma once
// What the Rader Ivadev button shows for a state, and every sentence Rader Ivadev says. Pure
// functions of their arguments.
//
// The wording lives here and nowhere else; the state machine, the popover and the settings pane
// take their texts from FieldAssistText. The texts keep the key symbols of the original wording
// in this file's tables; what a function returns names chords with the Linux keys ("⌘V" reads
// "Ctrl+V"), through PlatformWording::forDisplay.

#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Models/FieldAssist/FieldFillOutcome.hpp"
#include "DaxelCore/Models/FieldAssist/FieldSuppressionReason.hpp"
#include "DaxelCore/Models/Memory/RecallDegradation.hpp"
#include "DaxelUI/FieldAssist/State/FieldAssistState.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace daxel::ui {

/// How the logo is drawn.
enum class FieldAssistMarkStyle { idle, working, success, hollow, slashed, attention };

/// What clicking the chip does.
struct FieldAssistChipAction {
    struct OpenPopover {
        FieldAssistPopoverMode mode;
        bool operator==(const OpenPopover&) const = default;
    };
    struct Undo {
        bool operator==(const Undo&) const = default;
    };
    struct None {
        bool operator==(const None&) const = default;
    };
    using Value = std::variant<OpenPopover, Undo, None>;
    Value value;

    static FieldAssistChipAction openPopover(FieldAssistPopoverMode m) { return {OpenPopover{std::move(m)}}; }
    static FieldAssistChipAction undo() { return {Undo{}}; }
    static FieldAssistChipAction none() { return {None{}}; }

    template <class Case>
    const Case* as() const noexcept {
        return std::get_if<Case>(&value);
    }
    bool operator==(const FieldAssistChipAction&) const = default;
};

/// The labelled capsule beside the logo.
struct FieldAssistChip {
    std::string text;
    /// A system symbol drawn before the words.
    std::optional<std::string> systemImage{};
    FieldAssistChipAction action = FieldAssistChipAction::none();
    std::string accessibilityLabel;
    bool operator==(const FieldAssistChip&) const = default;
};

struct FieldAssistPresentation {
    bool isVisible = false;
    FieldAssistMarkStyle mark = FieldAssistMarkStyle::idle;
    std::optional<FieldAssistChip> chip{};
    std::string accessibilityLabel;
    std::string accessibilityValue;
    std::string help;

    static FieldAssistPresentation make(const FieldAssistState& state);

    bool operator==(const FieldAssistPresentation&) const = default;
};

namespace FieldAssistText {

/// The wording of one notice.
struct NoticeText {
    std::string chip;
    /// Shown in the popover and announced.
    std::string message;
    FieldAssistMarkStyle mark = FieldAssistMarkStyle::attention;
    /// Seconds the notice stands before it is reset.
    double duration = 0;
    /// The popover offers to open the model settings.
    bool opensSettings = false;
    bool operator==(const NoticeText&) const = default;
};

/// The sentence for a reason to stay away; empty for the application itself.
std::string suppression(const FieldSuppressionReason& reason);
NoticeText notice(const FieldAssistNotice& notice);
NoticeText modelUnavailable(const RecallDegradation& degradation);
std::string noMemory(const FieldNoMemoryReason& reason, std::string_view label);
std::string inputType(FieldInputType type);
/// The missing fact as the user's own: "your " before it unless it already starts with an
/// article or a possessive.
std::string ownedPhrase(std::string_view text);

/// The name of a field in messages: its best description, or "this field" without one.
std::string fieldName(const std::optional<FieldDescriptor>& field);

}  // namespace FieldAssistText

}  // namespace daxel::ui
