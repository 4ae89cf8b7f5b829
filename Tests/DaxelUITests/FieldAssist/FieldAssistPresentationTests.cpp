#include "DaxelUI/FieldAssist/State/FieldAssistPresentation.hpp"
#include "DaxelCore/Support/PlatformWording.hpp"

#include "DaxelUITests/FieldAssist/FieldAssistFixtures.hpp"

#include <gtest/gtest.h>

namespace daxel::ui {
namespace {

using namespace fieldassist_test;
using Mark = FieldAssistMarkStyle;
using P = FieldAssistPhase;
using N = FieldAssistNotice;

FieldAssistState attachedState(FieldAssistPhase phase) {
    FieldAssistState s = FieldAssistState::initial({});
    s.field = textField();
    s.phase = std::move(phase);
    return s;
}

TEST(FieldAssistStateVisibility, NeedsAFieldWithAFrameNotSuspendedAndNotHidden) {
    const std::vector<FieldAssistPhase> shownPhases = {
        P::idle(), P::working(FieldFillPhase::writing), P::filled(true), P::noMemory(FieldNoMemoryReason::fieldUnclear()),
        P::notice(N::fieldChanged()), P::undoing()};
    for (const auto& phase : shownPhases) {
        auto s = attachedState(phase);
        EXPECT_TRUE(s.isVisible()) << phase.value.index();
        s.isSuspended = true;
        EXPECT_FALSE(s.isVisible()) << "suspended " << phase.value.index();
        s.isSuspended = false;
        s.field->frame.reset();
        EXPECT_FALSE(s.isVisible()) << "no frame " << phase.value.index();
    }
    EXPECT_FALSE(attachedState(P::hidden()).isVisible());
    auto noField = FieldAssistState::initial({});
    noField.phase = P::idle();
    EXPECT_FALSE(noField.isVisible());
}

TEST(FieldAssistStateEquality, IntentsAndFillsCompareEveryField) {
    const auto field = textField();
    auto a = intentOf();
    auto b = a;
    b.replacing = receiptFor(field);
    EXPECT_NE(a, b);
    FieldAssistFill fill{field.id, "text", std::nullopt, FieldFillVariant::initial()};
    auto withReceipt = fill;
    withReceipt.receipt = receiptFor(field);
    EXPECT_NE(fill, withReceipt);
}

struct PresentationRow {
    const char* name;
    FieldAssistState state;
    Mark mark;
    std::optional<FieldAssistChip> chip;
    std::string value;
};

TEST(FieldAssistPresentationMake, FollowsThePhaseTable) {
    const auto receiptless = textField();
    auto noMemoryWithPopover = attachedState(P::noMemory(FieldNoMemoryReason::fieldUnclear()));
    noMemoryWithPopover.popover = FieldAssistPopoverMode::options();
    auto noticeWithPopover = attachedState(P::notice(N::modelDeclined()));
    noticeWithPopover.popover = FieldAssistPopoverMode::notice(N::modelDeclined());
    auto noFieldFilled = FieldAssistState::initial({});
    noFieldFilled.phase = P::filled(true);

    const std::vector<PresentationRow> rows = {
        {"reading", attachedState(P::working(FieldFillPhase::readingField)), Mark::working, std::nullopt,
         "Reading field"},
        {"searching", attachedState(P::working(FieldFillPhase::searchingMemory)), Mark::working, std::nullopt,
         "Searching memory"},
        {"writing", attachedState(P::working(FieldFillPhase::writing)), Mark::working, std::nullopt, "Writing"},
        {"inserting", attachedState(P::working(FieldFillPhase::inserting)), Mark::working, std::nullopt, "Inserting"},
        {"working without a stage", attachedState(P::working(std::nullopt)), Mark::working, std::nullopt,
         "Reading field"},
        {"filled without undo", attachedState(P::filled(false)), Mark::success, std::nullopt, "Filled"},
        {"filled with undo", attachedState(P::filled(true)), Mark::success,
         FieldAssistChip{"Undo", "arrow.uturn.backward", FieldAssistChipAction::undo(), "Undo the fill in Email"},
         "Filled"},
        {"undo chip without a field", noFieldFilled, Mark::success,
         FieldAssistChip{"Undo", "arrow.uturn.backward", FieldAssistChipAction::undo(), "Undo the fill in this field"},
         "Filled"},
        {"no memory", attachedState(P::noMemory(FieldNoMemoryReason::nothingRelevant())), Mark::hollow,
         FieldAssistChip{"No memory", std::nullopt,
                         FieldAssistChipAction::openPopover(
                             FieldAssistPopoverMode::noMemory(FieldNoMemoryReason::nothingRelevant())),
                         "No memory for Email."},
         "No memory for Email."},
        {"unclear field", attachedState(P::noMemory(FieldNoMemoryReason::fieldUnclear())), Mark::hollow,
         FieldAssistChip{"Unclear field", std::nullopt,
                         FieldAssistChipAction::openPopover(
                             FieldAssistPopoverMode::noMemory(FieldNoMemoryReason::fieldUnclear())),
                         "Not sure what this field wants."},
         "Not sure what this field wants."},
        {"no memory with a popover open", noMemoryWithPopover, Mark::hollow, std::nullopt,
         "Not sure what this field wants."},
        {"notice keeps its chip under the popover", noticeWithPopover, Mark::attention,
         FieldAssistChip{"Declined", std::nullopt,
                         FieldAssistChipAction::openPopover(FieldAssistPopoverMode::notice(N::modelDeclined())),
                         "The model declined to fill this field."},
         "The model declined to fill this field."},
        {"not inserted opens the preview", attachedState(P::notice(N::notInserted())), Mark::attention,
         FieldAssistChip{"Ready", std::nullopt, FieldAssistChipAction::openPopover(FieldAssistPopoverMode::preview()),
                         "The text is ready but wasn't written into the field."},
         "The text is ready but wasn't written into the field."},
        {"copied", attachedState(P::notice(N::copiedToClipboard())), Mark::success,
         FieldAssistChip{"Copied · Ctrl+V", std::nullopt,
                         FieldAssistChipAction::openPopover(FieldAssistPopoverMode::notice(N::copiedToClipboard())),
                         "This app didn't accept the text directly. It's on your clipboard; press Ctrl+V to paste."},
         "This app didn't accept the text directly. It's on your clipboard; press Ctrl+V to paste."},
        {"hidden", attachedState(P::hidden()), Mark::idle, std::nullopt, "Ready"},
        {"idle", attachedState(P::idle()), Mark::idle, std::nullopt, "Ready"},
        {"undoing", attachedState(P::undoing()), Mark::working, std::nullopt, "Undoing"},
    };
    for (const auto& row : rows) {
        const auto p = FieldAssistPresentation::make(row.state);
        EXPECT_EQ(p.mark, row.mark) << row.name;
        EXPECT_EQ(p.chip, row.chip) << row.name;
        EXPECT_EQ(p.accessibilityValue, row.value) << row.name;
        EXPECT_EQ(p.isVisible, row.state.isVisible()) << row.name;
        EXPECT_EQ(p.help, "Fills this field from your memory. Option-click for options.") << row.name;
    }
}

TEST(FieldAssistPresentationMake, LabelNamesTheFieldOrThisField) {
    EXPECT_EQ(FieldAssistPresentation::make(attachedState(P::idle())).accessibilityLabel, "Daxel: fill Email");
    auto s = FieldAssistState::initial({});
    EXPECT_EQ(FieldAssistPresentation::make(s).accessibilityLabel, "Daxel: fill this field");
    s.phase = P::noMemory(FieldNoMemoryReason::nothingRelevant());
    EXPECT_EQ(FieldAssistPresentation::make(s).accessibilityValue, "No memory for this field.");
}

TEST(FieldAssistPresentationMake, HiddenAndIdleDifferOnlyInVisibility) {
    auto hidden = FieldAssistPresentation::make(attachedState(P::hidden()));
    auto idle = FieldAssistPresentation::make(attachedState(P::idle()));
    EXPECT_FALSE(hidden.isVisible);
    EXPECT_TRUE(idle.isVisible);
    hidden.isVisible = true;
    EXPECT_EQ(hidden, idle);
}

TEST(FieldAssistTextSuppression, OneSentencePerReason) {
    using R = FieldSuppressionReason;
    const std::vector<std::pair<R, std::string>> rows = {
        {R::disabledGlobally(), "Rader Ivadev is off."},
        {R::disabledForApp("com.example.mail"), "Rader Ivadev is off for this app."},
        {R::disabledForSite("example.com"), "Rader Ivadev is off on example.com."},
        {R::secureField(), "Password and other secure fields are never filled."},
        {R::excluded(DropReason::userExcludedApp("com.example.bank")), "This app or site is excluded, so Rader Ivadev stays away."},
        {R::unverifiedPage(), "The page address couldn't be read, so site rules couldn't be checked."},
        {R::notEditable(), "This field can't be edited."},
        {R::noAccessibility(), "This app doesn't expose its text fields to accessibility tools."},
        {R::accessibilityPermissionMissing(), "Rader Ivadev needs Accessibility access."},
        {R::ownApp(), ""},
    };
    for (const auto& [reason, text] : rows) EXPECT_EQ(FieldAssistText::suppression(reason), text);
}

TEST(FieldAssistTextModelUnavailable, OneNoticePerDegradation) {
    using D = RecallDegradation;
    using T = FieldAssistText::NoticeText;
    const std::string needs = "Rader Ivadev needs a model. Turn on cloud AI in Settings.";
    const std::vector<std::pair<D, T>> rows = {
        {D::noProvider(), {"Needs a model", needs, Mark::slashed, 4, true}},
        {D::cloudProcessingOff(), {"Needs a model", needs, Mark::slashed, 4, true}},
        {D::sendDeclined(), {"Not sent", "You chose not to send this.", Mark::idle, 3, false}},
        {D::providerRejected("Anthropic", 401, "bad key"),
         {"Rejected", "Anthropic rejected the API key. Check it in Settings.", Mark::slashed, 4, true}},
        {D::providerRejected("Anthropic", 403, "forbidden"),
         {"Rejected", "Anthropic rejected the API key. Check it in Settings.", Mark::slashed, 4, true}},
        {D::providerRejected("Anthropic", 400, "malformed"),
         {"Rejected", "Anthropic rejected the request (400).", Mark::slashed, 4, true}},
        {D::rateLimited("Anthropic"),
         {"Try again", "Anthropic is busy right now. Try again shortly.", Mark::slashed, 4, false}},
        {D::providerUnavailable("Ollama", "connection refused"),
         {"Offline", "Couldn't reach Ollama. Try again.", Mark::slashed, 4, false}},
        {D::unusableModelOutput(),
         {"Try again", "The model's reply couldn't be used. Try again.", Mark::attention, 4, false}},
        {D::evidenceExcluded(),
         {"Excluded", "The matching memory comes from apps or sites you excluded, so it wasn't sent.", Mark::attention,
          4, false}},
        {D::other("The gateway said no."), {"Didn't work", "The gateway said no.", Mark::slashed, 4, false}},
    };
    for (const auto& [degradation, text] : rows) {
        EXPECT_EQ(FieldAssistText::modelUnavailable(degradation), text) << text.message;
        EXPECT_EQ(FieldAssistText::notice(N::modelUnavailable(degradation)), text) << text.message;
    }
}

TEST(FieldAssistTextNotice, OneTextPerNoticeWithLinuxChords) {
    using T = FieldAssistText::NoticeText;
    const std::vector<std::pair<N, T>> rows = {
        {N::insertionFailed("The app refused the text."),
         {"Not written", "Couldn't write into the field. The app refused the text.", Mark::attention, 4, false}},
        {N::failed("Something broke."), {"Didn't work", "Something broke.", Mark::attention, 4, false}},
        {N::undoUnavailable("The field is gone."),
         {"Can't undo", "Couldn't undo the fill. The field is gone. Press Ctrl+Z in the app instead.", Mark::attention,
          4, false}},
        {N::fieldChanged(),
         {"Field changed", "The field changed before the text was ready, so nothing was written.", Mark::attention, 3,
          false}},
        {N::authorizationExpired(),
         {"Timed out", "That took too long, so nothing was written. Click the logo to try again.", Mark::attention, 3,
          false}},
        {N::modelDeclined(), {"Declined", "The model declined to fill this field.", Mark::attention, 3, false}},
        {N::copiedToClipboard(),
         {"Copied · Ctrl+V",
          "This app didn't accept the text directly. It's on your clipboard; press Ctrl+V to paste.", Mark::success, 5,
          false}},
        {N::notInserted(), {"Ready", "The text is ready but wasn't written into the field.", Mark::attention, 6, false}},
        {N::editedSince(),
         {"Edited since", "You've edited the field since the fill, so Undo left it alone.", Mark::attention, 4, false}},
        {N::noFocusedField(), {"No field", "Click into a text field first, then try again.", Mark::attention, 3, false}},
    };
    for (const auto& [notice, text] : rows) EXPECT_EQ(FieldAssistText::notice(notice), text) << text.chip;
}

TEST(FieldAssistTextNoMemory, SentencesAndOwnedPhrases) {
    EXPECT_EQ(FieldAssistText::noMemory(FieldNoMemoryReason::nothingRelevant(), "Email"), "No memory for Email.");
    EXPECT_EQ(FieldAssistText::noMemory(FieldNoMemoryReason::fieldUnclear(), "Email"), "Not sure what this field wants.");
    EXPECT_EQ(FieldAssistText::noMemory(FieldNoMemoryReason::factNotInMemory("email address"), "Email"),
              "Memory doesn't have your email address yet.");
    const std::vector<std::pair<std::string, std::string>> phrases = {
        {"email address", "your email address"},
        {"The billing address", "The billing address"},
        {"DETAILS of the trip", "DETAILS of the trip"},
        {"my passport number", "my passport number"},
        {"a phone number", "a phone number"},
        {"an invoice number", "an invoice number"},
        {"some references", "some references"},
        {"Your employer", "Your employer"},
        {"mystery", "your mystery"},
        {"theme", "your theme"},
        {"another address", "your another address"},
    };
    for (const auto& [in, out] : phrases) EXPECT_EQ(FieldAssistText::ownedPhrase(in), out) << in;
}

TEST(FieldAssistTextInputType, ShortLabels) {
    const std::vector<std::pair<FieldInputType, std::string>> rows = {
        {FieldInputType::email, "Email"},          {FieldInputType::phone, "Phone"},
        {FieldInputType::url, "Web address"},      {FieldInputType::search, "Search"},
        {FieldInputType::number, "Number"},        {FieldInputType::date, "Date"},
        {FieldInputType::time, "Time"},            {FieldInputType::personName, "Name"},
        {FieldInputType::organization, "Organization"}, {FieldInputType::address, "Address"},
        {FieldInputType::postalCode, "Postal code"}, {FieldInputType::subject, "Subject"},
        {FieldInputType::message, "Message"},      {FieldInputType::singleLineText, "Text"},
        {FieldInputType::multilineText, "Long text"}, {FieldInputType::unknown, "Text"},
    };
    for (const auto& [type, label] : rows) EXPECT_EQ(FieldAssistText::inputType(type), label);
}

TEST(FieldAssistChordWording, NamesSymbolChordsWithLinuxKeys) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"press ⌘V to paste.", "press Ctrl+V to paste."},
        {"Copied · ⌘V", "Copied · Ctrl+V"},
        {"Open Chat in Window ⇧⌘O", "Open Chat in Window Ctrl+Shift+O"},
        {"⌃⌥⇧⌘K", "Ctrl+Alt+Shift+Super+K"},
        {"Settings (⌘,)", "Settings (Ctrl+,)"},
        {"a lone ⌘ is named", "a lone Ctrl is named"},
        {"ends with ⌘", "ends with Ctrl"},
        {"⌘é", "Ctrl+é"},
        {"no chords · here", "no chords · here"},
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(PlatformWording::forDisplay(in), out) << in;
}

}  // namespace
}  // namespace daxel::ui
