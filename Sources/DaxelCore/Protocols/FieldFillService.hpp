#pragma once
// Fills the focused field from memory, undoes a fill and lists recent fills.

#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

#include "DaxelCore/Models/FieldAssist/FieldFillRequest.hpp"
#include "DaxelCore/Models/FieldAssist/FieldFillResult.hpp"

namespace daxel {

/// Every operation may be called from any thread, several at once. None throws: every failure
/// is reported in its result (a stopped fill as cancelled).
class FieldFillService {
public:
    /// Told each phase a running fill reaches; may be called from any thread.
    using Progress = std::function<void(FieldFillPhase)>;

    virtual ~FieldFillService() = default;

    virtual FieldFillResult fill(const FieldFillRequest& request, const Progress& progress, std::stop_token token) = 0;
    /// The same fill without progress reports. (An implementation that declares fill() hides
    /// this overload from its own name lookup; reach it through the interface or a using
    /// declaration.)
    virtual FieldFillResult fill(const FieldFillRequest& request, std::stop_token token) {
        return fill(request, Progress([](FieldFillPhase) {}), std::move(token));
    }
    /// Undoes an earlier fill.
    virtual FieldUndoOutcome undo(const FieldInsertionReceipt& receipt) = 0;
    /// At most `limit` recent fills.
    virtual std::vector<FieldFillRecord> recentFills(int64_t limit) = 0;
};

}  // namespace daxel
