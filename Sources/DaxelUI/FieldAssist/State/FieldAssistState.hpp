#pragma once
// Everything Rader Ivadev knows at one moment (FieldAssistState), everything that can happen to
// it (FieldAssistInput) and everything it asks of the outside world (FieldAssistEffect). Plain
// values, compared field by field and never stored; only FieldAssistStateMachine changes a state.

#include "DaxelCore/Models/FieldAssist/FieldAssistSettings.hpp"
#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Models/FieldAssist/FieldFillOutcome.hpp"
#include "DaxelCore/Models/FieldAssist/FieldFillRequest.hpp"
#include "DaxelCore/Models/FieldAssist/FieldFillResult.hpp"
#include "DaxelCore/Models/FieldAssist/FieldFocusEvent.hpp"
#include "DaxelCore/Models/FieldAssist/FieldSuppressionReason.hpp"
#include "DaxelCore/Models/Memory/RecallDegradation.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/UUID.hpp"

#include <optional>
#include <string>
#include <variant>

namespace daxel::ui {

/// The short messages about the last action.
struct FieldAssistNotice {
    /// No language model could answer; the degradation says why.
    struct ModelUnavailable {
        RecallDegradation degradation;
        bool operator==(const ModelUnavailable&) const = default;
    };
    struct InsertionFailed {
        std::string message;
        bool operator==(const InsertionFailed&) const = default;
    };
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    struct UndoUnavailable {
        std::string reason;
        bool operator==(const UndoUnavailable&) const = default;
    };
    struct FieldChanged {
        bool operator==(const FieldChanged&) const = default;
    };
    struct AuthorizationExpired {
        bool operator==(const AuthorizationExpired&) const = default;
    };
    struct ModelDeclined {
        bool operator==(const ModelDeclined&) const = default;
    };
    struct CopiedToClipboard {
        bool operator==(const CopiedToClipboard&) const = default;
    };
    struct NotInserted {
        bool operator==(const NotInserted&) const = default;
    };
    struct EditedSince {
        bool operator==(const EditedSince&) const = default;
    };
    /// Kept for the popover's wording; the state machine never raises it.
    struct NoFocusedField {
        bool operator==(const NoFocusedField&) const = default;
    };
    using Value = std::variant<ModelUnavailable, InsertionFailed, Failed, UndoUnavailable, FieldChanged,
                               AuthorizationExpired, ModelDeclined, CopiedToClipboard, NotInserted, EditedSince,
                               NoFocusedField>;
    Value value;

    static FieldAssistNotice modelUnavailable(RecallDegradation d) { return {ModelUnavailable{std::move(d)}}; }
    static FieldAssistNotice insertionFailed(std::string m) { return {InsertionFailed{std::move(m)}}; }
    static FieldAssistNotice failed(std::string m) { return {Failed{std::move(m)}}; }
    static FieldAssistNotice undoUnavailable(std::string r) { return {UndoUnavailable{std::move(r)}}; }
    static FieldAssistNotice fieldChanged() { return {FieldChanged{}}; }
    static FieldAssistNotice authorizationExpired() { return {AuthorizationExpired{}}; }
    static FieldAssistNotice modelDeclined() { return {ModelDeclined{}}; }
    static FieldAssistNotice copiedToClipboard() { return {CopiedToClipboard{}}; }
    static FieldAssistNotice notInserted() { return {NotInserted{}}; }
    static FieldAssistNotice editedSince() { return {EditedSince{}}; }
    static FieldAssistNotice noFocusedField() { return {NoFocusedField{}}; }

    template <class Case>
    bool is() const noexcept {
        return std::holds_alternative<Case>(value);
    }
    bool operator==(const FieldAssistNotice&) const = default;
};

/// The face of the popover that is open.
struct FieldAssistPopoverMode {
    struct NoMemory {
        FieldNoMemoryReason reason;
        bool operator==(const NoMemory&) const = default;
    };
    struct Notice {
        FieldAssistNotice notice;
        bool operator==(const Notice&) const = default;
    };
    struct Options {
        bool operator==(const Options&) const = default;
    };
    struct Why {
        bool operator==(const Why&) const = default;
    };
    struct Instruction {
        bool operator==(const Instruction&) const = default;
    };
    struct Preview {
        bool operator==(const Preview&) const = default;
    };
    using Value = std::variant<NoMemory, Notice, Options, Why, Instruction, Preview>;
    Value value;

    static FieldAssistPopoverMode noMemory(FieldNoMemoryReason r) { return {NoMemory{std::move(r)}}; }
    static FieldAssistPopoverMode notice(FieldAssistNotice n) { return {Notice{std::move(n)}}; }
    static FieldAssistPopoverMode options() { return {Options{}}; }
    static FieldAssistPopoverMode why() { return {Why{}}; }
    static FieldAssistPopoverMode instruction() { return {Instruction{}}; }
    static FieldAssistPopoverMode preview() { return {Preview{}}; }

    template <class Case>
    bool is() const noexcept {
        return std::holds_alternative<Case>(value);
    }
    bool operator==(const FieldAssistPopoverMode&) const = default;
};

/// What the button is doing now.
struct FieldAssistPhase {
    /// The field is being read or a fill runs; `stage` is the stage last reported.
    struct Working {
        std::optional<FieldFillPhase> stage;
        bool operator==(const Working&) const = default;
    };
    /// A fill was written into the field.
    struct Filled {
        bool showsUndo = true;
        bool operator==(const Filled&) const = default;
    };
    struct NoMemory {
        FieldNoMemoryReason reason;
        bool operator==(const NoMemory&) const = default;
    };
    struct Notice {
        FieldAssistNotice notice;
        bool operator==(const Notice&) const = default;
    };
    /// No usable field, or Rader Ivadev keeps away from it: the button is not drawn.
    struct Hidden {
        bool operator==(const Hidden&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Undoing {
        bool operator==(const Undoing&) const = default;
    };
    using Value = std::variant<Working, Filled, NoMemory, Notice, Hidden, Idle, Undoing>;
    Value value;

    static FieldAssistPhase working(std::optional<FieldFillPhase> stage) { return {Working{stage}}; }
    static FieldAssistPhase filled(bool showsUndo) { return {Filled{showsUndo}}; }
    static FieldAssistPhase noMemory(FieldNoMemoryReason r) { return {NoMemory{std::move(r)}}; }
    static FieldAssistPhase notice(FieldAssistNotice n) { return {Notice{std::move(n)}}; }
    static FieldAssistPhase hidden() { return {Hidden{}}; }
    static FieldAssistPhase idle() { return {Idle{}}; }
    static FieldAssistPhase undoing() { return {Undoing{}}; }

    template <class Case>
    bool is() const noexcept {
        return std::holds_alternative<Case>(value);
    }
    template <class Case>
    const Case* as() const noexcept {
        return std::get_if<Case>(&value);
    }
    bool operator==(const FieldAssistPhase&) const = default;
};

/// One request of the user to fill: a click, the fill shortcut, a popover action or an
/// instruction.
struct FieldAssistIntent {
    UUID id;
    FieldFillVariant variant;
    FieldAssistGesture gesture = FieldAssistGesture::click;
    /// The earlier fill whose text the new one replaces.
    std::optional<FieldInsertionReceipt> replacing{};
    bool operator==(const FieldAssistIntent&) const = default;
};

/// The text most recently produced for the field.
struct FieldAssistFill {
    TypedID<FieldDescriptor> fieldID;
    std::string text;
    /// None when the text was not written into the field.
    std::optional<FieldInsertionReceipt> receipt{};
    FieldFillVariant variant;
    bool operator==(const FieldAssistFill&) const = default;
};

struct FieldAssistState {
    std::optional<FieldDescriptor> field{};
    FieldAssistPhase phase = FieldAssistPhase::hidden();
    std::optional<FieldSuppressionReason> suppression{};
    /// Put away for the moment (another application or Space is active); the field is kept.
    bool isSuspended = false;
    /// The activation whose reading of the field is outstanding.
    std::optional<FieldAssistIntent> pendingIntent{};
    /// The fill that runs now.
    std::optional<UUID> activeRequest{};
    /// A fill begun by the shortcut whose field has not been focused again since: the shortcut's
    /// own key grab takes the focus from the other application's window for a moment, and that
    /// blur does not end the fill.
    bool awaitsRefocusAfterShortcut = false;
    std::optional<FieldAssistFill> lastFill{};
    std::optional<FieldFillResult> lastResult{};
    std::optional<FieldAssistPopoverMode> popover{};
    /// Number of the newest reset timer; any other number is stale.
    int resetGeneration = 0;
    FieldAssistSettings settings{};

    /// A new state with nothing known yet and the given settings.
    static FieldAssistState initial(FieldAssistSettings settings) {
        FieldAssistState state;
        state.settings = std::move(settings);
        return state;
    }

    /// The button is drawn: a field with a known frame, not suspended, not hidden.
    bool isVisible() const {
        return field && field->frame && !isSuspended && !phase.is<FieldAssistPhase::Hidden>();
    }

    bool operator==(const FieldAssistState&) const = default;
};

/// The fourteen things that can happen to Rader Ivadev.
struct FieldAssistInput {
    struct Focus {
        FieldFocusEvent event;
        bool operator==(const Focus&) const = default;
    };
    struct SettingsChanged {
        FieldAssistSettings settings;
        bool operator==(const SettingsChanged&) const = default;
    };
    struct Activate {
        FieldAssistIntent intent;
        bool operator==(const Activate&) const = default;
    };
    /// The answer to a readField: the field found, if any, for the intent it was read for.
    struct FieldRead {
        std::optional<FieldDescriptor> field;
        FieldAssistIntent intent;
        Date at;
        bool operator==(const FieldRead&) const = default;
    };
    struct Progress {
        UUID id;
        FieldFillPhase stage;
        bool operator==(const Progress&) const = default;
    };
    struct Finished {
        UUID id;
        FieldFillResult result;
        bool operator==(const Finished&) const = default;
    };
    struct UndoFinished {
        FieldUndoOutcome outcome;
        bool operator==(const UndoFinished&) const = default;
    };
    struct ResetTimerFired {
        int generation = 0;
        bool operator==(const ResetTimerFired&) const = default;
    };
    struct OpenPopover {
        FieldAssistPopoverMode mode;
        bool operator==(const OpenPopover&) const = default;
    };
    struct SubmitInstruction {
        std::string text;
        bool operator==(const SubmitInstruction&) const = default;
    };
    struct Suspend {
        bool operator==(const Suspend&) const = default;
    };
    struct Undo {
        bool operator==(const Undo&) const = default;
    };
    struct Cancel {
        bool operator==(const Cancel&) const = default;
    };
    struct ClosePopover {
        bool operator==(const ClosePopover&) const = default;
    };
    using Value = std::variant<Focus, SettingsChanged, Activate, FieldRead, Progress, Finished, UndoFinished,
                               ResetTimerFired, OpenPopover, SubmitInstruction, Suspend, Undo, Cancel, ClosePopover>;
    Value value;

    static FieldAssistInput focus(FieldFocusEvent e) { return {Focus{std::move(e)}}; }
    static FieldAssistInput settingsChanged(FieldAssistSettings s) { return {SettingsChanged{std::move(s)}}; }
    static FieldAssistInput activate(FieldAssistIntent i) { return {Activate{std::move(i)}}; }
    static FieldAssistInput fieldRead(std::optional<FieldDescriptor> f, FieldAssistIntent i, Date at) {
        return {FieldRead{std::move(f), std::move(i), at}};
    }
    static FieldAssistInput progress(UUID id, FieldFillPhase stage) { return {Progress{id, stage}}; }
    static FieldAssistInput finished(UUID id, FieldFillResult r) { return {Finished{id, std::move(r)}}; }
    static FieldAssistInput undoFinished(FieldUndoOutcome o) { return {UndoFinished{std::move(o)}}; }
    static FieldAssistInput resetTimerFired(int generation) { return {ResetTimerFired{generation}}; }
    static FieldAssistInput openPopover(FieldAssistPopoverMode m) { return {OpenPopover{std::move(m)}}; }
    static FieldAssistInput submitInstruction(std::string t) { return {SubmitInstruction{std::move(t)}}; }
    static FieldAssistInput suspend() { return {Suspend{}}; }
    static FieldAssistInput undo() { return {Undo{}}; }
    static FieldAssistInput cancel() { return {Cancel{}}; }
    static FieldAssistInput closePopover() { return {ClosePopover{}}; }

    template <class Case>
    const Case* as() const noexcept {
        return std::get_if<Case>(&value);
    }
    bool operator==(const FieldAssistInput&) const = default;
};

/// The six things the state machine asks of the outside world, performed in list order.
struct FieldAssistEffect {
    /// Read the focused field (after a short pause when `afterRefocus`) and send fieldRead.
    struct ReadField {
        FieldAssistIntent intent;
        bool afterRefocus = false;
        bool operator==(const ReadField&) const = default;
    };
    /// Run the fill; report its stages as progress(id, ...) and its end as finished(id, ...).
    struct StartFill {
        FieldFillRequest request;
        UUID id;
        bool operator==(const StartFill&) const = default;
    };
    struct CancelFill {
        UUID id;
        bool operator==(const CancelFill&) const = default;
    };
    struct Undo {
        FieldInsertionReceipt receipt;
        bool operator==(const Undo&) const = default;
    };
    /// Replace any pending reset timer by one that sends resetTimerFired(generation) after
    /// `after` seconds.
    struct ScheduleReset {
        double after = 0;
        int generation = 0;
        bool operator==(const ScheduleReset&) const = default;
    };
    struct Announce {
        std::string text;
        bool operator==(const Announce&) const = default;
    };
    using Value = std::variant<ReadField, StartFill, CancelFill, Undo, ScheduleReset, Announce>;
    Value value;

    static FieldAssistEffect readField(FieldAssistIntent i, bool afterRefocus) {
        return {ReadField{std::move(i), afterRefocus}};
    }
    static FieldAssistEffect startFill(FieldFillRequest r, UUID id) { return {StartFill{std::move(r), id}}; }
    static FieldAssistEffect cancelFill(UUID id) { return {CancelFill{id}}; }
    static FieldAssistEffect undo(FieldInsertionReceipt r) { return {Undo{std::move(r)}}; }
    static FieldAssistEffect scheduleReset(double after, int generation) { return {ScheduleReset{after, generation}}; }
    static FieldAssistEffect announce(std::string t) { return {Announce{std::move(t)}}; }

    template <class Case>
    const Case* as() const noexcept {
        return std::get_if<Case>(&value);
    }
    bool operator==(const FieldAssistEffect&) const = default;
};

}  // namespace daxel::ui
