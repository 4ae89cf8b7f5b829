#pragma once
// One user confirmation of an insertion: it binds one exact text to one captured target and one
// placement, for a short time. The text inserter checks it before writing anything and refuses
// an authorization it has already spent.

#include <string>
#include <string_view>

#include "DaxelCore/Models/Insertion/InsertionPlacement.hpp"
#include "DaxelCore/Models/Runtime/InsertionTarget.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/UUID.hpp"

namespace daxel {

/// `atCursor` is `atCaret`; `replaceSelection` stays. `append` and `replaceField` have no mode.
constexpr InsertionPlacement placementFor(InsertionMode mode) noexcept {
    return mode == InsertionMode::atCursor ? InsertionPlacement::atCaret : InsertionPlacement::replaceSelection;
}

/// The user action that confirmed an insertion.
enum class InsertionTrigger {
    insertButton,      ///< Insert on the chat's draft card; also the inserter's mode-based insert
    keyboardShortcut,  ///< no caller issues it
    fieldAssist,       ///< a Rader Ivadev fill
    dictation,
};
DAXEL_ENUM(InsertionTrigger, (insertButton, "insert_button"), (keyboardShortcut, "keyboard_shortcut"),
           (fieldAssist, "field_assist"), (dictation, "dictation"))

struct InsertionAuthorization {
    using Trigger = InsertionTrigger;

    /// The longest age, in seconds, at which an authorization still counts.
    static constexpr double validity = 120;
    /// How far, in seconds, an authorization may be stamped ahead of the checking clock.
    static constexpr double allowedClockSkew = 5;

    UUID id;           ///< this one confirmation
    UUID targetToken;  ///< the token of the confirmed target
    std::string textDigest;  ///< `digest(text)`: 64 lower-case hexadecimal digits
    InsertionPlacement placement = InsertionPlacement::atCaret;
    Trigger trigger = Trigger::insertButton;
    Date issuedAt;

    /// A fresh authorization for the text, target and placement the user confirmed at `at`.
    static InsertionAuthorization userConfirmed(std::string_view text, const InsertionTarget& target,
                                                InsertionPlacement placement, Trigger trigger, Date at);
    /// The SHA-256 of the text's UTF-8 bytes as lower-case hexadecimal.
    static std::string digest(std::string_view text);

    /// Whether this authorization covers writing `text` into `target` at `placement` at the time
    /// `at`: the same token, placement and text digest, at most 120 seconds old and stamped at
    /// most 5 seconds ahead. Whether the id was already used is the inserter's rule.
    bool covers(std::string_view text, const InsertionTarget& target, InsertionPlacement placement, Date at) const;

    bool operator==(const InsertionAuthorization&) const = default;
};
DAXEL_RECORD(InsertionAuthorization, id, targetToken, textDigest, placement, trigger, issuedAt)

}  // namespace daxel
