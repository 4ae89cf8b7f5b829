#pragma once
// The component that writes text into another application's focused field, with the default
// operations every inserter gets that implements only the mode-based insert.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "DaxelCore/Models/FieldAssist/FieldFillResult.hpp"
#include "DaxelCore/Models/Insertion/InsertionAuthorization.hpp"
#include "DaxelCore/Models/Insertion/InsertionCompatibilityReport.hpp"
#include "DaxelCore/Models/Runtime/InsertionTarget.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"

namespace daxel {

/// The authorizations an inserter has used: each authorization covers one write only. An id is
/// remembered while its authorization could still cover a write. Thread-safe.
class SpentAuthorizations {
public:
    /// Marks the authorization as used at `now`; false when its id was used before.
    bool spend(const InsertionAuthorization& authorization, Date now);

private:
    std::mutex mutex_;
    std::map<UUID, Date> spent_;  // id to issue time
};

class TextInserter {
public:
    explicit TextInserter(std::shared_ptr<const WallClock> clock = std::make_shared<SystemWallClock>())
        : clock_(std::move(clock)) {}
    virtual ~TextInserter() = default;
    TextInserter(const TextInserter&) = delete;
    TextInserter& operator=(const TextInserter&) = delete;

    /// The place that has focus now, or none.
    virtual std::optional<InsertionTarget> captureTarget() = 0;
    /// The text selected in the frontmost application, or none.
    virtual std::optional<SelectedText> readSelection() = 0;
    /// Writes the text into the target's field in that mode; throws DaxelError when it cannot.
    virtual InsertionOutcome insert(std::string_view text, const InsertionTarget& target, InsertionMode mode) = 0;

    /// Writes the text at the placement the authorization was confirmed for. By default: the
    /// authorization must cover the text, target and placement now and not have been used
    /// before (else `invalidInput`); `replaceSelection` and `atCaret` go to the mode-based
    /// insert, `append` and `replaceField` fail with `insertionFailed`.
    virtual InsertionOutcome insert(std::string_view text, const InsertionTarget& target, InsertionPlacement placement,
                                    const InsertionAuthorization& authorization);
    /// By default the report of an inserter that cannot tell how an application accepts text.
    virtual InsertionCompatibilityReport compatibilityReport(const std::optional<InsertionTarget>& target) {
        return InsertionCompatibilityReport::fallback(target);
    }
    /// Forgets what the inserter stored locally; by default there is nothing.
    virtual void discardLocalState() {}
    /// Puts the field's earlier value back; by default nothing can be restored and the user is
    /// told to undo in the application.
    virtual FieldUndoOutcome restoreValue(const FieldInsertionReceipt& receipt) {
        return FieldUndoOutcome::unavailable("Press ⌘Z in " + receipt.app.name + " to undo the fill.");
    }

protected:
    const WallClock& clock() const noexcept { return *clock_; }
    SpentAuthorizations& spentAuthorizations() noexcept { return spent_; }

private:
    std::shared_ptr<const WallClock> clock_;
    SpentAuthorizations spent_;
};

}  // namespace daxel
