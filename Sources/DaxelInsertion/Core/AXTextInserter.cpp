#include "DaxelInsertion/Core/AXTextInserter.hpp"

#include <algorithm>

#include "DaxelCore/Privacy/SensitiveDefaults.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelInsertion/Core/TextSplicing.hpp"
#include "DaxelInsertion/System/SystemServices.hpp"
#include "DaxelPlatform/Desktop/Linux/LinuxDesktop.hpp"
#include "DaxelPlatform/Desktop/Linux/X11Clipboard.hpp"

#include <unistd.h>

namespace daxel::insertion {

std::optional<std::string> PreparedPosition::expectedValue() const {
    if (!range || !before) return std::nullopt;
    return TextSplicing::splice(*before, *range, insertion);
}

AXTextInserter::AXTextInserter(Dependencies dependencies) : TextInserter(dependencies.clock), d_(std::move(dependencies)) {}

std::shared_ptr<AXTextInserter> AXTextInserter::live(const std::filesystem::path& dataDirectory,
                                                     std::shared_ptr<ContextReadPolicy> readPolicy,
                                                     desktop::Desktop& desktop, desktop::EditableDesktop& editing,
                                                     desktop::Pasteboard& pasteboard, Scheduler& scheduler,
                                                     int32_t ownProcessID) {
    auto tracker = std::make_shared<FrontmostApplicationTracker>(desktop, ownProcessID);
    Dependencies d;
    d.accessibility = std::make_shared<SystemAccessibilityBackend>(desktop, editing, tracker, ownProcessID);
    d.pasteboard = std::make_shared<SystemPasteboard>(pasteboard);
    d.keystrokes = std::make_shared<XTestPasteSender>(editing, d.accessibility, d.table);
    d.activator = std::make_shared<EWMHApplicationActivator>(desktop, editing);
    d.memory = std::make_shared<PersistentInsertionStrategyMemory>(
        dataDirectory / PersistentInsertionStrategyMemory::fileName);
    d.sleeper = std::make_shared<TaskSleeper>(scheduler);
    d.clock = std::make_shared<SystemWallClock>();
    d.readPolicy = std::move(readPolicy);
    d.returnsFocusAfterInsertion = true;
    d.undoKeystrokes = std::make_shared<XTestUndoSender>(editing, d.accessibility, d.table);
    return std::make_shared<AXTextInserter>(std::move(d));
}

namespace {

/// The real desktop an inserter of its own runs on; the inserter goes first.
struct LiveDesktop {
    desktop::LinuxDesktop desktop;
    desktop::linux_desktop::X11Clipboard clipboard;
    SystemScheduler scheduler;
    std::shared_ptr<AXTextInserter> inserter;
};

}  // namespace

std::shared_ptr<AXTextInserter> AXTextInserter::live(const std::filesystem::path& dataDirectory,
                                                     std::shared_ptr<ContextReadPolicy> readPolicy) {
    auto live = std::make_shared<LiveDesktop>();
    live->inserter = AXTextInserter::live(dataDirectory, std::move(readPolicy), live->desktop, live->desktop,
                                          live->clipboard, live->scheduler, static_cast<int32_t>(::getpid()));
    AXTextInserter* inserter = live->inserter.get();
    return std::shared_ptr<AXTextInserter>(std::move(live), inserter);
}

std::optional<InsertionAttemptRecord> AXTextInserter::lastAttempt() const {
    std::lock_guard lock(state_);
    return mostRecentAttempt_;
}

std::optional<AXTextInserter::Focus> AXTextInserter::resolveFocus() {
    auto& ax = *d_.accessibility;
    const int32_t own = ax.ownProcessID();
    if (auto element = unlessFailing([&] { return ax.systemFocusedElement(); }); element && element->processID() != own)
        if (auto app = ax.application(element->processID())) return Focus{element, *app};
    auto last = ax.lastExternalApplication();
    if (!last || !last->processID || *last->processID == own) return std::nullopt;
    auto element = unlessFailing([&] { return ax.focusedElement(*last->processID); });
    if (!element) return std::nullopt;
    return Focus{element, ax.application(*last->processID).value_or(*last)};
}

ContextReadDecision AXTextInserter::readDecision(const AppIdentity& app) {
    {
        std::lock_guard lock(state_);
        if (recentReadDecision_ && recentReadDecision_->app == app &&
            clock().now().secondsSince(recentReadDecision_->at) < 2)
            return recentReadDecision_->decision;
    }
    auto decision = d_.readPolicy->decision(app);
    std::lock_guard lock(state_);
    recentReadDecision_ = ReadDecisionEntry{app, clock().now(), decision};
    return decision;
}

bool AXTextInserter::supportsDirectInsertion(const ElementFacts& facts, const AppInsertionProfile& profile) {
    if (facts.isSecure) return false;
    auto has = [&](InsertionStrategy s) { return std::find(profile.order.begin(), profile.order.end(), s) != profile.order.end(); };
    const bool selectedTextWritable = has(InsertionStrategy::accessibilitySelectedText) && facts.canSetSelectedText;
    if (!has(InsertionStrategy::accessibilityValueSplice)) return selectedTextWritable;
    if (!facts.canSetValue) return selectedTextWritable;
    if (ElementFacts::isSingleLine(facts)) return true;
    return selectedTextWritable || profile.allowsValueSpliceInTextAreas;
}

std::optional<InsertionTarget> AXTextInserter::captureTarget() {
    const Date now = clock().now();
    {
        std::lock_guard lock(state_);
        pruneTargetsLocked(now);
    }
    auto& ax = *d_.accessibility;
    if (ax.isProcessTrusted()) {
        if (auto focus = resolveFocus()) {
            const bool reads = std::holds_alternative<ContextReadDecision::Allowed>(readDecision(focus->app).value);
            auto facts = ElementFacts::inspect(*focus->element, ax, reads);
            const auto& profile = d_.table.profile(focus->app.bundleID);
            std::optional<std::string> title;
            if (reads && focus->app.processID) title = ax.focusedWindowTitle(*focus->app.processID);
            const bool editable = !facts.isSecure && facts.looksEditable();
            InsertionTarget target{UUID::make(), focus->app, now, editable, supportsDirectInsertion(facts, profile), title};
            remember(CapturedTarget{target, focus->element, facts});
            return target;
        }
    }
    auto last = ax.lastExternalApplication();
    if (!last) return std::nullopt;
    InsertionTarget target{UUID::make(), *last, now, false, false, std::nullopt};
    remember(CapturedTarget{target, nullptr, std::nullopt});
    return target;
}

std::optional<SelectedText> AXTextInserter::readSelection() {
    auto& ax = *d_.accessibility;
    if (!ax.isProcessTrusted()) throw DaxelError::permissionRequired(Permission::accessibility);
    auto focus = resolveFocus();
    if (!focus) return std::nullopt;
    if (focus->app.bundleID && SensitiveDefaults::isSensitiveBundleID(*focus->app.bundleID))
        throw DaxelError::captureExcluded(DropReason::sensitiveApp(*focus->app.bundleID));
    const auto decision = readDecision(focus->app);
    if (std::holds_alternative<ContextReadDecision::UnverifiedPage>(decision.value)) return std::nullopt;
    if (auto* excluded = std::get_if<ContextReadDecision::Excluded>(&decision.value))
        throw DaxelError::captureExcluded(excluded->reason);
    const auto facts = ElementFacts::inspect(*focus->element, ax, true);
    if (facts.isSecure) throw DaxelError::secureFieldRefused();
    std::string text = facts.selectedText.value_or("");
    if (text.empty() && facts.selection && facts.selection->length != 0) {
        auto value = unlessFailing([&] { return ax.string(AXTextAttribute::value, *focus->element); });
        if (value)
            if (auto part = TextSplicing::substring(*value, *facts.selection)) text = *part;
    }
    if (Text::trimmingWhiteSpace(text).empty()) return std::nullopt;
    return SelectedText{text, focus->app, clock().now()};
}

InsertionOutcome AXTextInserter::insert(std::string_view text, const InsertionTarget& target, InsertionMode mode) {
    const auto placement = placementFor(mode);
    const InsertionAuthorization authorization{UUID::make(), target.token, InsertionAuthorization::digest(text),
                                               placement, InsertionAuthorization::Trigger::insertButton, clock().now()};
    return insert(text, target, placement, authorization);
}

InsertionOutcome AXTextInserter::insert(std::string_view text, const InsertionTarget& target,
                                        InsertionPlacement placement, const InsertionAuthorization& authorization) {
    {
        std::lock_guard lock(state_);
        const Date now = clock().now();
        gate_.pruneConsumed(now);
        if (gate_.consumed.count(authorization.id))
            throw DaxelError::invalidInput("This Insert action was already used. Press Insert again to insert another copy.");
        if (authorization.targetToken != target.token)
            throw DaxelError::invalidInput("The Insert confirmation was for a different field.");
        if (authorization.placement != placement)
            throw DaxelError::invalidInput("The Insert confirmation was for a different placement.");
        if (InsertionAuthorization::digest(text) != authorization.textDigest)
            throw DaxelError::invalidInput("The draft changed after you pressed Insert. Review it and press Insert again.");
        if (!authorization.covers(text, target, placement, now))
            throw DaxelError::invalidInput("The Insert confirmation expired. Press Insert again.");
        gate_.consumed[authorization.id] = now;  // spent from here on, whatever follows
    }
    std::string cleaned = TextSplicing::sanitizedForInsertion(text);
    if (cleaned.empty()) throw DaxelError::invalidInput("There is no text to insert.");

    std::lock_guard turn(insertionLock_);
    InsertionSession session;
    {
        std::lock_guard lock(state_);
        pruneTargetsLocked(clock().now());
        session.target = target;
        if (auto it = targets_.find(target.token); it != targets_.end()) session.captured = it->second;
    }
    session.placement = placement;
    session.text = std::move(cleaned);
    session.trigger = authorization.trigger;
    std::optional<FieldAssistUndoStart> undoStart;
    if (session.trigger == InsertionAuthorization::Trigger::fieldAssist) undoStart = fieldAssistUndoStart(session);
    try {
        const InsertionOutcome outcome = run(session);
        record(session, outcome);
        if (undoStart) recordFieldAssistUndo(*undoStart, target.token, outcome);
        return outcome;
    } catch (...) {
        record(session, std::nullopt);
        throw;
    }
}

void AXTextInserter::record(const InsertionSession& session, std::optional<InsertionOutcome> outcome) {
    InsertionAttemptRecord attempt{session.target.token, session.target.app, session.placement, session.steps,
                                   std::move(outcome), clock().now()};
    std::lock_guard lock(state_);
    if (targets_.count(session.target.token)) attempts_[session.target.token] = attempt;
    mostRecentAttempt_ = std::move(attempt);
}

void AXTextInserter::remember(CapturedTarget target) {
    std::lock_guard lock(state_);
    const UUID token = target.target.token;
    targets_[token] = std::move(target);
    targetOrder_.push_back(token);
    while (targetOrder_.size() > maxTargets) {
        const UUID oldest = targetOrder_.front();
        targetOrder_.erase(targetOrder_.begin());
        targets_.erase(oldest);
        attempts_.erase(oldest);
    }
}

void AXTextInserter::pruneTargetsLocked(Date now) {
    std::vector<UUID> expired;
    for (const auto& token : targetOrder_) {
        auto it = targets_.find(token);
        if (it == targets_.end() || now.secondsSince(it->second.target.capturedAt) > d_.timing.targetLifetime)
            expired.push_back(token);
    }
    if (expired.empty()) return;
    std::erase_if(targetOrder_, [&](const UUID& t) { return std::find(expired.begin(), expired.end(), t) != expired.end(); });
    for (const auto& t : expired) {
        targets_.erase(t);
        attempts_.erase(t);
    }
}

void AXTextInserter::discardLocalState() {
    d_.memory->reset();
    std::lock_guard lock(state_);
    targets_.clear();
    targetOrder_.clear();
    attempts_.clear();
    fieldAssistUndo_.clear();
    mostRecentAttempt_.reset();
    recentReadDecision_.reset();
    gate_.consumed.clear();
}

}  // namespace daxel::insertion
