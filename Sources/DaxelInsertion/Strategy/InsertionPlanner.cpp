#include "DaxelInsertion/Strategy/InsertionPlanner.hpp"

#include <algorithm>

namespace daxel::insertion {

namespace {

using S = InsertionStrategy;

bool recentFailure(const LearnedStrategyStats& s, Date now) {
    return s.lastFailureAt && now.secondsSince(*s.lastFailureAt) < InsertionPlanner::learningWindow;
}

bool needsCursorMove(const InsertionPlanner::Conditions& c) {
    if (c.placement == InsertionPlacement::append || c.placement == InsertionPlacement::replaceField) return true;
    return c.placement == InsertionPlacement::atCaret && c.facts && c.facts->selection && c.facts->selection->length >= 1;
}

}  // namespace

std::pair<std::vector<InsertionStrategy>, std::set<InsertionStrategy>> InsertionPlanner::learnedOrder() const {
    std::vector<S> order = profile.order;
    std::set<S> learned;
    if (!history) return {order, learned};
    const auto& h = *history;

    std::vector<S> demoted;
    for (S s : order)
        if (recentFailure(h[s], now) && h[s].consecutiveFailures >= 2) demoted.push_back(s);
    if (!demoted.empty()) {
        std::vector<S> kept;
        for (S s : order)
            if (std::find(demoted.begin(), demoted.end(), s) == demoted.end()) kept.push_back(s);
        kept.insert(kept.end(), demoted.begin(), demoted.end());
        order = std::move(kept);
        learned.insert(demoted.begin(), demoted.end());
    }

    std::optional<S> best;
    for (S s : order) {
        const auto stats = h[s];
        if (!stats.lastSuccessAt || (recentFailure(stats, now) && stats.consecutiveFailures != 0)) continue;
        if (!best || *stats.lastSuccessAt > *h[*best].lastSuccessAt) best = s;
    }
    if (!best) return {order, learned};

    const auto at = std::find(order.begin(), order.end(), *best);
    if (at == order.begin()) return {order, learned};
    const bool everyAheadFailing = std::all_of(order.begin(), at, [&](S s) {
        return recentFailure(h[s], now) && h[s].consecutiveFailures > 0;
    });
    if (!everyAheadFailing) return {order, learned};
    std::rotate(order.begin(), at, at + 1);
    learned.insert(*best);
    return {order, learned};
}

std::vector<InsertionStrategyAssessment> InsertionPlanner::plan(const Conditions& conditions) const {
    auto [order, learned] = learnedOrder();
    std::vector<InsertionStrategyAssessment> out;
    for (S s : order) out.push_back({s, availability(s, conditions), learned.count(s) > 0});
    out.push_back({S::copyToClipboard, InsertionAvailability::available(), false});
    return out;
}

InsertionAvailability InsertionPlanner::availability(InsertionStrategy strategy, const Conditions& c) const {
    using A = InsertionAvailability;
    const auto& f = c.facts;
    switch (strategy) {
        case S::accessibilitySelectedText:
            if (!c.trusted) return A::unavailable("Accessibility permission is off.");
            if (!c.hasElement) return A::unavailable("No text field was focused in " + c.appName + ".");
            if (!f) return A::unavailable("This field doesn't accept direct text insertion.");
            if (f->isSecure) return A::unavailable("Daxel never writes into password fields.");
            if (!f->canSetSelectedText) return A::unavailable("This field doesn't accept direct text insertion.");
            if (needsCursorMove(c) && !f->canSetSelectedRange)
                return A::unavailable("This field doesn't let Daxel move the cursor.");
            if (profile.accessibilityInsertionIsReliable) return A::available();
            return A::uncertain(c.appName + " sometimes ignores direct insertion, so Daxel checks the result.");
        case S::accessibilityValueSplice:
            if (!c.trusted) return A::unavailable("Accessibility permission is off.");
            if (!c.hasElement) return A::unavailable("No text field was focused in " + c.appName + ".");
            if (!f) return A::unavailable("This field's text can't be set directly.");
            if (f->isSecure) return A::unavailable("Daxel never writes into password fields.");
            if (!f->canSetValue) return A::unavailable("This field's text can't be set directly.");
            if (!ElementFacts::isSingleLine(f) && !profile.allowsValueSpliceInTextAreas)
                return A::unavailable("Rewriting the whole field could lose its formatting and undo history.");
            return A::uncertain(c.appName + " may not be able to undo a direct rewrite.");
        case S::clipboardPaste: {
            if (!c.trusted) return A::unavailable("Pasting into other apps needs Accessibility permission.");
            // A terminal inside another app (an editor's, a browser's) says so by its subrole.
            if ((profile.family == AppInsertionProfile::Family::terminal || (f && f->subrole == "AXTerminal")) &&
                c.textIsMultiline)
                return A::unavailable("Pasting several lines into a terminal could run commands.");
            if (f && f->isSecure) return A::unavailable("Daxel never writes into password fields.");
            const bool detected = f && f->looksEditable();
            if (!detected && !profile.pastesWithoutDetectedField)
                return A::unavailable("No editable text field was focused in " + c.appName + ".");
            if (c.placement == InsertionPlacement::append && (!f || !f->canSetSelectedRange))
                return A::unavailable("Daxel can't move the cursor to the end of this field.");
            if (c.placement == InsertionPlacement::atCaret && f && f->selection && f->selection->length >= 1 &&
                !f->canSetSelectedRange)
                return A::unavailable("Pasting would replace the selected text.");
            if (detected) return A::available();
            return A::uncertain(c.appName + " doesn't show its text to Accessibility, so the paste can't be checked.");
        }
        case S::copyToClipboard: return A::available();
    }
    return A::available();
}

}  // namespace daxel::insertion
