#pragma once
// What a Rader Ivadev fill leaves behind for its undo: the field before and after the write, and
// where the new text sits.

#include <optional>
#include <string>
#include <utility>

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelInsertion/Abstractions/AccessibilityBackend.hpp"

namespace daxel::insertion {

struct FieldAssistUndoStart {
    ElementRef element;
    AppIdentity app;
    std::optional<std::string> before;
    std::optional<AXTextRange> selection;
};

struct FieldAssistUndoRecord {
    ElementRef element;
    AppIdentity app;
    std::optional<std::string> before;
    std::optional<std::string> after;
    std::optional<AXTextRange> insertedRange;
    std::optional<std::string> replacedText;
    std::optional<AXTextRange> selectionBefore;
    Date recordedAt;
};

namespace FieldAssistDiff {
struct Change {
    AXTextRange inserted;
    std::string replaced;
    bool operator==(const Change&) const = default;
};
/// Where the new text differs from the old, in UTF-16 units: the common prefix and suffix left
/// out (the suffix never reaching into the prefix).
Change change(std::string_view from, std::string_view to);
}  // namespace FieldAssistDiff

}  // namespace daxel::insertion
