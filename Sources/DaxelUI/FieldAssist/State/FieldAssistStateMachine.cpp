#include "DaxelUI/FieldAssist/State/FieldAssistStateMachine.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Voice/VoiceAppClassifier.hpp"
#include "DaxelUI/FieldAssist/Geometry/FieldAssistPlacement.hpp"
#include "DaxelUI/FieldAssist/State/FieldAssistPresentation.hpp"
#include "DaxelUI/FieldAssist/State/Overloaded.hpp"

namespace daxel::ui {

namespace {

using Effects = std::vector<FieldAssistEffect>;
using Phase = FieldAssistPhase;
using Input = FieldAssistInput;
using Notice = FieldAssistNotice;

constexpr double sameElementTolerance = 3;
constexpr double noMemorySeconds = 8;

bool sameElement(const FieldDescriptor& a, const FieldDescriptor& b) {
    return FieldAssistPlacement::isSameElement(a, b, sameElementTolerance);
}

/// A sent instruction waits for the keyboard to go back to the field's application.
bool instructionSent(const FieldAssistState& s) {
    return s.pendingIntent && std::holds_alternative<FieldFillVariant::Custom>(s.pendingIntent->variant.value) &&
           s.phase.is<Phase::Working>();
}

bool instructionOpen(const FieldAssistState& s) {
    if (s.popover && s.popover->is<FieldAssistPopoverMode::Instruction>()) return true;
    // The editor's own focus and its hand-back may still be reported once it is sent.
    return instructionSent(s);
}

Effects cancelRunning(FieldAssistState& s) {
    s.pendingIntent.reset();
    if (!s.activeRequest) return {};
    const UUID id = *s.activeRequest;
    s.activeRequest.reset();
    return {FieldAssistEffect::cancelFill(id)};
}

Effects detach(FieldAssistState& s, std::optional<FieldSuppressionReason> reason) {
    Effects effects = cancelRunning(s);
    s.awaitsRefocusAfterShortcut = false;
    s.field.reset();
    s.phase = Phase::hidden();
    s.suppression = std::move(reason);
    s.popover.reset();
    s.lastFill.reset();
    s.isSuspended = false;
    return effects;
}

Effects stop(FieldAssistState& s, bool announce) {
    if (!s.phase.is<Phase::Working>()) return {};
    Effects effects = cancelRunning(s);
    s.phase = s.field ? Phase::idle() : Phase::hidden();
    if (announce) effects.push_back(FieldAssistEffect::announce("Stopped. Nothing was written."));
    return effects;
}

Effects showNotice(FieldAssistState& s, Notice notice) {
    const auto text = FieldAssistText::notice(notice);
    s.phase = Phase::notice(std::move(notice));
    s.resetGeneration += 1;
    return {FieldAssistEffect::scheduleReset(text.duration, s.resetGeneration),
            FieldAssistEffect::announce(text.message)};
}

/// Nothing was written into the field: the text only went to the clipboard.
bool isCopyOnly(const FieldInsertionReceipt& receipt) {
    return std::holds_alternative<InsertionOutcome::CopiedToClipboard>(receipt.outcome.value);
}

/// The receipt of the last fill that a new fill may overwrite: none when the text was only put
/// on the clipboard.
std::optional<FieldInsertionReceipt> revisableReceipt(const FieldAssistState& s) {
    if (!s.lastFill || !s.lastFill->receipt) return std::nullopt;
    if (isCopyOnly(*s.lastFill->receipt)) return std::nullopt;
    return s.lastFill->receipt;
}

std::optional<FieldSuppressionReason> suppressionFor(const FieldAssistState& s, const FieldDescriptor& field) {
    return s.settings.suppression(field.app, VoiceAppClassifier::pageHost(field.url));
}

Effects handleFocus(FieldAssistState& s, const FieldFocusEvent& event) {
    using E = FieldFocusEvent;
    return std::visit(
        Overloaded{
            [&](const E::Focused& f) -> Effects {
                const FieldDescriptor& d = f.field;
                if (d.isSecure) return detach(s, FieldSuppressionReason::secureField());
                if (auto reason = suppressionFor(s, d)) return detach(s, std::move(reason));
                s.suppression.reset();
                s.isSuspended = false;
                if (s.field && sameElement(*s.field, d)) {
                    s.awaitsRefocusAfterShortcut = false;
                    s.field = d;
                    if (s.phase.is<Phase::Hidden>()) s.phase = Phase::idle();
                    return {};
                }
                // While a sent instruction waits for the keyboard to go back, the field's
                // application reports its field anew, under another identifier and, on a busy
                // desktop, without the label its first reading found: the pending reading, which
                // reads the field in full, tells whether it is still the field the instruction
                // was written for.
                if (instructionSent(s)) return {};
                Effects effects = cancelRunning(s);
                s.awaitsRefocusAfterShortcut = false;
                s.field = d;
                s.phase = Phase::idle();
                s.lastFill.reset();
                s.lastResult.reset();
                s.popover.reset();
                if (!effects.empty())
                    effects.push_back(FieldAssistEffect::announce("Stopped. Focus moved to another field."));
                return effects;
            },
            [&](const E::Moved& m) -> Effects {
                if (!s.field || s.field->id != m.fieldID) return {};
                s.field->frame = m.frame;
                s.isSuspended = false;
                return {};
            },
            [&](const E::Updated& u) -> Effects {
                if (!s.field) return {};
                if (s.field->id != u.field.id && !sameElement(*s.field, u.field)) return {};
                if (u.field.isSecure) return detach(s, FieldSuppressionReason::secureField());
                s.field = u.field;
                return {};
            },
            [&](const E::Blurred& b) -> Effects {
                if (instructionOpen(s)) return {};
                // The shortcut's key grab deactivates the window it was pressed in until the
                // keys are released; the field comes back focused.
                if (s.awaitsRefocusAfterShortcut && (s.pendingIntent || s.activeRequest)) return {};
                if (b.fieldID && (!s.field || s.field->id != *b.fieldID)) return {};
                return detach(s, std::nullopt);
            },
            [&](const E::Suppressed& r) -> Effects {
                if (instructionOpen(s) && r.reason.is<FieldSuppressionReason::OwnApp>()) return {};
                return detach(s, r.reason);
            },
        },
        event.value);
}

Effects activate(FieldAssistState& s, FieldAssistIntent intent) {
    if (s.phase.is<Phase::Working>()) return stop(s, true);
    if (s.phase.is<Phase::Undoing>()) return {};
    if (!s.field && intent.gesture != FieldAssistGesture::keyboard) return {};
    bool replaces = true;
    if (std::holds_alternative<FieldFillVariant::Initial>(intent.variant.value)) {
        const auto* filled = s.phase.as<Phase::Filled>();
        if (intent.gesture == FieldAssistGesture::click && filled && filled->showsUndo)
            intent.variant = FieldFillVariant::regenerate();
        else
            replaces = false;
    }
    if (replaces && !intent.replacing) intent.replacing = revisableReceipt(s);
    s.popover.reset();
    s.awaitsRefocusAfterShortcut = intent.gesture == FieldAssistGesture::keyboard;
    s.pendingIntent = intent;
    s.phase = Phase::working(FieldFillPhase::readingField);
    return {FieldAssistEffect::readField(std::move(intent), false)};
}

Effects fieldRead(FieldAssistState& s, const std::optional<FieldDescriptor>& read, const FieldAssistIntent& intent,
                  Date at) {
    if (!s.pendingIntent || s.pendingIntent->id != intent.id) return {};
    s.pendingIntent.reset();
    if (!read) {
        s.awaitsRefocusAfterShortcut = false;
        if (!s.field) {
            s.phase = Phase::hidden();
            return {FieldAssistEffect::announce("Click into a text field first, then try again.")};
        }
        return showNotice(s, Notice::fieldChanged());
    }
    if (read->isSecure) return detach(s, FieldSuppressionReason::secureField());
    if (auto reason = suppressionFor(s, *read)) {
        const std::string sentence = FieldAssistText::suppression(*reason);
        Effects effects = detach(s, std::move(reason));
        effects.push_back(FieldAssistEffect::announce(sentence));
        return effects;
    }
    if (s.field && sameElement(*s.field, *read)) {
        s.field = read;
    } else if (intent.gesture == FieldAssistGesture::keyboard) {
        s.field = read;
        s.lastFill.reset();
        s.lastResult.reset();
    } else {
        return showNotice(s, Notice::fieldChanged());
    }
    std::optional<FieldInsertionReceipt> replacing;
    if (intent.replacing && s.lastFill && s.lastFill->receipt == intent.replacing) replacing = intent.replacing;

    FieldFillRequest request{*read, intent.variant, std::move(replacing),
                             FieldAssistAuthorization{UUID::make(), read->id, intent.gesture, at}, true};
    const UUID id = UUID::make();
    s.activeRequest = id;
    s.phase = Phase::working(FieldFillPhase::readingField);
    s.isSuspended = false;
    s.suppression.reset();
    return {FieldAssistEffect::startFill(std::move(request), id),
            FieldAssistEffect::announce("Filling " + read->bestDescription() + ".")};
}

Effects finish(FieldAssistState& s, const FieldFillResult& result) {
    using O = FieldFillOutcome;
    s.activeRequest.reset();
    s.awaitsRefocusAfterShortcut = false;
    s.lastResult = result;
    const std::string name = FieldAssistText::fieldName(s.field);
    return std::visit(
        Overloaded{
            [&](const O::Filled& f) -> Effects {
                s.lastFill = FieldAssistFill{result.requestFieldID, f.text, f.receipt, result.variant};
                if (!f.receipt) {
                    s.popover = FieldAssistPopoverMode::preview();
                    return showNotice(s, Notice::notInserted());
                }
                if (isCopyOnly(*f.receipt))
                    return showNotice(s, Notice::copiedToClipboard());
                s.phase = Phase::filled(true);
                s.resetGeneration += 1;
                const std::string message =
                    std::holds_alternative<InsertionOutcome::PasteUnconfirmed>(f.receipt->outcome.value)
                        ? "Pasted into " + name + ", but it couldn't be confirmed. Check the field."
                        : "Filled " + name + ". Undo is available.";
                return {FieldAssistEffect::scheduleReset(s.settings.undoSeconds(), s.resetGeneration),
                        FieldAssistEffect::announce(message)};
            },
            [&](const O::NoMemory& n) -> Effects {
                s.phase = Phase::noMemory(n.reason);
                if (s.settings.showOptionsWhenMemoryMissing) s.popover = FieldAssistPopoverMode::noMemory(n.reason);
                s.resetGeneration += 1;
                return {FieldAssistEffect::scheduleReset(noMemorySeconds, s.resetGeneration),
                        FieldAssistEffect::announce(FieldAssistText::noMemory(n.reason, name))};
            },
            [&](const O::Refused& r) -> Effects {
                using R = FieldFillRefusal;
                return std::visit(Overloaded{
                                      [&](const R::Suppressed& p) -> Effects {
                                          Effects effects = detach(s, p.reason);
                                          effects.push_back(
                                              FieldAssistEffect::announce(FieldAssistText::suppression(p.reason)));
                                          return effects;
                                      },
                                      [&](const R::FieldChanged&) { return showNotice(s, Notice::fieldChanged()); },
                                      [&](const R::AuthorizationExpired&) {
                                          return showNotice(s, Notice::authorizationExpired());
                                      },
                                      [&](const R::ModelDeclined&) { return showNotice(s, Notice::modelDeclined()); },
                                  },
                                  r.refusal.value);
            },
            [&](const O::Failed& f) -> Effects {
                using F = FieldFillFailure;
                return std::visit(
                    Overloaded{
                        [&](const F::Cancelled&) -> Effects {
                            s.phase = Phase::idle();
                            return {};
                        },
                        [&](const F::ModelUnavailable& m) -> Effects {
                            if (std::holds_alternative<RecallDegradation::SendDeclined>(m.degradation.value)) {
                                s.phase = Phase::idle();
                                return {};
                            }
                            return showNotice(s, Notice::modelUnavailable(m.degradation));
                        },
                        [&](const F::InsertionFailed& i) { return showNotice(s, Notice::insertionFailed(i.message)); },
                        [&](const F::Other& o) { return showNotice(s, Notice::failed(o.message)); },
                    },
                    f.failure.value);
            },
        },
        result.outcome.value);
}

Effects undoFinished(FieldAssistState& s, const FieldUndoOutcome& outcome) {
    using U = FieldUndoOutcome;
    if (!s.phase.is<Phase::Undoing>()) return {};
    return std::visit(Overloaded{
                          [&](const U::Restored&) -> Effects {
                              s.lastFill.reset();
                              s.phase = Phase::idle();
                              return {FieldAssistEffect::announce("Restored the previous text.")};
                          },
                          [&](const U::SentUndoCommand&) -> Effects {
                              s.lastFill.reset();
                              s.phase = Phase::idle();
                              return {FieldAssistEffect::announce("Sent Undo to the app.")};
                          },
                          [&](const U::FieldChangedSince&) { return showNotice(s, Notice::editedSince()); },
                          [&](const U::Unavailable& u) { return showNotice(s, Notice::undoUnavailable(u.reason)); },
                      },
                      outcome.value);
}

Effects resetTimerFired(FieldAssistState& s, int generation) {
    if (generation != s.resetGeneration) return {};
    if (s.phase.is<Phase::Filled>() || s.phase.is<Phase::Notice>()) {
        s.phase = Phase::idle();
        if (s.popover && s.popover->is<FieldAssistPopoverMode::Notice>()) s.popover.reset();
    } else if (s.phase.is<Phase::NoMemory>()) {
        if (!(s.popover && s.popover->is<FieldAssistPopoverMode::NoMemory>())) s.phase = Phase::idle();
    }
    return {};
}

Effects closePopover(FieldAssistState& s) {
    s.popover.reset();
    if (s.phase.is<Phase::NoMemory>()) s.phase = Phase::idle();
    return {};
}

Effects submitInstruction(FieldAssistState& s, const std::string& text) {
    const std::string trimmed(Text::trimmingWhiteSpace(text));
    if (trimmed.empty() || !s.field) return closePopover(s);
    // An instruction never runs beside another fill or an undo: a running fill stops first (its
    // text would otherwise lose its undo), and an undo is left to finish.
    if (s.phase.is<Phase::Undoing>()) {
        s.popover.reset();
        return {};
    }
    Effects effects;
    if (s.phase.is<Phase::Working>()) effects = cancelRunning(s);
    s.popover.reset();
    FieldAssistIntent intent{UUID::make(), FieldFillVariant::custom(trimmed), FieldAssistGesture::popoverAction,
                             revisableReceipt(s)};
    s.pendingIntent = intent;
    s.phase = Phase::working(FieldFillPhase::readingField);
    effects.push_back(FieldAssistEffect::readField(std::move(intent), true));
    return effects;
}

}  // namespace

std::vector<FieldAssistEffect> FieldAssistStateMachine::reduce(FieldAssistState& s, const FieldAssistInput& input) {
    return std::visit(
        Overloaded{
            [&](const Input::Focus& f) { return handleFocus(s, f.event); },
            [&](const Input::SettingsChanged& c) -> Effects {
                s.settings = c.settings;
                if (!s.field) return {};
                if (auto reason = suppressionFor(s, *s.field)) return detach(s, std::move(reason));
                return {};
            },
            [&](const Input::Activate& a) { return activate(s, a.intent); },
            [&](const Input::FieldRead& r) { return fieldRead(s, r.field, r.intent, r.at); },
            [&](const Input::Progress& p) -> Effects {
                if (s.activeRequest == p.id && s.phase.is<Phase::Working>()) s.phase = Phase::working(p.stage);
                return {};
            },
            [&](const Input::Finished& f) -> Effects {
                if (s.activeRequest != f.id) return {};
                return finish(s, f.result);
            },
            [&](const Input::UndoFinished& u) { return undoFinished(s, u.outcome); },
            [&](const Input::ResetTimerFired& r) { return resetTimerFired(s, r.generation); },
            [&](const Input::OpenPopover& o) -> Effects {
                if (s.field) s.popover = o.mode;
                return {};
            },
            [&](const Input::SubmitInstruction& i) { return submitInstruction(s, i.text); },
            [&](const Input::Suspend&) -> Effects {
                if (instructionOpen(s)) return {};
                s.isSuspended = true;
                s.popover.reset();
                return {};
            },
            [&](const Input::Undo&) -> Effects {
                const auto* filled = s.phase.as<Phase::Filled>();
                if (!filled || !filled->showsUndo || !s.lastFill || !s.lastFill->receipt) return {};
                s.phase = Phase::undoing();
                s.popover.reset();
                return {FieldAssistEffect::undo(*s.lastFill->receipt)};
            },
            [&](const Input::Cancel&) -> Effects {
                if (s.popover) return closePopover(s);
                return stop(s, true);
            },
            [&](const Input::ClosePopover&) { return closePopover(s); },
        },
        input.value);
}

}  // namespace daxel::ui
