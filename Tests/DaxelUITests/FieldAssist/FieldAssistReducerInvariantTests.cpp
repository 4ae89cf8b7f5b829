#include "DaxelUI/FieldAssist/State/FieldAssistStateMachine.hpp"

#include "DaxelUITests/FieldAssist/FieldAssistFixtures.hpp"

#include <gtest/gtest.h>

#include <random>

namespace daxel::ui {
namespace {

using namespace fieldassist_test;
using In = FieldAssistInput;
using E = FieldAssistEffect;
using P = FieldAssistPhase;

/// Random inputs in the mix the coordinator sees, with answers that are often late: old intents,
/// old fill identifiers and old reset numbers.
class InputSource {
public:
    explicit InputSource(uint32_t seed) : random_(seed) {}

    void remember(const std::vector<FieldAssistEffect>& effects) {
        for (const auto& e : effects) {
            if (const auto* read = e.as<E::ReadField>()) keep(intents_, read->intent);
            if (const auto* start = e.as<E::StartFill>()) keep(ids_, start->id);
        }
    }

    In next(const FieldAssistState& s) {
        switch (pick(18)) {
            case 0: return In::focus(FieldFocusEvent::focused(someField()));
            case 1: return In::focus(FieldFocusEvent::moved(someField().id, ScreenRect{double(pick(400)), 10, 200, 30}));
            case 2: return In::focus(FieldFocusEvent::updated(someField()));
            case 3: return In::focus(FieldFocusEvent::blurred(chance(2) ? std::nullopt : std::optional(someField().id)));
            case 4: {
                const std::vector<FieldSuppressionReason> reasons = {
                    FieldSuppressionReason::ownApp(), FieldSuppressionReason::notEditable(),
                    FieldSuppressionReason::noAccessibility()};
                return In::focus(FieldFocusEvent::suppressed(reasons[pick(reasons.size())]));
            }
            case 5: {
                FieldAssistSettings settings;
                settings.isEnabled = pick(6) != 0;
                if (chance(5)) settings.disabledBundleIDs = {"com.example.mail"};
                settings.showOptionsWhenMemoryMissing = chance(2);
                return In::settingsChanged(settings);
            }
            case 6:
            case 7: {
                const FieldAssistGesture gestures[] = {FieldAssistGesture::click, FieldAssistGesture::popoverAction,
                                                       FieldAssistGesture::keyboard};
                const FieldFillVariant variants[] = {FieldFillVariant::initial(), FieldFillVariant::shorter(),
                                                     FieldFillVariant::regenerate()};
                return In::activate(intentOf(gestures[pick(3)], variants[pick(3)]));
            }
            case 8:
            case 9: {
                // Mostly the pending intent, sometimes an old one.
                FieldAssistIntent intent = s.pendingIntent && !chance(4) ? *s.pendingIntent
                                           : intents_.empty()            ? intentOf()
                                                                         : intents_[pick(intents_.size())];
                std::optional<FieldDescriptor> read;
                if (!chance(6)) read = someField();
                return In::fieldRead(read, intent, Date(double(step_)));
            }
            case 10: return In::progress(someID(s), FieldFillPhase(pick(4)));
            case 11: return In::finished(someID(s), resultFor(textField(), someOutcome()));
            case 12: {
                const FieldUndoOutcome outcomes[] = {FieldUndoOutcome::restored(), FieldUndoOutcome::sentUndoCommand(),
                                                     FieldUndoOutcome::fieldChangedSince(),
                                                     FieldUndoOutcome::unavailable("Gone.")};
                return In::undoFinished(outcomes[pick(4)]);
            }
            case 13: return In::resetTimerFired(s.resetGeneration - int(pick(3)) + (chance(8) ? 1 : 0));
            case 14: {
                const FieldAssistPopoverMode modes[] = {
                    FieldAssistPopoverMode::options(), FieldAssistPopoverMode::instruction(),
                    FieldAssistPopoverMode::why(), FieldAssistPopoverMode::noMemory(FieldNoMemoryReason::nothingRelevant())};
                return In::openPopover(modes[pick(4)]);
            }
            case 15: return In::submitInstruction(chance(3) ? " \n" : "more formal");
            case 16: {
                const In simple[] = {In::suspend(), In::undo(), In::cancel(), In::closePopover()};
                return simple[pick(4)];
            }
            default: return In::undo();
        }
    }

    void step() { ++step_; }

private:
    template <class T>
    void keep(std::vector<T>& list, const T& value) {
        if (list.size() >= 16) list.erase(list.begin());
        list.push_back(value);
    }
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
    bool chance(std::size_t oneIn) { return pick(oneIn) == 0; }

    FieldDescriptor someField() {
        switch (pick(5)) {
            case 0: return otherField();
            case 1: {
                auto f = textField();
                f.isSecure = true;
                return f;
            }
            case 2: return textField("field-1-refocused", ScreenRect{302, 199, 240, 30});
            default: return textField();
        }
    }
    UUID someID(const FieldAssistState& s) {
        if (s.activeRequest && chance(2)) return *s.activeRequest;
        return ids_.empty() || chance(4) ? UUID::make() : ids_[pick(ids_.size())];
    }
    FieldFillOutcome someOutcome() {
        const auto f = textField();
        switch (pick(7)) {
            case 0: return FieldFillOutcome::filled("x", receiptFor(f));
            case 1: return FieldFillOutcome::filled("x", receiptFor(f, InsertionOutcome::copiedToClipboard()));
            case 2: return FieldFillOutcome::filled("x", std::nullopt);
            case 3: return FieldFillOutcome::noMemory(FieldNoMemoryReason::nothingRelevant());
            case 4:
                return FieldFillOutcome::refused(FieldFillRefusal::suppressed(FieldSuppressionReason::notEditable()));
            case 5: return FieldFillOutcome::failed(FieldFillFailure::cancelled());
            default: return FieldFillOutcome::failed(FieldFillFailure::other("Broke."));
        }
    }

    std::mt19937 random_;
    std::vector<FieldAssistIntent> intents_;
    std::vector<UUID> ids_;
    uint64_t step_ = 0;
};

/// The answer an input carries is stale when it names an intent, fill or timer that the state no
/// longer waits for; such an input must leave the state as it was and ask for nothing.
bool isStale(const FieldAssistState& s, const In& input) {
    if (const auto* r = input.as<In::FieldRead>()) return !s.pendingIntent || s.pendingIntent->id != r->intent.id;
    if (const auto* p = input.as<In::Progress>()) return s.activeRequest != p->id;
    if (const auto* f = input.as<In::Finished>()) return s.activeRequest != f->id;
    if (const auto* t = input.as<In::ResetTimerFired>()) return t->generation != s.resetGeneration;
    if (input.as<In::UndoFinished>()) return !s.phase.is<P::Undoing>();
    return false;
}

TEST(FieldAssistReducerInvariants, HoldOverAHundredThousandRandomInputs) {
    InputSource source(20261217);
    FieldAssistState state = FieldAssistState::initial({});
    std::size_t fills = 0, staleSeen = 0;
    for (int i = 0; i < 100000; ++i) {
        source.step();
        const In input = source.next(state);
        const FieldAssistState before = state;
        const auto effects = FieldAssistStateMachine::reduce(state, input);
        source.remember(effects);

        if (isStale(before, input)) {
            ++staleSeen;
            ASSERT_TRUE(effects.empty()) << "step " << i << " input " << input.value.index();
            ASSERT_EQ(state, before) << "step " << i << " input " << input.value.index();
        }
        for (const auto& e : effects) {
            if (e.as<E::StartFill>()) {
                ++fills;
                const auto* read = input.as<In::FieldRead>();
                ASSERT_TRUE(read) << "step " << i << ": a fill started without a reading";
                ASSERT_TRUE(before.pendingIntent && before.pendingIntent->id == read->intent.id) << "step " << i;
            }
            if (const auto* cancel = e.as<E::CancelFill>()) {
                ASSERT_EQ(before.activeRequest, cancel->id) << "step " << i;
            }
        }
        ASSERT_TRUE(!state.activeRequest || state.phase.is<P::Working>()) << "step " << i;
        ASSERT_TRUE(!state.field || !state.phase.is<P::Hidden>()) << "step " << i;
    }
    // The mix reached the interesting paths.
    EXPECT_GT(fills, 300u);
    EXPECT_GT(staleSeen, 10000u);
}

}  // namespace
}  // namespace daxel::ui
