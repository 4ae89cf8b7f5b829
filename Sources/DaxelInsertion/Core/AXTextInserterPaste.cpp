#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelInsertion/Core/AXTextInserter.hpp"
#include "DaxelInsertion/Core/TextSplicing.hpp"

namespace daxel::insertion {

namespace {
constexpr double selectAllSettle = 0.06;
}  // namespace

bool AXTextInserter::hasKeyboardFocus(int32_t processID) {
    if (d_.activator->frontmostProcessID() != processID) return false;
    auto& ax = *d_.accessibility;
    const auto focused = unlessFailing([&] { return ax.systemFocusedElement(); });
    return !focused || focused->processID() != ax.ownProcessID();
}

void AXTextInserter::pause(double seconds) {
    try {
        d_.sleeper->sleep(seconds);
    } catch (const std::exception&) {
        // A cancelled wait only ends the pause early.
    }
}

bool AXTextInserter::bringToFront(int32_t processID) {
    if (hasKeyboardFocus(processID)) return true;
    if (!d_.activator->activate(processID)) return false;
    for (double elapsed = 0; elapsed < d_.timing.activationTimeout;) {
        pause(d_.timing.activationPollInterval);
        elapsed += d_.timing.activationPollInterval;
        if (hasKeyboardFocus(processID)) return true;
        if (d_.timing.activationPollInterval <= 0) break;
    }
    return false;
}

bool AXTextInserter::focusStillOn(const AccessibilityElement& element, int32_t processID) {
    const auto focused = unlessFailing([&] { return d_.accessibility->focusedElement(processID); });
    return !focused || focused->isSameElement(element);
}

bool AXTextInserter::refocus(const AccessibilityElement& element, int32_t processID) {
    if (focusStillOn(element, processID)) return true;
    for (int round = 0; round < 2; ++round) {
        unlessFailing([&] {
            d_.accessibility->setFocused(element);
            return 0;
        });
        pause(d_.timing.focusSettle);
        if (focusStillOn(element, processID)) return true;
    }
    return false;
}

PasteCheck AXTextInserter::checkPaste(const AccessibilityElement& element, const PreparedPosition& position) {
    const auto value = unlessFailing([&] { return d_.accessibility->string(AXTextAttribute::value, element); });
    if (!value) return PasteCheck::unverifiable;
    if (auto expected = position.expectedValue(); expected && TextSplicing::equalNormalized(*expected, *value))
        return PasteCheck::confirmed;
    if (position.before && TextSplicing::equalNormalized(*position.before, *value)) return PasteCheck::unchanged;
    if (TextSplicing::containsNormalized(*value, position.insertion)) return PasteCheck::confirmed;
    return position.before ? PasteCheck::changed : PasteCheck::unverifiable;
}

PasteCheck AXTextInserter::awaitPaste(const ElementRef& element, const std::optional<PreparedPosition>& position) {
    if (!element || !position) return PasteCheck::unverifiable;
    PasteCheck result = checkPaste(*element, *position);
    for (double elapsed = 0; result == PasteCheck::unchanged && elapsed < d_.timing.pasteConfirmationTimeout;) {
        pause(d_.timing.verificationRetryDelay);
        elapsed += d_.timing.verificationRetryDelay;
        result = checkPaste(*element, *position);
        if (d_.timing.verificationRetryDelay <= 0) break;
    }
    return result;
}

StepResult AXTextInserter::paste(const ElementRef& element, const InsertionSession& session,
                                 const std::optional<ElementFacts>& facts, const AppInsertionProfile& profile) {
    auto& ax = *d_.accessibility;
    const auto& name = session.target.app.name;
    if (!session.target.app.processID) return StepResult::notAttempted("Daxel doesn't know which app to paste into.");
    const int32_t pid = *session.target.app.processID;
    if (!bringToFront(pid)) return StepResult::strategyFailed("Daxel couldn't bring " + name + " back to the front.");
    const std::string focusMoved = "Focus moved to a different field in " + name + ", so Daxel didn't paste.";
    if (element && !refocus(*element, pid)) return StepResult::abandoned(focusMoved);

    ElementRef liveField = unlessFailing([&] { return ax.focusedElement(pid); });
    if (!liveField) liveField = element;
    if (liveField && ElementFacts::isSecureElement(*liveField, ax)) throw DaxelError::secureFieldRefused();

    std::optional<PreparedPosition> prepared;
    if (element) {
        auto preparation = prepare(*element, session, ElementFacts::isSingleLine(facts));
        if (!preparation.ready) return StepResult::abandoned(preparation.failure);
        prepared = preparation.ready;
    }
    const std::string text = prepared ? prepared->insertion : session.text;
    const bool terminal = profile.family == AppInsertionProfile::Family::terminal ||
                          (facts && facts->subrole == "AXTerminal") ||
                          (liveField && unlessFailing([&] { return ax.string(AXTextAttribute::subrole, *liveField); }) == "AXTerminal");
    if (terminal && text.find('\n') != std::string::npos)
        return StepResult::notAttempted("Pasting several lines into a terminal could run commands.");

    ElementRef checkElement;
    std::optional<PreparedPosition> checkPosition;
    if (element) {
        checkElement = element;
        checkPosition = prepared;
    } else if (liveField) {
        checkElement = liveField;
        checkPosition = PreparedPosition{std::nullopt, text,
                                         unlessFailing([&] { return ax.string(AXTextAttribute::value, *liveField); }), true};
    }

    // The chords reach whatever has keyboard focus: check right before each one that it is
    // still the target's field (an element that cannot be read counts as still focused).
    auto stillFocused = [&] { return hasKeyboardFocus(pid) && (!element || focusStillOn(*element, pid)); };

    if (session.placement == InsertionPlacement::replaceField &&
        (!prepared || !prepared->selectionConfirmed || !facts || !facts->canSetSelectedRange)) {
        if (!stillFocused()) return StepResult::abandoned(focusMoved);
        try {
            d_.keystrokes->sendSelectAll(pid);
        } catch (const std::exception&) {
        }
        pause(selectAllSettle);
    }

    const PasteboardSnapshot snapshot = d_.pasteboard->snapshot();
    const int64_t ownCount = d_.pasteboard->write(text, true);
    auto restoreIfOurs = [&] {
        if (d_.pasteboard->changeCount() != ownCount) return false;
        d_.pasteboard->restore(snapshot);
        return true;
    };
    if (!stillFocused()) {
        restoreIfOurs();
        return StepResult::abandoned(focusMoved);
    }
    try {
        d_.keystrokes->sendPaste(pid);
    } catch (const std::exception& error) {
        restoreIfOurs();
        const auto* failure = dynamic_cast<const AccessibilityFailure*>(&error);
        const std::string reason = failure ? failure->reason() : localizedDescription(error);
        return StepResult::strategyFailed("Daxel couldn't send the paste keystroke: " + reason + ".");
    }
    pause(profile.pasteSettleDelay);
    const PasteCheck check = awaitPaste(checkElement, checkPosition);
    switch (check) {
        case PasteCheck::confirmed:
        case PasteCheck::changed: {
            const bool verified = check == PasteCheck::confirmed;
            const bool restored = restoreIfOurs() && snapshot.isComplete;
            return StepResult::pasted(restored, verified);
        }
        case PasteCheck::unchanged:
            return StepResult::unconfirmed(name + " didn't accept the paste in time. It may still arrive, so Daxel left the text on "
                                                  "the clipboard and didn't try another way.");
        case PasteCheck::unverifiable: return StepResult::unconfirmed(std::nullopt);
    }
    return StepResult::unconfirmed(std::nullopt);
}

}  // namespace daxel::insertion
