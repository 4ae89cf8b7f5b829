#pragma once
// The text inserter: captures the focused field of another application, reads its selection and
// writes text into it under a one-time authorization, one insertion at a time in arrival order,
// trying the strategies planned for the application; explains how insertion will work there and
// undoes Rader Ivadev fills.
//
// State lives behind one mutex that is never held across a wait (the read policy, the learned
// memory, the pasteboard, keystrokes, activation, sleeps), so captures, selection reads, reports
// and undo run between the steps of an insertion; insertions themselves take the FIFO lock.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "DaxelCore/Models/FieldAssist/FieldFillRequest.hpp"
#include "DaxelCore/Protocols/TextInserter.hpp"
#include "DaxelCore/Support/FifoMutex.hpp"
#include "DaxelInsertion/Abstractions/SystemServices.hpp"
#include "DaxelInsertion/Core/ElementFacts.hpp"
#include "DaxelInsertion/Core/InsertionGate.hpp"
#include "DaxelInsertion/FieldAssist/FieldAssistUndo.hpp"
#include "DaxelInsertion/Strategy/InsertionPlanner.hpp"

namespace daxel {
class Scheduler;
namespace desktop {
class Desktop;
class EditableDesktop;
class Pasteboard;
}  // namespace desktop
}  // namespace daxel

namespace daxel::insertion {

/// One insertion run, handed to the strategies, which append to `steps`.
struct InsertionSession {
    InsertionTarget target;
    std::optional<CapturedTarget> captured;
    InsertionPlacement placement = InsertionPlacement::atCaret;
    std::string text;  ///< after sanitizedForInsertion
    std::vector<InsertionAttemptStep> steps;
    InsertionAuthorization::Trigger trigger = InsertionAuthorization::Trigger::insertButton;
};

/// Where a write goes in a field, prepared.
struct PreparedPosition {
    std::optional<AXTextRange> range;
    std::string insertion;
    std::optional<std::string> before;
    bool selectionConfirmed = true;
    /// `before` with `range` replaced by `insertion`, when both are known and the range fits.
    std::optional<std::string> expectedValue() const;
};

struct Preparation {
    std::optional<PreparedPosition> ready;
    std::string failure;  ///< the reason when not ready
};

struct StepResult {
    enum class Kind { inserted, pasted, unconfirmed, strategyFailed, abandoned, notAttempted };
    Kind kind = Kind::notAttempted;
    bool verified = false;
    bool clipboardRestored = false;
    std::optional<std::string> reason;

    static StepResult inserted(bool verified) { return {Kind::inserted, verified, false, std::nullopt}; }
    static StepResult pasted(bool restored, bool verified) { return {Kind::pasted, verified, restored, std::nullopt}; }
    static StepResult unconfirmed(std::optional<std::string> r) { return {Kind::unconfirmed, false, false, std::move(r)}; }
    static StepResult strategyFailed(std::string r) { return {Kind::strategyFailed, false, false, std::move(r)}; }
    static StepResult abandoned(std::string r) { return {Kind::abandoned, false, false, std::move(r)}; }
    static StepResult notAttempted(std::string r) { return {Kind::notAttempted, false, false, std::move(r)}; }
    bool operator==(const StepResult&) const = default;
};

enum class PasteCheck { confirmed, changed, unchanged, unverifiable };

class AXTextInserter final : public TextInserter {
public:
    struct Dependencies {
        std::shared_ptr<AccessibilityBackend> accessibility;
        std::shared_ptr<PasteboardAccess> pasteboard;
        std::shared_ptr<PasteKeystrokeSender> keystrokes;
        std::shared_ptr<ApplicationActivator> activator;
        std::shared_ptr<InsertionStrategyMemory> memory;
        InsertionStrategyTable table = InsertionStrategyTable::standard();
        InsertionTiming timing = InsertionTiming::standard();
        std::shared_ptr<InsertionSleeper> sleeper;
        std::shared_ptr<const WallClock> clock;
        std::shared_ptr<ContextReadPolicy> readPolicy;
        bool returnsFocusAfterInsertion = true;
        std::shared_ptr<UndoKeystrokeSender> undoKeystrokes;  ///< may be null
    };

    explicit AXTextInserter(Dependencies dependencies);

    /// The inserter on the real desktop of this session (X11 with AT-SPI 2), which it owns: this
    /// process's identifier, the data folder's statistics file, the standard table and timing.
    static std::shared_ptr<AXTextInserter> live(const std::filesystem::path& dataDirectory,
                                                std::shared_ptr<ContextReadPolicy> readPolicy);
    /// The inserter over the desktop layer: the data folder's statistics file, the standard
    /// table and timing, the scheduler's sleep and the system clock. The desktop layers must
    /// outlive the inserter.
    static std::shared_ptr<AXTextInserter> live(const std::filesystem::path& dataDirectory,
                                                std::shared_ptr<ContextReadPolicy> readPolicy, desktop::Desktop& desktop,
                                                desktop::EditableDesktop& editing, desktop::Pasteboard& pasteboard,
                                                Scheduler& scheduler, int32_t ownProcessID);

    // TextInserter
    std::optional<InsertionTarget> captureTarget() override;
    std::optional<SelectedText> readSelection() override;
    InsertionOutcome insert(std::string_view text, const InsertionTarget& target, InsertionMode mode) override;
    InsertionOutcome insert(std::string_view text, const InsertionTarget& target, InsertionPlacement placement,
                            const InsertionAuthorization& authorization) override;
    InsertionCompatibilityReport compatibilityReport(const std::optional<InsertionTarget>& target) override;
    void discardLocalState() override;
    FieldUndoOutcome restoreValue(const FieldInsertionReceipt& receipt) override;

    std::optional<InsertionAttemptRecord> lastAttempt() const;
    struct Focus {
        ElementRef element;
        AppIdentity app;
    };
    std::optional<Focus> resolveFocus();
    ContextReadDecision readDecision(const AppIdentity& app);
    static bool supportsDirectInsertion(const ElementFacts& facts, const AppInsertionProfile& profile);

    // The strategies
    InsertionOutcome run(InsertionSession& session);
    Preparation prepare(const AccessibilityElement& element, const InsertionSession& session, bool singleLine);
    StepResult insertSelectedText(const AccessibilityElement& element, const InsertionSession& session,
                                  const std::optional<ElementFacts>& facts);
    StepResult spliceValue(const AccessibilityElement& element, const InsertionSession& session,
                           const std::optional<ElementFacts>& facts);
    StepResult verifyDirectWrite(const AccessibilityElement& element, const PreparedPosition& position,
                                 const std::string& appName);
    void returnFocus(std::optional<int32_t> processID);
    static std::vector<InsertionStrategyAssessment> preferringUndoFriendly(std::vector<InsertionStrategyAssessment> plan);

    // The paste
    StepResult paste(const ElementRef& element, const InsertionSession& session, const std::optional<ElementFacts>& facts,
                     const AppInsertionProfile& profile);
    bool bringToFront(int32_t processID);
    bool refocus(const AccessibilityElement& element, int32_t processID);
    PasteCheck awaitPaste(const ElementRef& element, const std::optional<PreparedPosition>& position);
    PasteCheck checkPaste(const AccessibilityElement& element, const PreparedPosition& position);
    bool hasKeyboardFocus(int32_t processID);

    // Rader Ivadev undo
    std::optional<FieldAssistUndoStart> fieldAssistUndoStart(const InsertionSession& session);
    void recordFieldAssistUndo(const FieldAssistUndoStart& start, const UUID& token, const InsertionOutcome& outcome);

private:
    static constexpr std::size_t maxTargets = 16;
    static constexpr std::size_t maxUndoRecords = 16;

    void remember(CapturedTarget target);
    void pruneTargetsLocked(Date now);
    void record(const InsertionSession& session, std::optional<InsertionOutcome> outcome);
    /// Waits on the sleeper; a cancelled wait ends the pause early.
    void pause(double seconds);
    bool focusStillOn(const AccessibilityElement& element, int32_t processID);
    FieldUndoOutcome sendUndoCommand(const FieldAssistUndoRecord& record, const UUID& token);
    FieldUndoOutcome finishRestore(const FieldAssistUndoRecord& record, const UUID& token);
    void dropUndoRecord(const UUID& token);

    Dependencies d_;
    mutable std::mutex state_;
    std::map<UUID, CapturedTarget> targets_;
    std::vector<UUID> targetOrder_;
    InsertionGate gate_;
    std::map<UUID, InsertionAttemptRecord> attempts_;
    std::optional<InsertionAttemptRecord> mostRecentAttempt_;
    std::map<UUID, FieldAssistUndoRecord> fieldAssistUndo_;
    struct ReadDecisionEntry {
        AppIdentity app;
        Date at;
        ContextReadDecision decision;
    };
    std::optional<ReadDecisionEntry> recentReadDecision_;
    FifoMutex insertionLock_;
};

}  // namespace daxel::insertion
