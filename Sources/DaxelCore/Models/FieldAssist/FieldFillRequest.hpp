#pragma once
// One Rader Ivadev fill from the user's action to the text written into the field: the kind of
// fill asked for, the permission issued for it, the request handed to the fill service, and the
// receipt of what was written where.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Models/Insertion/InsertionPlacement.hpp"
#include "DaxelCore/Models/Runtime/InsertionTarget.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/UUID.hpp"

namespace daxel {

/// What kind of fill the user asked for. `regenerate`, `shorter` and `longer` work from the text
/// of the fill being revised.
struct FieldFillVariant {
    struct Initial {
        static constexpr std::string_view caseName = "initial";
        bool operator==(const Initial&) const = default;
    };
    struct Regenerate {
        static constexpr std::string_view caseName = "regenerate";
        bool operator==(const Regenerate&) const = default;
    };
    struct Shorter {
        static constexpr std::string_view caseName = "shorter";
        bool operator==(const Shorter&) const = default;
    };
    struct Longer {
        static constexpr std::string_view caseName = "longer";
        bool operator==(const Longer&) const = default;
    };
    /// Follows the instruction typed in the popover.
    struct Custom {
        static constexpr std::string_view caseName = "custom";
        std::string instruction;
        bool operator==(const Custom&) const = default;
    };
    using Value = std::variant<Initial, Regenerate, Shorter, Longer, Custom>;
    Value value;

    static FieldFillVariant initial() { return {Initial{}}; }
    static FieldFillVariant regenerate() { return {Regenerate{}}; }
    static FieldFillVariant shorter() { return {Shorter{}}; }
    static FieldFillVariant longer() { return {Longer{}}; }
    static FieldFillVariant custom(std::string instruction) { return {Custom{std::move(instruction)}}; }

    bool operator==(const FieldFillVariant&) const = default;
};
DAXEL_RECORD(FieldFillVariant::Initial)
DAXEL_RECORD(FieldFillVariant::Regenerate)
DAXEL_RECORD(FieldFillVariant::Shorter)
DAXEL_RECORD(FieldFillVariant::Longer)
DAXEL_RECORD(FieldFillVariant::Custom, instruction)
DAXEL_PAYLOAD_ENUM(FieldFillVariant)

/// The user action that issued a fill's authorization; recorded, never consulted.
enum class FieldAssistGesture {
    click,          ///< the mark beside the field, or "Fill from memory" in its popover
    popoverAction,  ///< another version, shorter, longer or a custom instruction
    keyboard,       ///< the fill shortcut
};
DAXEL_ENUM(FieldAssistGesture, (click, "click"), (popoverAction, "popover_action"), (keyboard, "keyboard"))

/// The permission to write into one field, issued for one user action, valid for a short time.
struct FieldAssistAuthorization {
    using Gesture = FieldAssistGesture;

    /// The longest time, in seconds, after `issuedAt` at which it is still valid.
    static constexpr double validity = 45;
    /// How far, in seconds, `issuedAt` may lie ahead of the checking clock.
    static constexpr double allowedClockSkew = 5;

    UUID id;
    TypedID<FieldDescriptor> fieldID;
    Gesture gesture = Gesture::click;
    Date issuedAt;

    /// Valid for its own field only, from 5 seconds before `issuedAt` to 45 seconds after it,
    /// both ends included.
    bool isValid(const TypedID<FieldDescriptor>& field, Date now) const {
        return fieldID == field && now.secondsSince(issuedAt) <= validity &&
               issuedAt.secondsSince(now) <= allowedClockSkew;
    }

    bool operator==(const FieldAssistAuthorization&) const = default;
};
DAXEL_RECORD(FieldAssistAuthorization, id, fieldID, gesture, issuedAt)

/// What was written where by one fill; `targetToken` identifies it.
struct FieldInsertionReceipt {
    TypedID<FieldDescriptor> fieldID;
    UUID targetToken;
    AppIdentity app;  ///< its name is the one undo messages show
    std::string insertedText;
    std::optional<std::string> previousText{};  ///< the field's text before, when known
    InsertionPlacement placement = InsertionPlacement::atCaret;
    /// The clipboard copy means nothing was written into the field.
    InsertionOutcome outcome = InsertionOutcome::insertedViaAccessibility();
    Date insertedAt;
    bool operator==(const FieldInsertionReceipt&) const = default;
};
DAXEL_RECORD(FieldInsertionReceipt, fieldID, targetToken, app, insertedText, previousText, placement, outcome,
             insertedAt)

/// What the Rader Ivadev engine hands to the fill service.
struct FieldFillRequest {
    FieldDescriptor field;
    FieldFillVariant variant;
    /// The earlier fill this one revises and replaces.
    std::optional<FieldInsertionReceipt> replacing{};
    FieldAssistAuthorization authorization;
    /// False: the text is produced only and nothing is written.
    bool writeIntoField;
    bool operator==(const FieldFillRequest&) const = default;
};
DAXEL_RECORD(FieldFillRequest, field, variant, replacing, authorization, writeIntoField)

}  // namespace daxel
