#pragma once
// One act of writing text into another application's focused field: where it goes, how a plain
// insertion treats the selection, how the text arrived, and text the user had selected.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/UUID.hpp"

namespace daxel {

/// A captured destination for text.
struct InsertionTarget {
    UUID token;  ///< made fresh for each capture; authorizations and records name the target by it
    AppIdentity app;
    Date capturedAt;
    bool isEditable = false;
    bool supportsAccessibilityInsertion = false;
    std::optional<std::string> windowTitle;
    bool operator==(const InsertionTarget&) const = default;
};
DAXEL_RECORD(InsertionTarget, token, app, capturedAt, isEditable, supportsAccessibilityInsertion, windowTitle)

enum class InsertionMode { replaceSelection, atCursor };
DAXEL_ENUM(InsertionMode, (replaceSelection, "replace_selection"), (atCursor, "at_cursor"))

/// How inserted text arrived.
struct InsertionOutcome {
    struct InsertedViaAccessibility {
        static constexpr std::string_view caseName = "insertedViaAccessibility";
        bool operator==(const InsertedViaAccessibility&) const = default;
    };
    struct PastedViaClipboard {
        static constexpr std::string_view caseName = "pastedViaClipboard";
        bool clipboardRestored = false;
        bool operator==(const PastedViaClipboard&) const = default;
    };
    /// A paste was sent but its arrival could not be confirmed; the text is still on the clipboard.
    struct PasteUnconfirmed {
        static constexpr std::string_view caseName = "pasteUnconfirmed";
        bool operator==(const PasteUnconfirmed&) const = default;
    };
    /// The application accepts no direct insertion; the text was only put on the clipboard.
    struct CopiedToClipboard {
        static constexpr std::string_view caseName = "copiedToClipboard";
        bool operator==(const CopiedToClipboard&) const = default;
    };
    using Value = std::variant<InsertedViaAccessibility, PastedViaClipboard, PasteUnconfirmed, CopiedToClipboard>;
    Value value;

    static InsertionOutcome insertedViaAccessibility() { return {InsertedViaAccessibility{}}; }
    static InsertionOutcome pastedViaClipboard(bool clipboardRestored) { return {PastedViaClipboard{clipboardRestored}}; }
    static InsertionOutcome pasteUnconfirmed() { return {PasteUnconfirmed{}}; }
    static InsertionOutcome copiedToClipboard() { return {CopiedToClipboard{}}; }

    bool operator==(const InsertionOutcome&) const = default;
};
DAXEL_RECORD(InsertionOutcome::InsertedViaAccessibility)
DAXEL_RECORD(InsertionOutcome::PastedViaClipboard, clipboardRestored)
DAXEL_RECORD(InsertionOutcome::PasteUnconfirmed)
DAXEL_RECORD(InsertionOutcome::CopiedToClipboard)
DAXEL_PAYLOAD_ENUM(InsertionOutcome)

/// Text selected in another application.
struct SelectedText {
    std::string text;
    AppIdentity app;
    Date readAt;
    bool operator==(const SelectedText&) const = default;
};
DAXEL_RECORD(SelectedText, text, app, readAt)

}  // namespace daxel
