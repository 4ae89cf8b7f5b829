#include <algorithm>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelInsertion/Core/AXTextInserter.hpp"
#include "DaxelInsertion/Core/TextSplicing.hpp"

namespace daxel::insertion {

namespace {

using S = InsertionStrategy;
using K = StepResult::Kind;

bool startsWithWhiteSpace(std::string_view text) {
    const auto trimmed = Text::trimmingWhiteSpace(text);
    return !text.empty() && (trimmed.empty() || trimmed.data() != text.data());
}

bool endsWithWhiteSpace(std::string_view text) {
    const auto trimmed = Text::trimmingWhiteSpace(text);
    return !text.empty() && (trimmed.empty() || trimmed.data() + trimmed.size() != text.data() + text.size());
}

InsertionAttemptStep::Result stepFor(const StepResult& r) {
    switch (r.kind) {
        case K::inserted:
        case K::pasted: return InsertionAttemptResult::succeeded(r.verified);
        case K::unconfirmed:
            return r.reason ? InsertionAttemptResult::failed(*r.reason) : InsertionAttemptResult::succeeded(false);
        case K::strategyFailed:
        case K::abandoned: return InsertionAttemptResult::failed(r.reason.value_or(""));
        case K::notAttempted: return InsertionAttemptResult::skipped(r.reason.value_or(""));
    }
    return InsertionAttemptResult::skipped("");
}

}  // namespace

std::vector<InsertionStrategyAssessment> AXTextInserter::preferringUndoFriendly(std::vector<InsertionStrategyAssessment> plan) {
    std::stable_sort(plan.begin(), plan.end(), [](const auto& a, const auto& b) {
        auto group = [](S s) { return s == S::copyToClipboard ? 2 : s == S::accessibilityValueSplice ? 1 : 0; };
        return group(a.strategy) < group(b.strategy);
    });
    return plan;
}

InsertionOutcome AXTextInserter::run(InsertionSession& session) {
    auto& ax = *d_.accessibility;
    const bool trusted = ax.isProcessTrusted();
    const auto& app = session.target.app;
    const bool gone = !app.processID || !ax.application(*app.processID);
    ElementRef element = gone || !session.captured ? nullptr : session.captured->element;
    std::optional<ElementFacts> facts = session.captured ? session.captured->facts : std::nullopt;
    if (trusted && element) facts = ElementFacts::inspect(*element, ax, true);
    if (facts && facts->isSecure) throw DaxelError::secureFieldRefused();

    const auto& profile = d_.table.profile(app.bundleID);
    std::optional<LearnedAppStrategy> history;
    if (app.bundleID) history = d_.memory->history(*app.bundleID);
    const InsertionPlanner planner{profile, history, clock().now()};
    auto plan = planner.plan({trusted, facts, element != nullptr, session.placement,
                              session.text.find('\n') != std::string::npos, app.name});
    if (session.trigger == InsertionAuthorization::Trigger::fieldAssist) plan = preferringUndoFriendly(std::move(plan));

    for (const auto& entry : plan) {
        if (entry.strategy == S::copyToClipboard) {
            d_.pasteboard->write(session.text, false);
            session.steps.push_back({S::copyToClipboard, InsertionAttemptResult::succeeded(true)});
            return InsertionOutcome::copiedToClipboard();
        }
        if (gone || !session.captured) {
            session.steps.push_back({entry.strategy, InsertionAttemptResult::skipped(
                                                         !session.captured
                                                             ? "Daxel lost track of the field. Open Daxel from the field you want to write in."
                                                             : app.name + " is no longer running.")});
            continue;
        }
        if (auto* no = std::get_if<InsertionAvailability::Unavailable>(&entry.availability.value)) {
            session.steps.push_back({entry.strategy, InsertionAttemptResult::skipped(no->reason)});
            continue;
        }
        StepResult result;
        switch (entry.strategy) {
            case S::accessibilitySelectedText:
                result = element ? insertSelectedText(*element, session, facts) : StepResult::notAttempted("No field to insert into.");
                break;
            case S::accessibilityValueSplice:
                result = element ? spliceValue(*element, session, facts) : StepResult::notAttempted("No field to insert into.");
                break;
            case S::clipboardPaste: result = paste(element, session, facts, profile); break;
            case S::copyToClipboard: break;
        }
        session.steps.push_back({entry.strategy, stepFor(result)});
        if (app.bundleID) {
            if (result.kind == K::inserted || result.kind == K::pasted)
                d_.memory->noteSuccess(entry.strategy, *app.bundleID, clock().now());
            else if (result.kind == K::strategyFailed)
                d_.memory->noteFailure(entry.strategy, *app.bundleID, clock().now());
        }
        if (result.kind == K::inserted) {
            returnFocus(app.processID);
            return InsertionOutcome::insertedViaAccessibility();
        }
        if (result.kind == K::pasted) return InsertionOutcome::pastedViaClipboard(result.clipboardRestored);
        if (result.kind == K::unconfirmed) return InsertionOutcome::pasteUnconfirmed();
    }
    d_.pasteboard->write(session.text, false);
    return InsertionOutcome::copiedToClipboard();
}

Preparation AXTextInserter::prepare(const AccessibilityElement& element, const InsertionSession& session, bool singleLine) {
    auto& ax = *d_.accessibility;
    const auto value = unlessFailing([&] { return ax.string(AXTextAttribute::value, element); });
    const auto live = unlessFailing([&] { return ax.selectedRange(element); });
    const auto& capturedFacts = session.captured ? session.captured->facts : std::nullopt;
    const std::optional<AXTextRange> captured = capturedFacts ? capturedFacts->selection : std::nullopt;
    const std::optional<std::string> capturedText = capturedFacts ? capturedFacts->selectedText : std::nullopt;
    auto ready = [](PreparedPosition p) { return Preparation{std::move(p), {}}; };
    auto failed = [](std::string reason) { return Preparation{std::nullopt, std::move(reason)}; };
    auto setSelection = [&](AXTextRange r) {
        try {
            ax.setSelectedRange(r, element);
            return true;
        } catch (const AccessibilityFailure&) {
            return false;
        }
    };
    const std::string changed = "The text you selected changed after you opened Daxel, so it wasn't replaced.";

    switch (session.placement) {
        case InsertionPlacement::replaceSelection: {
            if (!captured) return ready({live, session.text, value, true});
            if (value && capturedText && captured->length != 0) {
                auto part = TextSplicing::substring(*value, *captured);
                if (!part || *part != *capturedText) return failed(changed);
            }
            if (!live || *live != *captured)
                if (!setSelection(*captured)) return failed("The selection changed after you opened Daxel and couldn't be restored.");
            if (!value && capturedText && captured->length != 0) {
                auto selected = unlessFailing([&] { return ax.string(AXTextAttribute::selectedText, element); });
                if (!selected || *selected != *capturedText) return failed(changed);
            }
            return ready({captured, session.text, value, true});
        }
        case InsertionPlacement::atCaret: {
            const auto& known = captured ? captured : live;
            // An end that does not fit counts as a selection that cannot be read.
            const std::optional<int64_t> end = known ? known->end() : std::nullopt;
            if (!end) {
                if (capturedText && !capturedText->empty())
                    return failed("Daxel can't find the cursor without replacing the selected text.");
                return ready({std::nullopt, session.text, value, true});
            }
            const auto caret = AXTextRange::caret(*end);
            if (live != caret && !setSelection(caret))
                return failed("Daxel couldn't place the cursor without replacing the selected text.");
            return ready({caret, session.text, value, true});
        }
        case InsertionPlacement::append:
        case InsertionPlacement::replaceField: {
            auto count = unlessFailing([&] { return ax.integer(AXTextAttribute::numberOfCharacters, element); });
            if (!count && value) count = TextSplicing::length(*value);
            if (session.placement == InsertionPlacement::append) {
                if (!count) return failed("Daxel can't find the end of this field.");
                const auto caret = AXTextRange::caret(*count);
                if (live != caret && !setSelection(caret)) return failed("Daxel couldn't move the cursor to the end of this field.");
                const bool noSeparator = *count < 1 || (value && !value->empty() && endsWithWhiteSpace(*value)) ||
                                         startsWithWhiteSpace(session.text);
                std::string insertion;
                if (!noSeparator) insertion.push_back(singleLine ? ' ' : '\n');
                insertion += session.text;
                return ready({caret, std::move(insertion), value, true});
            }
            if (!count) return failed("Daxel can't find the text of this field.");
            const AXTextRange whole{0, *count};
            bool confirmed = true;
            if (live != whole) {
                if (!setSelection(whole)) {
                    confirmed = false;
                } else {
                    auto reread = unlessFailing([&] { return ax.selectedRange(element); });
                    confirmed = !reread || *reread == whole;
                }
            }
            return ready({whole, session.text, value, confirmed});
        }
    }
    return failed("Daxel can't find the cursor in this field.");
}

StepResult AXTextInserter::insertSelectedText(const AccessibilityElement& element, const InsertionSession& session,
                                              const std::optional<ElementFacts>& facts) {
    auto prepared = prepare(element, session, ElementFacts::isSingleLine(facts));
    if (!prepared.ready) return StepResult::abandoned(prepared.failure);
    const auto& position = *prepared.ready;
    const auto& name = session.target.app.name;
    if (session.placement == InsertionPlacement::replaceField && !position.selectionConfirmed)
        return StepResult::notAttempted(name + " didn't select the whole field.");
    try {
        d_.accessibility->setString(position.insertion, AXTextAttribute::selectedText, element);
    } catch (const AccessibilityFailure& f) {
        return StepResult::strategyFailed(name + " refused direct insertion: " + f.reason() + ".");
    }
    return verifyDirectWrite(element, position, name);
}

StepResult AXTextInserter::spliceValue(const AccessibilityElement& element, const InsertionSession& session,
                                       const std::optional<ElementFacts>& facts) {
    auto prepared = prepare(element, session, ElementFacts::isSingleLine(facts));
    if (!prepared.ready) return StepResult::abandoned(prepared.failure);
    const auto& position = *prepared.ready;
    const auto& name = session.target.app.name;
    if (!position.before) return StepResult::notAttempted("Daxel can't read this field's current text.");
    if (!position.range) return StepResult::notAttempted("Daxel can't find the cursor in this field.");
    auto spliced = TextSplicing::splice(*position.before, *position.range, position.insertion);
    if (!spliced) return StepResult::abandoned("The field changed while Daxel was inserting.");
    try {
        d_.accessibility->setString(*spliced, AXTextAttribute::value, element);
    } catch (const AccessibilityFailure& f) {
        return StepResult::strategyFailed(name + " refused the new text: " + f.reason() + ".");
    }
    if (auto caret = checkedSum(position.range->location, TextSplicing::length(position.insertion)))
        unlessFailing([&] {
            d_.accessibility->setSelectedRange(AXTextRange::caret(*caret), element);
            return 0;
        });
    return verifyDirectWrite(element, position, name);
}

StepResult AXTextInserter::verifyDirectWrite(const AccessibilityElement& element, const PreparedPosition& position,
                                             const std::string& appName) {
    auto& ax = *d_.accessibility;
    const auto value = unlessFailing([&] { return ax.string(AXTextAttribute::value, element); });
    if (value) {
        if (auto expected = position.expectedValue(); expected && TextSplicing::equalNormalized(*expected, *value))
            return StepResult::inserted(true);
        if (position.before && TextSplicing::equalNormalized(*position.before, *value))
            return StepResult::strategyFailed(appName + " accepted the text but the field didn't change.");
        if (position.before && position.range && position.range->length > 0) {
            auto old = TextSplicing::substring(*position.before, *position.range);
            if (old && TextSplicing::length(Text::trimmingWhiteSpace(*old)) >= 2 &&
                TextSplicing::containsNormalized(*value, *old) && !TextSplicing::containsNormalized(position.insertion, *old)) {
                unlessFailing([&] {
                    ax.setString(*position.before, AXTextAttribute::value, element);
                    return 0;
                });
                return StepResult::strategyFailed(appName + " added the text instead of replacing the old text.");
            }
        }
        return StepResult::inserted(TextSplicing::containsNormalized(*value, position.insertion));
    }
    if (position.range) {
        const auto landed = unlessFailing([&] { return ax.selectedRange(element); });
        const auto expectedCaret = checkedSum(position.range->location, TextSplicing::length(position.insertion));
        if (landed && expectedCaret && landed->location == *expectedCaret) return StepResult::inserted(true);
    }
    return StepResult::inserted(false);
}

void AXTextInserter::returnFocus(std::optional<int32_t> processID) {
    if (!d_.returnsFocusAfterInsertion || !processID) return;
    if (d_.activator->frontmostProcessID() == processID) return;
    d_.activator->activate(*processID);
}

}  // namespace daxel::insertion
