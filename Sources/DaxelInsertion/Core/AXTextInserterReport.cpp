#include "DaxelInsertion/Core/AXTextInserter.hpp"
#include "DaxelInsertion/Core/InsertionExplainer.hpp"

namespace daxel::insertion {

namespace {
using S = InsertionStrategy;
const std::string copyNote = "The draft will be copied to the clipboard so you can paste it with ⌘V.";
const std::string lostTrack = "Daxel lost track of the field. Open Daxel from the field you want to write in.";
}  // namespace

std::string InsertionExplainer::plannedSentence(const std::string& appName, InsertionFieldKind fieldKind,
                                                const std::vector<InsertionStrategyAssessment>& strategies) {
    const InsertionStrategyAssessment* first = nullptr;
    for (const auto& a : strategies)
        if (!a.availability.isUnavailable()) {
            first = &a;
            break;
        }
    if (!first) return "Drafts will be copied to the clipboard.";
    switch (first->strategy) {
        case S::accessibilitySelectedText:
            if (std::holds_alternative<InsertionAvailability::Available>(first->availability.value))
                return "Daxel will insert the text directly into " + appName + ". Press ⌘Z there to undo it.";
            return "Daxel will insert the text directly into " + appName + " and check that it arrived, falling back to pasting if " +
                   appName + " ignores it.";
        case S::accessibilityValueSplice:
            return "Daxel will write the text straight into this field. " + appName + " may not be able to undo it.";
        case S::clipboardPaste:
            if (first->learned)
                return "Direct insertion hasn't worked in " + appName + " before, so Daxel will paste instead" +
                       " and then put your clipboard back.";
            return "Daxel will paste into " + appName + " and then put your clipboard back.";
        case S::copyToClipboard:
            if (fieldKind == InsertionFieldKind::notEditable)
                return "No editable text field was focused in " + appName + "." + " " + copyNote;
            for (const auto& a : strategies)
                if (auto* no = std::get_if<InsertionAvailability::Unavailable>(&a.availability.value))
                    return no->reason + " " + copyNote;
            return copyNote;
    }
    return copyNote;
}

std::optional<std::string> InsertionExplainer::lastAttemptSentence(const InsertionAttemptRecord& record) {
    std::optional<std::string> reason;
    for (const auto& step : record.steps)
        if (auto* failed = std::get_if<InsertionAttemptResult::Failed>(&step.result.value)) {
            reason = failed->reason;
            break;
        }
    if (!record.outcome) {
        if (reason) return "Last time insertion failed: " + *reason;
        return std::nullopt;
    }
    const auto& o = record.outcome->value;
    if (auto* pasted = std::get_if<InsertionOutcome::PastedViaClipboard>(&o)) {
        if (pasted->clipboardRestored) return std::nullopt;
        return "Last time your previous clipboard couldn't be put back because it changed during the paste.";
    }
    if (std::holds_alternative<InsertionOutcome::PasteUnconfirmed>(o)) {
        const std::string start = "Last time Daxel couldn't confirm the paste arrived, so the text was left on the clipboard";
        return reason ? start + ": " + *reason : start + ".";
    }
    if (std::holds_alternative<InsertionOutcome::CopiedToClipboard>(o) && reason)
        return "Last time the text was copied instead: " + *reason;
    return std::nullopt;
}

InsertionCompatibilityReport AXTextInserter::compatibilityReport(const std::optional<InsertionTarget>& target) {
    auto& ax = *d_.accessibility;
    const bool trusted = ax.isProcessTrusted();
    std::optional<AppIdentity> app;
    ElementRef element;
    std::optional<ElementFacts> facts;
    std::optional<InsertionAttemptRecord> last;
    bool held = true;
    std::optional<InsertionAttemptRecord> mostRecent;
    if (!target) {
        if (auto focus = trusted ? resolveFocus() : std::nullopt) {
            app = focus->app;
            element = focus->element;
            facts = ElementFacts::inspect(*element, ax, true);
        } else {
            app = ax.lastExternalApplication();
        }
        std::lock_guard lock(state_);
        mostRecent = mostRecentAttempt_;
    } else {
        {
            std::lock_guard lock(state_);
            auto it = targets_.find(target->token);
            held = it != targets_.end();
            if (held) {
                element = it->second.element;
                facts = it->second.facts;
            }
            if (auto a = attempts_.find(target->token); a != attempts_.end()) last = a->second;
            mostRecent = mostRecentAttempt_;
        }
        app = target->app;
        if (trusted && element) facts = ElementFacts::inspect(*element, ax, true);
    }
    if (!last && app && mostRecent && mostRecent->app.bundleID == app->bundleID) last = mostRecent;
    if (!app)
        return InsertionCompatibilityReport{std::nullopt, trusted, InsertionFieldKind::unknown,
                                            {{S::copyToClipboard, InsertionAvailability::available(), false}}, std::nullopt,
                                            "Daxel couldn't tell which app you were in, so drafts will be copied to the clipboard."};

    const auto& profile = d_.table.profile(app->bundleID);
    std::optional<LearnedAppStrategy> history;
    if (app->bundleID) history = d_.memory->history(*app->bundleID);
    const InsertionPlanner planner{profile, history, clock().now()};
    const auto placement = facts && facts->selection && facts->selection->length >= 1 ? InsertionPlacement::replaceSelection
                                                                                      : InsertionPlacement::atCaret;
    auto strategies = planner.plan({trusted, facts, element != nullptr, placement, false, app->name});
    if (target && !held)
        for (auto& a : strategies)
            if (a.strategy != S::copyToClipboard) a.availability = InsertionAvailability::unavailable(lostTrack);

    InsertionFieldKind kind = InsertionFieldKind::unknown;
    if (facts)
        kind = facts->isSecure ? InsertionFieldKind::secure
                               : facts->looksEditable() ? InsertionFieldKind::editableText : InsertionFieldKind::notEditable;
    std::string explanation;
    if (!trusted)
        explanation = "Accessibility permission is off, so Daxel can't write into " + app->name +
                      ". Drafts will be copied to the clipboard for you to paste.";
    else if (kind == InsertionFieldKind::secure)
        explanation = "The focused field in " + app->name + " is a password field. Daxel never reads or writes password fields.";
    else
        explanation = InsertionExplainer::plannedSentence(app->name, kind, strategies);
    if (last)
        if (auto second = InsertionExplainer::lastAttemptSentence(*last)) explanation += " " + *second;
    return InsertionCompatibilityReport{app, trusted, kind, std::move(strategies), last, std::move(explanation)};
}

}  // namespace daxel::insertion
