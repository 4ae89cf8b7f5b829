#include "DaxelUI/FieldAssist/State/FieldAssistPresentation.hpp"
#include "DaxelUI/FieldAssist/State/Overloaded.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/PlatformWording.hpp"

#include <array>

namespace daxel::ui {

namespace {

using Mark = FieldAssistMarkStyle;

/// The Linux form of a fixed text that names a chord in key symbols.
std::string chords(std::string_view text) { return PlatformWording::forDisplay(text); }

}  // namespace

std::string FieldAssistText::fieldName(const std::optional<FieldDescriptor>& field) {
    return field ? field->bestDescription() : std::string("this field");
}

std::string FieldAssistText::suppression(const FieldSuppressionReason& reason) {
    using R = FieldSuppressionReason;
    return std::visit(Overloaded{
                          [](const R::DisabledGlobally&) -> std::string { return "Rader Ivadev is off."; },
                          [](const R::DisabledForApp&) -> std::string { return "Rader Ivadev is off for this app."; },
                          [](const R::DisabledForSite& s) -> std::string { return "Rader Ivadev is off on " + s.host + "."; },
                          [](const R::SecureField&) -> std::string {
                              return "Password and other secure fields are never filled.";
                          },
                          [](const R::Excluded&) -> std::string {
                              return "This app or site is excluded, so Rader Ivadev stays away.";
                          },
                          [](const R::UnverifiedPage&) -> std::string {
                              return "The page address couldn't be read, so site rules couldn't be checked.";
                          },
                          [](const R::NotEditable&) -> std::string { return "This field can't be edited."; },
                          [](const R::NoAccessibility&) -> std::string {
                              return "This app doesn't expose its text fields to accessibility tools.";
                          },
                          [](const R::AccessibilityPermissionMissing&) -> std::string {
                              return "Rader Ivadev needs Accessibility access.";
                          },
                          [](const R::OwnApp&) -> std::string { return ""; },
                      },
                      reason.value);
}

FieldAssistText::NoticeText FieldAssistText::modelUnavailable(const RecallDegradation& degradation) {
    using D = RecallDegradation;
    const std::string needsModel = "Rader Ivadev needs a model. Turn on cloud AI in Settings.";
    return std::visit(
        Overloaded{
            [&](const D::NoProvider&) { return NoticeText{"Needs a model", needsModel, Mark::slashed, 4, true}; },
            [&](const D::CloudProcessingOff&) {
                return NoticeText{"Needs a model", needsModel, Mark::slashed, 4, true};
            },
            [](const D::SendDeclined&) { return NoticeText{"Not sent", "You chose not to send this.", Mark::idle, 3, false}; },
            [](const D::ProviderRejected& r) {
                const std::string message = r.status == 401 || r.status == 403
                                                ? r.provider + " rejected the API key. Check it in Settings."
                                                : r.provider + " rejected the request (" + std::to_string(r.status) + ").";
                return NoticeText{"Rejected", message, Mark::slashed, 4, true};
            },
            [](const D::RateLimited& r) {
                return NoticeText{"Try again", r.provider + " is busy right now. Try again shortly.", Mark::slashed, 4,
                                  false};
            },
            [](const D::ProviderUnavailable& r) {
                return NoticeText{"Offline", "Couldn't reach " + r.provider + ". Try again.", Mark::slashed, 4, false};
            },
            [](const D::UnusableModelOutput&) {
                return NoticeText{"Try again", "The model's reply couldn't be used. Try again.", Mark::attention, 4,
                                  false};
            },
            [](const D::EvidenceExcluded&) {
                return NoticeText{"Excluded",
                                  "The matching memory comes from apps or sites you excluded, so it wasn't sent.",
                                  Mark::attention, 4, false};
            },
            [](const D::Other& o) { return NoticeText{"Didn't work", o.description, Mark::slashed, 4, false}; },
        },
        degradation.value);
}

FieldAssistText::NoticeText FieldAssistText::notice(const FieldAssistNotice& notice) {
    using N = FieldAssistNotice;
    return std::visit(
        Overloaded{
            [](const N::ModelUnavailable& m) { return modelUnavailable(m.degradation); },
            [](const N::InsertionFailed& f) {
                return NoticeText{"Not written", "Couldn't write into the field. " + f.message, Mark::attention, 4,
                                  false};
            },
            [](const N::Failed& f) { return NoticeText{"Didn't work", f.message, Mark::attention, 4, false}; },
            [](const N::UndoUnavailable& u) {
                return NoticeText{"Can't undo",
                                  "Couldn't undo the fill. " + u.reason + chords(" Press ⌘Z in the app instead."),
                                  Mark::attention, 4, false};
            },
            [](const N::FieldChanged&) {
                return NoticeText{"Field changed",
                                  "The field changed before the text was ready, so nothing was written.",
                                  Mark::attention, 3, false};
            },
            [](const N::AuthorizationExpired&) {
                return NoticeText{"Timed out",
                                  "That took too long, so nothing was written. Click the logo to try again.",
                                  Mark::attention, 3, false};
            },
            [](const N::ModelDeclined&) {
                return NoticeText{"Declined", "The model declined to fill this field.", Mark::attention, 3, false};
            },
            [](const N::CopiedToClipboard&) {
                return NoticeText{
                    chords("Copied · ⌘V"),
                    chords("This app didn't accept the text directly. It's on your clipboard; press ⌘V to paste."),
                    Mark::success, 5, false};
            },
            [](const N::NotInserted&) {
                return NoticeText{"Ready", "The text is ready but wasn't written into the field.", Mark::attention, 6,
                                  false};
            },
            [](const N::EditedSince&) {
                return NoticeText{"Edited since", "You've edited the field since the fill, so Undo left it alone.",
                                  Mark::attention, 4, false};
            },
            [](const N::NoFocusedField&) {
                return NoticeText{"No field", "Click into a text field first, then try again.", Mark::attention, 3,
                                  false};
            },
        },
        notice.value);
}

std::string FieldAssistText::ownedPhrase(std::string_view text) {
    static constexpr std::array<std::string_view, 7> owned = {"your ", "my ", "the ", "a ", "an ", "details ", "some "};
    const std::string lower = Text::lowercased(text);
    for (auto prefix : owned)
        if (lower.starts_with(prefix)) return std::string(text);
    return "your " + std::string(text);
}

std::string FieldAssistText::noMemory(const FieldNoMemoryReason& reason, std::string_view label) {
    using R = FieldNoMemoryReason;
    return std::visit(Overloaded{
                          [&](const R::NothingRelevant&) { return "No memory for " + std::string(label) + "."; },
                          [](const R::FactNotInMemory& f) { return "Memory doesn't have " + ownedPhrase(f.missing) + " yet."; },
                          [](const R::FieldUnclear&) { return std::string("Not sure what this field wants."); },
                      },
                      reason.value);
}

std::string FieldAssistText::inputType(FieldInputType type) {
    switch (type) {
        case FieldInputType::email: return "Email";
        case FieldInputType::phone: return "Phone";
        case FieldInputType::url: return "Web address";
        case FieldInputType::search: return "Search";
        case FieldInputType::number: return "Number";
        case FieldInputType::date: return "Date";
        case FieldInputType::time: return "Time";
        case FieldInputType::personName: return "Name";
        case FieldInputType::organization: return "Organization";
        case FieldInputType::address: return "Address";
        case FieldInputType::postalCode: return "Postal code";
        case FieldInputType::subject: return "Subject";
        case FieldInputType::message: return "Message";
        case FieldInputType::singleLineText: return "Text";
        case FieldInputType::multilineText: return "Long text";
        case FieldInputType::unknown: return "Text";
    }
    return "Text";
}

FieldAssistPresentation FieldAssistPresentation::make(const FieldAssistState& state) {
    using P = FieldAssistPhase;
    const std::string d = FieldAssistText::fieldName(state.field);
    FieldAssistPresentation out;
    out.isVisible = state.isVisible();
    out.accessibilityLabel = "Daxel: fill " + d;
    out.help = "Fills this field from your memory. Option-click for options.";
    std::visit(Overloaded{
                   [&](const P::Working& w) {
                       out.mark = Mark::working;
                       switch (w.stage.value_or(FieldFillPhase::readingField)) {
                           case FieldFillPhase::readingField: out.accessibilityValue = "Reading field"; break;
                           case FieldFillPhase::searchingMemory: out.accessibilityValue = "Searching memory"; break;
                           case FieldFillPhase::writing: out.accessibilityValue = "Writing"; break;
                           case FieldFillPhase::inserting: out.accessibilityValue = "Inserting"; break;
                       }
                   },
                   [&](const P::Filled& f) {
                       out.mark = Mark::success;
                       out.accessibilityValue = "Filled";
                       if (f.showsUndo)
                           out.chip = FieldAssistChip{"Undo", "arrow.uturn.backward", FieldAssistChipAction::undo(),
                                                      "Undo the fill in " + d};
                   },
                   [&](const P::NoMemory& n) {
                       const std::string m = FieldAssistText::noMemory(n.reason, d);
                       out.mark = Mark::hollow;
                       out.accessibilityValue = m;
                       if (!state.popover) {
                           const bool unclear = std::holds_alternative<FieldNoMemoryReason::FieldUnclear>(n.reason.value);
                           out.chip = FieldAssistChip{unclear ? "Unclear field" : "No memory", std::nullopt,
                                                      FieldAssistChipAction::openPopover(
                                                          FieldAssistPopoverMode::noMemory(n.reason)),
                                                      m};
                       }
                   },
                   [&](const P::Notice& n) {
                       const auto t = FieldAssistText::notice(n.notice);
                       out.mark = t.mark;
                       out.accessibilityValue = t.message;
                       const auto mode = n.notice.is<FieldAssistNotice::NotInserted>()
                                             ? FieldAssistPopoverMode::preview()
                                             : FieldAssistPopoverMode::notice(n.notice);
                       out.chip = FieldAssistChip{t.chip, std::nullopt, FieldAssistChipAction::openPopover(mode),
                                                  t.message};
                   },
                   [&](const P::Hidden&) {
                       out.mark = Mark::idle;
                       out.accessibilityValue = "Ready";
                   },
                   [&](const P::Idle&) {
                       out.mark = Mark::idle;
                       out.accessibilityValue = "Ready";
                   },
                   [&](const P::Undoing&) {
                       out.mark = Mark::working;
                       out.accessibilityValue = "Undoing";
                   },
               },
               state.phase.value);
    return out;
}

}  // namespace daxel::ui
