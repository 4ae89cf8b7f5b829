#include "DaxelUI/FieldAssist/State/FieldAssistPresentation.hpp"
#include "DaxelUI/FieldAssist/State/FieldAssistStateMachine.hpp"

#include "DaxelUITests/FieldAssist/FieldAssistFixtures.hpp"

#include <gtest/gtest.h>

namespace daxel::ui {
namespace {

using namespace fieldassist_test;
using Effects = std::vector<FieldAssistEffect>;
using E = FieldAssistEffect;
using In = FieldAssistInput;
using P = FieldAssistPhase;
using N = FieldAssistNotice;
using Popover = FieldAssistPopoverMode;

/// A state machine driven the way the coordinator drives it.
struct Machine {
    FieldAssistState state = FieldAssistState::initial({});

    Effects send(const In& input) { return FieldAssistStateMachine::reduce(state, input); }
    Effects focus(const FieldDescriptor& f) { return send(In::focus(FieldFocusEvent::focused(f))); }

    /// Activates and returns the intent the state machine asked to read the field for.
    FieldAssistIntent activate(FieldAssistIntent intent) {
        auto effects = send(In::activate(intent));
        EXPECT_EQ(effects.size(), 1u);
        const auto* read = effects.empty() ? nullptr : effects[0].as<E::ReadField>();
        EXPECT_TRUE(read);
        return read ? read->intent : intent;
    }

    /// Click, read `read` (the attached field by default) and return the fill's id.
    UUID startFill(std::optional<FieldDescriptor> read = std::nullopt,
                   FieldAssistIntent intent = intentOf()) {
        const auto pending = activate(std::move(intent));
        auto effects = send(In::fieldRead(read ? read : state.field, pending, Date(500)));
        EXPECT_EQ(effects.size(), 2u);
        const auto* start = effects.empty() ? nullptr : effects[0].as<E::StartFill>();
        EXPECT_TRUE(start);
        return start ? start->id : UUID{};
    }

    /// Runs a whole fill that was written into the field and returns its receipt.
    FieldInsertionReceipt fill(InsertionOutcome outcome = InsertionOutcome::insertedViaAccessibility()) {
        const auto id = startFill();
        auto receipt = receiptFor(*state.field, std::move(outcome));
        send(In::finished(id, resultFor(*state.field, FieldFillOutcome::filled("ada@example.com", receipt))));
        return receipt;
    }
};

Effects announce(const std::string& text) { return {E::announce(text)}; }

TEST(FieldAssistReducerFocus, AttachesRefreshesAndStops) {
    Machine m;
    EXPECT_EQ(m.focus(textField()), Effects{});
    EXPECT_EQ(m.state.phase, P::idle());
    EXPECT_EQ(m.state.field, textField());

    // The same element a little moved, with a fresh id, keeps a running fill and the popover.
    const auto id = m.startFill();
    m.state.popover = Popover::why();
    auto again = textField("field-1b", ScreenRect{302, 201, 240, 30});
    EXPECT_EQ(m.focus(again), Effects{});
    EXPECT_EQ(m.state.field, again);
    EXPECT_EQ(m.state.activeRequest, id);
    EXPECT_EQ(m.state.popover, Popover::why());
    EXPECT_TRUE(m.state.phase.is<P::Working>());

    // Another field stops the fill, then says so.
    EXPECT_EQ(m.focus(otherField()), (Effects{E::cancelFill(id), E::announce("Stopped. Focus moved to another field.")}));
    EXPECT_EQ(m.state.phase, P::idle());
    EXPECT_EQ(m.state.activeRequest, std::nullopt);
    EXPECT_EQ(m.state.popover, std::nullopt);
    // With nothing running, moving to another field says nothing.
    EXPECT_EQ(m.focus(textField()), Effects{});
}

TEST(FieldAssistReducerFocus, SameElementTurnsHiddenIntoIdle) {
    Machine m;
    m.state.field = textField();
    m.state.phase = P::hidden();
    m.state.isSuspended = true;
    m.state.suppression = FieldSuppressionReason::notEditable();
    m.focus(textField());
    EXPECT_EQ(m.state.phase, P::idle());
    EXPECT_FALSE(m.state.isSuspended);
    EXPECT_EQ(m.state.suppression, std::nullopt);
}

TEST(FieldAssistReducerFocus, DetachingKeepsLastResultAndGeneration) {
    struct Row {
        const char* name;
        FieldFocusEvent event;
        std::optional<FieldSuppressionReason> suppression;
    };
    auto secure = textField("secret");
    secure.isSecure = true;
    const std::vector<Row> rows = {
        {"blurred", FieldFocusEvent::blurred(std::nullopt), std::nullopt},
        {"blurred by id", FieldFocusEvent::blurred(textField().id), std::nullopt},
        {"suppressed", FieldFocusEvent::suppressed(FieldSuppressionReason::notEditable()),
         FieldSuppressionReason::notEditable()},
        {"secure field focused", FieldFocusEvent::focused(secure), FieldSuppressionReason::secureField()},
        {"field became secure", FieldFocusEvent::updated([] {
             auto f = textField();
             f.isSecure = true;
             return f;
         }()),
         FieldSuppressionReason::secureField()},
    };
    for (const auto& row : rows) {
        Machine m;
        m.focus(textField());
        m.fill();
        const auto lastResult = m.state.lastResult;
        const int generation = m.state.resetGeneration;
        const auto id = m.startFill(std::nullopt, intentOf(FieldAssistGesture::popoverAction, FieldFillVariant::shorter()));
        m.state.popover = Popover::why();
        m.state.isSuspended = true;
        EXPECT_EQ(m.send(In::focus(row.event)), Effects{E::cancelFill(id)}) << row.name;
        EXPECT_EQ(m.state.field, std::nullopt) << row.name;
        EXPECT_EQ(m.state.phase, P::hidden()) << row.name;
        EXPECT_EQ(m.state.suppression, row.suppression) << row.name;
        EXPECT_EQ(m.state.popover, std::nullopt) << row.name;
        EXPECT_EQ(m.state.lastFill, std::nullopt) << row.name;
        EXPECT_FALSE(m.state.isSuspended) << row.name;
        EXPECT_EQ(m.state.lastResult, lastResult) << row.name;
        EXPECT_EQ(m.state.resetGeneration, generation) << row.name;
    }
}

TEST(FieldAssistReducerFocus, SettingsSuppressAFocusedFieldSilently) {
    Machine m;
    FieldAssistSettings settings;
    settings.disabledBundleIDs = {"com.example.mail"};
    m.send(In::settingsChanged(settings));
    EXPECT_EQ(m.focus(textField()), Effects{});
    EXPECT_EQ(m.state.suppression, FieldSuppressionReason::disabledForApp("com.example.mail"));
    EXPECT_EQ(m.state.phase, P::hidden());

    Machine site;
    FieldAssistSettings hosts;
    hosts.disabledHosts = {"Example.com"};
    site.send(In::settingsChanged(hosts));
    auto page = textField();
    page.url = "https://mail.example.com/compose";
    site.focus(page);
    EXPECT_EQ(site.state.suppression, FieldSuppressionReason::disabledForSite("example.com"));
}

TEST(FieldAssistReducerFocus, IgnoresEventsThatAreNotAboutTheField) {
    Machine m;
    m.focus(textField());
    m.state.popover = Popover::instruction();
    const auto before = m.state;
    const std::vector<FieldFocusEvent> ignored = {
        FieldFocusEvent::blurred(std::nullopt),  // typing into the instruction popover
        FieldFocusEvent::suppressed(FieldSuppressionReason::ownApp()),
        FieldFocusEvent::moved(otherField().id, ScreenRect{1, 2, 3, 4}),
        FieldFocusEvent::updated(otherField()),
    };
    for (const auto& event : ignored) {
        EXPECT_EQ(m.send(In::focus(event)), Effects{});
        EXPECT_EQ(m.state, before);
    }
    m.state.popover.reset();
    const auto closed = m.state;
    EXPECT_EQ(m.send(In::focus(FieldFocusEvent::blurred(otherField().id))), Effects{});
    EXPECT_EQ(m.state, closed);
    // Another suppression still detaches while the instruction popover is open.
    m.state.popover = Popover::instruction();
    m.send(In::focus(FieldFocusEvent::suppressed(FieldSuppressionReason::noAccessibility())));
    EXPECT_EQ(m.state.phase, P::hidden());
    // Without a field, moves and updates change nothing.
    const auto empty = m.state;
    m.send(In::focus(FieldFocusEvent::moved(textField().id, ScreenRect{1, 2, 3, 4})));
    m.send(In::focus(FieldFocusEvent::updated(textField())));
    EXPECT_EQ(m.state, empty);
}

TEST(FieldAssistReducerFocus, MovedAndUpdatedRefreshTheField) {
    Machine m;
    m.focus(textField());
    m.send(In::suspend());
    m.send(In::focus(FieldFocusEvent::moved(textField().id, ScreenRect{10, 20, 240, 30})));
    EXPECT_EQ(m.state.field->frame, (ScreenRect{10, 20, 240, 30}));
    EXPECT_FALSE(m.state.isSuspended);

    m.send(In::suspend());
    auto typed = *m.state.field;
    typed.currentText = "hello";
    m.send(In::focus(FieldFocusEvent::updated(typed)));
    EXPECT_EQ(m.state.field, typed);
    EXPECT_TRUE(m.state.isSuspended) << "an update leaves the suspension alone";
}

TEST(FieldAssistReducerActivate, ClickDuringAFillOrAReadingStops) {
    Machine m;
    m.focus(textField());
    const auto id = m.startFill();
    EXPECT_EQ(m.send(In::activate(intentOf())), (Effects{E::cancelFill(id), E::announce("Stopped. Nothing was written.")}));
    EXPECT_EQ(m.state.phase, P::idle());

    const auto pending = m.activate(intentOf());
    EXPECT_EQ(m.send(In::activate(intentOf(FieldAssistGesture::keyboard))), announce("Stopped. Nothing was written."));
    EXPECT_EQ(m.state.phase, P::idle());
    const auto stopped = m.state;
    EXPECT_EQ(m.send(In::fieldRead(textField(), pending, Date(1))), Effects{});
    EXPECT_EQ(m.state, stopped);
}

TEST(FieldAssistReducerActivate, NeedsAFieldExceptForTheShortcut) {
    Machine m;
    EXPECT_EQ(m.send(In::activate(intentOf(FieldAssistGesture::click))), Effects{});
    EXPECT_EQ(m.send(In::activate(intentOf(FieldAssistGesture::popoverAction, FieldFillVariant::shorter()))), Effects{});
    EXPECT_EQ(m.state.phase, P::hidden());

    // The shortcut reads the focused field and adopts it.
    auto pending = m.activate(intentOf(FieldAssistGesture::keyboard));
    auto effects = m.send(In::fieldRead(textField(), pending, Date(77)));
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[1], E::announce("Filling Email."));
    EXPECT_EQ(m.state.field, textField());

    // Nothing focused: hidden, with a hint.
    Machine none;
    pending = none.activate(intentOf(FieldAssistGesture::keyboard));
    EXPECT_EQ(none.send(In::fieldRead(std::nullopt, pending, Date(1))),
              announce("Click into a text field first, then try again."));
    EXPECT_EQ(none.state.phase, P::hidden());
}

TEST(FieldAssistReducerActivate, IgnoredWhileUndoing) {
    Machine m;
    m.focus(textField());
    m.fill();
    m.send(In::undo());
    const auto undoing = m.state;
    EXPECT_EQ(m.send(In::activate(intentOf())), Effects{});
    EXPECT_EQ(m.state, undoing);
}

TEST(FieldAssistReducerActivate, ClickOnTheUndoChipAsksForAnotherTextReplacingTheFirst) {
    Machine m;
    m.focus(textField());
    const auto receipt = m.fill();
    ASSERT_EQ(m.state.phase, P::filled(true));
    m.state.popover = Popover::why();
    const auto pending = m.activate(intentOf());
    EXPECT_EQ(pending.variant, FieldFillVariant::regenerate());
    EXPECT_EQ(pending.replacing, receipt);
    EXPECT_EQ(m.state.popover, std::nullopt);
    auto effects = m.send(In::fieldRead(textField(), pending, Date(5)));
    const auto* start = effects[0].as<E::StartFill>();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->request.replacing, receipt);

    // Once the chip has gone, a click is a plain first fill again.
    Machine later;
    later.focus(textField());
    later.fill();
    later.send(In::resetTimerFired(later.state.resetGeneration));
    const auto plain = later.activate(intentOf());
    EXPECT_EQ(plain.variant, FieldFillVariant::initial());
    EXPECT_EQ(plain.replacing, std::nullopt);
    // The shortcut never turns into a second try.
    Machine keys;
    keys.focus(textField());
    keys.fill();
    EXPECT_EQ(keys.activate(intentOf(FieldAssistGesture::keyboard)).variant, FieldFillVariant::initial());
}

TEST(FieldAssistReducerFieldRead, BuildsTheRequestFromTheReading) {
    Machine m;
    m.focus(textField());
    const auto receipt = m.fill();
    const auto pending = m.activate(intentOf(FieldAssistGesture::popoverAction, FieldFillVariant::longer()));
    EXPECT_EQ(pending.replacing, receipt);
    auto read = textField("field-1-again", ScreenRect{301, 200, 240, 30});
    read.currentText = "ada@example.com";
    auto effects = m.send(In::fieldRead(read, pending, Date(1234)));
    ASSERT_EQ(effects.size(), 2u);
    const auto* start = effects[0].as<E::StartFill>();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->request.field, read);
    EXPECT_EQ(start->request.variant, FieldFillVariant::longer());
    EXPECT_EQ(start->request.replacing, receipt);
    EXPECT_TRUE(start->request.writeIntoField);
    EXPECT_EQ(start->request.authorization.fieldID, read.id);
    EXPECT_EQ(start->request.authorization.gesture, FieldAssistGesture::popoverAction);
    EXPECT_EQ(start->request.authorization.issuedAt, Date(1234));
    EXPECT_EQ(m.state.activeRequest, start->id);
    EXPECT_EQ(m.state.field, read);
    EXPECT_EQ(m.state.phase, P::working(FieldFillPhase::readingField));
}

TEST(FieldAssistReducerFieldRead, KeepsAReplacedReceiptOnlyWhenItIsTheLastFills) {
    Machine m;
    m.focus(textField());
    m.fill();
    const auto stranger = receiptFor(textField());
    const auto pending = m.activate(intentOf(FieldAssistGesture::popoverAction, FieldFillVariant::shorter(), stranger));
    EXPECT_EQ(pending.replacing, stranger);
    auto effects = m.send(In::fieldRead(textField(), pending, Date(1)));
    EXPECT_EQ(effects[0].as<E::StartFill>()->request.replacing, std::nullopt);
}

TEST(FieldAssistReducerFieldRead, RefusesTheWrongOrAForbiddenField) {
    // A click for one field with focus on another: a notice and no fill.
    Machine m;
    m.focus(textField());
    auto pending = m.activate(intentOf());
    const auto fieldChanged = FieldAssistText::notice(N::fieldChanged());
    EXPECT_EQ(m.send(In::fieldRead(otherField(), pending, Date(1))),
              (Effects{E::scheduleReset(3, 1), E::announce(fieldChanged.message)}));
    EXPECT_EQ(m.state.phase, P::notice(N::fieldChanged()));
    EXPECT_EQ(m.state.field, textField());
    EXPECT_EQ(m.state.activeRequest, std::nullopt);

    // Nothing focused any more while a field was known: the same notice.
    pending = m.activate(intentOf());
    EXPECT_EQ(m.send(In::fieldRead(std::nullopt, pending, Date(1))),
              (Effects{E::scheduleReset(3, 2), E::announce(fieldChanged.message)}));

    // A secure reading detaches without a word; a suppressed one says why.
    auto secure = textField();
    secure.isSecure = true;
    pending = m.activate(intentOf());
    EXPECT_EQ(m.send(In::fieldRead(secure, pending, Date(1))), Effects{});
    EXPECT_EQ(m.state.suppression, FieldSuppressionReason::secureField());

    Machine off;
    off.focus(textField());
    pending = off.activate(intentOf());
    off.state.settings.disabledBundleIDs = {"com.example.mail"};
    EXPECT_EQ(off.send(In::fieldRead(textField(), pending, Date(1))), announce("Rader Ivadev is off for this app."));
    EXPECT_EQ(off.state.phase, P::hidden());
    EXPECT_EQ(off.state.suppression, FieldSuppressionReason::disabledForApp("com.example.mail"));
}

struct FinishRow {
    const char* name;
    FieldFillOutcome outcome;
    FieldAssistPhase phase;
    Effects effects;  ///< with generation 1
};

TEST(FieldAssistReducerFinish, TurnsEachOutcomeIntoItsPhase) {
    using D = RecallDegradation;
    const auto f = textField();
    const auto noted = [](N n) {
        const auto t = FieldAssistText::notice(n);
        return Effects{E::scheduleReset(t.duration, 1), E::announce(t.message)};
    };
    const std::vector<FinishRow> rows = {
        {"written", FieldFillOutcome::filled("x", receiptFor(f)), P::filled(true),
         {E::scheduleReset(6, 1), E::announce("Filled Email. Undo is available.")}},
        {"paste unconfirmed", FieldFillOutcome::filled("x", receiptFor(f, InsertionOutcome::pasteUnconfirmed())),
         P::filled(true),
         {E::scheduleReset(6, 1), E::announce("Pasted into Email, but it couldn't be confirmed. Check the field.")}},
        {"copied", FieldFillOutcome::filled("x", receiptFor(f, InsertionOutcome::copiedToClipboard())),
         P::notice(N::copiedToClipboard()), noted(N::copiedToClipboard())},
        {"not written", FieldFillOutcome::filled("x", std::nullopt), P::notice(N::notInserted()), noted(N::notInserted())},
        {"no memory", FieldFillOutcome::noMemory(FieldNoMemoryReason::factNotInMemory("home address")),
         P::noMemory(FieldNoMemoryReason::factNotInMemory("home address")),
         {E::scheduleReset(8, 1), E::announce("Memory doesn't have your home address yet.")}},
        {"field changed", FieldFillOutcome::refused(FieldFillRefusal::fieldChanged()), P::notice(N::fieldChanged()),
         noted(N::fieldChanged())},
        {"authorization expired", FieldFillOutcome::refused(FieldFillRefusal::authorizationExpired()),
         P::notice(N::authorizationExpired()), noted(N::authorizationExpired())},
        {"model declined", FieldFillOutcome::refused(FieldFillRefusal::modelDeclined()), P::notice(N::modelDeclined()),
         noted(N::modelDeclined())},
        {"cancelled", FieldFillOutcome::failed(FieldFillFailure::cancelled()), P::idle(), {}},
        {"send declined", FieldFillOutcome::failed(FieldFillFailure::modelUnavailable(D::sendDeclined())), P::idle(), {}},
        {"no provider", FieldFillOutcome::failed(FieldFillFailure::modelUnavailable(D::noProvider())),
         P::notice(N::modelUnavailable(D::noProvider())), noted(N::modelUnavailable(D::noProvider()))},
        {"insertion failed", FieldFillOutcome::failed(FieldFillFailure::insertionFailed("Refused.")),
         P::notice(N::insertionFailed("Refused.")), noted(N::insertionFailed("Refused."))},
        {"other", FieldFillOutcome::failed(FieldFillFailure::other("Broke.")), P::notice(N::failed("Broke.")),
         noted(N::failed("Broke."))},
    };
    for (const auto& row : rows) {
        Machine m;
        m.focus(f);
        const auto id = m.startFill();
        const auto result = resultFor(f, row.outcome);
        EXPECT_EQ(m.send(In::finished(id, result)), row.effects) << row.name;
        EXPECT_EQ(m.state.phase, row.phase) << row.name;
        EXPECT_EQ(m.state.activeRequest, std::nullopt) << row.name;
        EXPECT_EQ(m.state.lastResult, result) << row.name;
    }
}

TEST(FieldAssistReducerFinish, LastFillAndPopoverPerOutcome) {
    const auto f = textField();
    // Not written: the preview face opens.
    Machine preview;
    preview.focus(f);
    auto id = preview.startFill();
    preview.send(In::finished(id, resultFor(f, FieldFillOutcome::filled("text", std::nullopt))));
    EXPECT_EQ(preview.state.popover, Popover::preview());
    EXPECT_EQ(preview.state.lastFill, (FieldAssistFill{f.id, "text", std::nullopt, FieldFillVariant::initial()}));

    // Copied: the popover is left alone, the fill is kept, but nothing can be undone or replaced.
    Machine copied;
    copied.focus(f);
    id = copied.startFill();
    copied.state.popover = Popover::why();
    const auto receipt = receiptFor(f, InsertionOutcome::copiedToClipboard());
    copied.send(In::finished(id, resultFor(f, FieldFillOutcome::filled("text", receipt))));
    EXPECT_EQ(copied.state.popover, Popover::why());
    EXPECT_EQ(copied.state.lastFill->receipt, receipt);
    EXPECT_EQ(copied.send(In::undo()), Effects{});
    EXPECT_EQ(copied.activate(intentOf(FieldAssistGesture::popoverAction, FieldFillVariant::shorter())).replacing,
              std::nullopt);

    // A written fill with no field known names "this field".
    Machine nameless;
    nameless.state.phase = P::working(FieldFillPhase::writing);
    nameless.state.activeRequest = UUID::make();
    auto effects = nameless.send(In::finished(*nameless.state.activeRequest,
                                              resultFor(f, FieldFillOutcome::filled("x", receiptFor(f)))));
    EXPECT_EQ(effects.back(), E::announce("Filled this field. Undo is available."));
}

TEST(FieldAssistReducerFinish, RefusedAsSuppressedDetachesAndSaysWhy) {
    Machine m;
    m.focus(textField());
    const auto id = m.startFill();
    EXPECT_EQ(m.send(In::finished(id, resultFor(textField(), FieldFillOutcome::refused(FieldFillRefusal::suppressed(
                                                                 FieldSuppressionReason::notEditable()))))),
              announce("This field can't be edited."));
    EXPECT_EQ(m.state.phase, P::hidden());
    EXPECT_EQ(m.state.field, std::nullopt);
    EXPECT_TRUE(m.state.lastResult);
}

TEST(FieldAssistReducerFinish, NoMemoryFaceHoldsThePhaseUntilClosed) {
    Machine m;
    m.state.settings.showOptionsWhenMemoryMissing = true;
    m.focus(textField());
    const auto id = m.startFill();
    const auto reason = FieldNoMemoryReason::nothingRelevant();
    m.send(In::finished(id, resultFor(textField(), FieldFillOutcome::noMemory(reason))));
    EXPECT_EQ(m.state.popover, Popover::noMemory(reason));
    m.send(In::resetTimerFired(m.state.resetGeneration));
    EXPECT_EQ(m.state.phase, P::noMemory(reason));
    m.send(In::closePopover());
    EXPECT_EQ(m.state.phase, P::idle());
}

TEST(FieldAssistReducerStale, LateAnswersChangeNothing) {
    Machine m;
    m.focus(textField());
    m.fill();
    const auto stale = m.startFill();
    m.send(In::activate(intentOf()));  // stops it
    const auto oldIntent = intentOf();
    const auto before = m.state;
    const std::vector<In> late = {
        In::fieldRead(textField(), oldIntent, Date(1)),
        In::progress(stale, FieldFillPhase::writing),
        In::finished(stale, resultFor(textField(), FieldFillOutcome::filled("late", receiptFor(textField())))),
        In::undoFinished(FieldUndoOutcome::restored()),
        In::resetTimerFired(before.resetGeneration - 1),
        In::resetTimerFired(before.resetGeneration + 1),
    };
    for (const auto& input : late) {
        EXPECT_EQ(m.send(input), Effects{}) << input.value.index();
        EXPECT_EQ(m.state, before) << input.value.index();
    }
    // Progress of the running fill moves its stage; not once it has ended.
    const auto id = m.startFill();
    m.send(In::progress(id, FieldFillPhase::searchingMemory));
    EXPECT_EQ(m.state.phase, P::working(FieldFillPhase::searchingMemory));
}

TEST(FieldAssistReducerReset, ExpiresChipsAndNoticesOnlyForTheNewestTimer) {
    Machine m;
    m.focus(textField());
    m.fill();
    const int first = m.state.resetGeneration;
    m.state.phase = P::idle();
    auto pending = m.activate(intentOf());
    m.send(In::fieldRead(otherField(), pending, Date(1)));  // fieldChanged notice, a newer timer
    m.state.popover = Popover::notice(N::fieldChanged());
    m.send(In::resetTimerFired(first));
    EXPECT_EQ(m.state.phase, P::notice(N::fieldChanged()));
    m.send(In::resetTimerFired(m.state.resetGeneration));
    EXPECT_EQ(m.state.phase, P::idle());
    EXPECT_EQ(m.state.popover, std::nullopt) << "a notice face closes with its notice";

    // The filled chip goes, the fill stays for revisions, and undo no longer applies.
    Machine chip;
    chip.focus(textField());
    chip.fill();
    chip.state.popover = Popover::options();
    chip.send(In::resetTimerFired(chip.state.resetGeneration));
    EXPECT_EQ(chip.state.phase, P::idle());
    EXPECT_EQ(chip.state.popover, Popover::options());
    EXPECT_TRUE(chip.state.lastFill);
    EXPECT_EQ(chip.send(In::undo()), Effects{});

    // Other phases are left alone.
    chip.state.phase = P::working(FieldFillPhase::writing);
    chip.send(In::resetTimerFired(chip.state.resetGeneration));
    EXPECT_EQ(chip.state.phase, P::working(FieldFillPhase::writing));
}

TEST(FieldAssistReducerUndo, RunsWhileTheChipShowsAndEndsByOutcome) {
    struct Row {
        FieldUndoOutcome outcome;
        FieldAssistPhase phase;
        bool keepsFill;
        std::string announcement;
    };
    const std::vector<Row> rows = {
        {FieldUndoOutcome::restored(), P::idle(), false, "Restored the previous text."},
        {FieldUndoOutcome::sentUndoCommand(), P::idle(), false, "Sent Undo to the app."},
        {FieldUndoOutcome::fieldChangedSince(), P::notice(N::editedSince()), true,
         FieldAssistText::notice(N::editedSince()).message},
        {FieldUndoOutcome::unavailable("Too old."), P::notice(N::undoUnavailable("Too old.")), true,
         "Couldn't undo the fill. Too old. Press Ctrl+Z in the app instead."},
    };
    for (const auto& row : rows) {
        Machine m;
        m.focus(textField());
        const auto receipt = m.fill();
        m.state.popover = Popover::why();
        EXPECT_EQ(m.send(In::undo()), Effects{E::undo(receipt)});
        EXPECT_EQ(m.state.phase, P::undoing());
        EXPECT_EQ(m.state.popover, std::nullopt);
        auto effects = m.send(In::undoFinished(row.outcome));
        EXPECT_EQ(effects.back(), E::announce(row.announcement));
        EXPECT_EQ(m.state.phase, row.phase);
        EXPECT_EQ(m.state.lastFill.has_value(), row.keepsFill);
    }
}

TEST(FieldAssistReducerPopover, OpenSuspendCancelAndClose) {
    Machine m;
    EXPECT_EQ(m.send(In::openPopover(Popover::options())), Effects{});
    EXPECT_EQ(m.state.popover, std::nullopt) << "no field, no popover";
    m.focus(textField());
    m.send(In::openPopover(Popover::instruction()));
    const auto typing = m.state;
    m.send(In::suspend());
    EXPECT_EQ(m.state, typing) << "suspend is ignored while an instruction is typed";
    m.send(In::openPopover(Popover::options()));
    m.send(In::suspend());
    EXPECT_TRUE(m.state.isSuspended);
    EXPECT_EQ(m.state.popover, std::nullopt);
    EXPECT_FALSE(m.state.isVisible());

    // Cancel closes an open popover first and stops a fill only without one.
    const auto id = m.startFill();
    m.send(In::openPopover(Popover::why()));
    EXPECT_EQ(m.send(In::cancel()), Effects{});
    EXPECT_EQ(m.state.activeRequest, id);
    EXPECT_EQ(m.send(In::cancel()), (Effects{E::cancelFill(id), E::announce("Stopped. Nothing was written.")}));
    EXPECT_EQ(m.send(In::cancel()), Effects{}) << "nothing runs";
}

TEST(FieldAssistReducerInstruction, BlankClosesAndTextStartsAReading) {
    Machine m;
    m.focus(textField());
    m.state.phase = P::noMemory(FieldNoMemoryReason::nothingRelevant());
    m.state.popover = Popover::instruction();
    EXPECT_EQ(m.send(In::submitInstruction(" \n\t ")), Effects{});
    EXPECT_EQ(m.state.popover, std::nullopt);
    EXPECT_EQ(m.state.phase, P::idle());

    const auto receipt = m.fill();
    m.state.popover = Popover::instruction();
    auto effects = m.send(In::submitInstruction("  more formal\n"));
    ASSERT_EQ(effects.size(), 1u);
    const auto* read = effects[0].as<E::ReadField>();
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->afterRefocus);
    EXPECT_EQ(read->intent.variant, FieldFillVariant::custom("more formal"));
    EXPECT_EQ(read->intent.gesture, FieldAssistGesture::popoverAction);
    EXPECT_EQ(read->intent.replacing, receipt);
    EXPECT_EQ(m.state.pendingIntent, read->intent);
    EXPECT_EQ(m.state.popover, std::nullopt);
    EXPECT_EQ(m.state.phase, P::working(FieldFillPhase::readingField));

    Machine noField;
    EXPECT_EQ(noField.send(In::submitInstruction("formal")), Effects{});
    EXPECT_EQ(noField.state.pendingIntent, std::nullopt);
}

/// Focuses the text field and sends an instruction for it from the editor: the reading's intent.
FieldAssistIntent sentInstruction(Machine& m) {
    m.focus(textField());
    m.state.popover = Popover::instruction();
    const auto effects = m.send(In::submitInstruction("formal"));
    EXPECT_EQ(effects.size(), 1u);
    const auto* read = effects.empty() ? nullptr : effects[0].as<E::ReadField>();
    EXPECT_TRUE(read);
    return read ? read->intent : FieldAssistIntent{};
}

TEST(FieldAssistReducerInstruction, ASentInstructionKeepsTheFieldWhileTheKeyboardGoesBack) {
    // The editor's focus and its hand-back to the field's application may be reported late; a
    // click-started reading has no such moment and detaches as always.
    const std::vector<std::pair<const char*, FieldFocusEvent>> events{
        {"own app", FieldFocusEvent::suppressed(FieldSuppressionReason::ownApp())},
        {"blurred", FieldFocusEvent::blurred(std::nullopt)},
    };
    for (const auto& [name, event] : events) {
        SCOPED_TRACE(name);
        Machine m;
        const auto intent = sentInstruction(m);
        ASSERT_EQ(m.state.pendingIntent, intent);
        EXPECT_EQ(m.send(In::focus(event)), Effects{});
        ASSERT_TRUE(m.state.field);
        auto effects = m.send(In::fieldRead(textField(), intent, Date(500)));
        ASSERT_EQ(effects.size(), 2u);
        EXPECT_TRUE(effects[0].as<E::StartFill>());

        Machine clicked;
        clicked.focus(textField());
        clicked.activate(intentOf());
        clicked.send(In::focus(event));
        EXPECT_FALSE(clicked.state.field);
        EXPECT_FALSE(clicked.state.pendingIntent);
    }
}

TEST(FieldAssistReducerInstruction, ASentInstructionLeavesItToItsReadingWhetherTheFieldChanged) {
    // Back from the editor, the application reports its field under a new identifier, read in
    // part (no label yet): the instruction waits for its reading, which fills the same field and
    // refuses another one.
    auto partial = textField("field-1-again");
    partial.label.reset();
    struct Case {
        const char* name;
        FieldDescriptor read;
        bool fills;
    };
    const std::vector<Case> cases{{"the same field", textField("field-1-again"), true},
                                  {"another field", otherField(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        const auto intent = sentInstruction(m);
        ASSERT_EQ(m.state.pendingIntent, intent);
        EXPECT_EQ(m.send(In::focus(FieldFocusEvent::focused(partial))), Effects{});
        EXPECT_EQ(m.state.pendingIntent, intent);
        EXPECT_EQ(m.state.field, textField());
        const auto effects = m.send(In::fieldRead(c.read, intent, Date(500)));
        ASSERT_FALSE(effects.empty());
        EXPECT_EQ(effects[0].as<E::StartFill>() != nullptr, c.fills);
        if (!c.fills) {
            EXPECT_EQ(m.state.phase, P::notice(N::fieldChanged()));
        }
    }

    // A click's reading is replaced by the other field at once, as before.
    Machine clicked;
    clicked.focus(textField());
    clicked.activate(intentOf());
    clicked.send(In::focus(FieldFocusEvent::focused(partial)));
    EXPECT_EQ(clicked.state.field, partial);
    EXPECT_FALSE(clicked.state.pendingIntent);
}

TEST(FieldAssistReducerInstruction, StopsARunningFillBeforeTheNextOne) {
    Machine m;
    m.focus(textField());
    const auto running = m.startFill();
    m.state.popover = Popover::instruction();
    auto effects = m.send(In::submitInstruction("shorter please"));
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0], E::cancelFill(running));
    const auto* read = effects[1].as<E::ReadField>();
    ASSERT_TRUE(read);
    EXPECT_EQ(m.state.activeRequest, std::nullopt);
    EXPECT_EQ(m.state.pendingIntent, read->intent);
    // The stopped fill's late result is dropped; the new reading goes on.
    m.send(In::finished(running, resultFor(textField(), FieldFillOutcome::filled("late", receiptFor(textField())))));
    EXPECT_EQ(m.state.lastFill, std::nullopt);
    auto started = m.send(In::fieldRead(textField(), read->intent, Date(1)));
    EXPECT_TRUE(started[0].as<E::StartFill>());

    // Submitted while only reading: the reading is superseded without a word.
    Machine reading;
    reading.focus(textField());
    const auto first = reading.activate(intentOf());
    effects = reading.send(In::submitInstruction("formal"));
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(reading.send(In::fieldRead(textField(), first, Date(1))), Effects{});
}

TEST(FieldAssistReducerInstruction, WaitsForARunningUndo) {
    Machine m;
    m.focus(textField());
    m.fill();
    m.send(In::undo());
    m.state.popover = Popover::instruction();
    EXPECT_EQ(m.send(In::submitInstruction("formal")), Effects{});
    EXPECT_EQ(m.state.phase, P::undoing());
    EXPECT_EQ(m.state.popover, std::nullopt);
    EXPECT_EQ(m.state.pendingIntent, std::nullopt);
    // The undo's answer still lands.
    EXPECT_EQ(m.send(In::undoFinished(FieldUndoOutcome::restored())), announce("Restored the previous text."));
    EXPECT_EQ(m.state.phase, P::idle());
}

TEST(FieldAssistReducerSettings, TurningOffDuringAFillCancelsSilently) {
    Machine m;
    m.focus(textField());
    const auto id = m.startFill();
    FieldAssistSettings off;
    off.isEnabled = false;
    EXPECT_EQ(m.send(In::settingsChanged(off)), Effects{E::cancelFill(id)});
    EXPECT_EQ(m.state.phase, P::hidden());
    EXPECT_EQ(m.state.suppression, FieldSuppressionReason::disabledGlobally());
    EXPECT_EQ(m.state.settings, off);

    // Turning it back on does not bring the field back by itself.
    m.send(In::settingsChanged({}));
    EXPECT_EQ(m.state.field, std::nullopt);
    EXPECT_EQ(m.state.settings, FieldAssistSettings{});
    m.focus(textField());
    EXPECT_EQ(m.state.phase, P::idle());
}

}  // namespace
}  // namespace daxel::ui
