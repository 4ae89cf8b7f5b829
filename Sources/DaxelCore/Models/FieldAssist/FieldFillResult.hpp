#pragma once
// What a finished fill produces, its history entry, the steps of a running fill, and the answer
// to an undo.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "DaxelCore/Models/FieldAssist/FieldFillOutcome.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/UUID.hpp"

namespace daxel {

/// The answer to one fill request, whatever happened.
struct FieldFillResult {
    TypedID<FieldDescriptor> requestFieldID;
    FieldFillVariant variant;
    FieldFillOutcome outcome;
    FieldFillExplanation explanation;
    Date startedAt;
    Date finishedAt;
    /// Text produced but not written into the field.
    std::optional<std::string> proposedText{};
    bool operator==(const FieldFillResult&) const = default;
};
DAXEL_RECORD(FieldFillResult, requestFieldID, variant, outcome, explanation, startedAt, finishedAt, proposedText)

/// The history entry of one finished fill; identified by `id`, equal only when all fields are.
struct FieldFillRecord {
    UUID id;
    FieldDescriptor field;
    FieldFillResult result;
    bool operator==(const FieldFillRecord&) const = default;
};
DAXEL_RECORD(FieldFillRecord, id, field, result)

/// The steps of a running fill, in the order they are reached.
enum class FieldFillPhase { readingField, searchingMemory, writing, inserting };
DAXEL_ENUM(FieldFillPhase, (readingField, "reading_field"), (searchingMemory, "searching_memory"),
           (writing, "writing"), (inserting, "inserting"))

/// The answer to an undo of a fill.
struct FieldUndoOutcome {
    /// The field's earlier text was written back.
    struct Restored {
        static constexpr std::string_view caseName = "restored";
        bool operator==(const Restored&) const = default;
    };
    /// The application's own Undo command was sent instead.
    struct SentUndoCommand {
        static constexpr std::string_view caseName = "sentUndoCommand";
        bool operator==(const SentUndoCommand&) const = default;
    };
    /// The field was edited since the fill, so it was left alone.
    struct FieldChangedSince {
        static constexpr std::string_view caseName = "fieldChangedSince";
        bool operator==(const FieldChangedSince&) const = default;
    };
    /// Undo could not be done; a complete sentence for the user.
    struct Unavailable {
        static constexpr std::string_view caseName = "unavailable";
        std::string reason;
        bool operator==(const Unavailable&) const = default;
    };
    using Value = std::variant<Restored, SentUndoCommand, FieldChangedSince, Unavailable>;
    Value value;

    static FieldUndoOutcome restored() { return {Restored{}}; }
    static FieldUndoOutcome sentUndoCommand() { return {SentUndoCommand{}}; }
    static FieldUndoOutcome fieldChangedSince() { return {FieldChangedSince{}}; }
    static FieldUndoOutcome unavailable(std::string reason) { return {Unavailable{std::move(reason)}}; }

    /// Only a restore or a sent Undo count as undone.
    bool countsAsUndone() const noexcept {
        return std::holds_alternative<Restored>(value) || std::holds_alternative<SentUndoCommand>(value);
    }
    bool operator==(const FieldUndoOutcome&) const = default;
};
DAXEL_RECORD(FieldUndoOutcome::Restored)
DAXEL_RECORD(FieldUndoOutcome::SentUndoCommand)
DAXEL_RECORD(FieldUndoOutcome::FieldChangedSince)
DAXEL_RECORD(FieldUndoOutcome::Unavailable, reason)
DAXEL_PAYLOAD_ENUM(FieldUndoOutcome)

}  // namespace daxel
