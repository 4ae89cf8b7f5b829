#pragma once
// The paged, filtered model of the data-flow ledger: every request sent to a model provider,
// newest first, fetched 200 rows a page and narrowed by purpose and outcome. It only reads the
// ledger. Main actor only; fetches run through the main actor's blocking runner, are neither
// queued nor cancelled by each other, and each applies its own result when it ends.

#include "DaxelCore/Protocols/TransmissionLog.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/MainWindow/Shared/WeakSelf.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

class LedgerViewModel {
public:
    using Done = std::function<void()>;
    static constexpr int64_t pageSize = 200;

    LedgerViewModel(std::shared_ptr<TransmissionLog> log, std::shared_ptr<const WallClock> clock, MainActor& mainActor);
    LedgerViewModel(const LedgerViewModel&) = delete;
    LedgerViewModel& operator=(const LedgerViewModel&) = delete;

    // Set by the pane's pickers; they only change `visible`.
    Observed<std::optional<LLMPurpose>> purposeFilter;
    Observed<std::optional<TransmissionOutcome>> outcomeFilter;

    /// Every row fetched so far, page after page, each newest first.
    const Observed<std::vector<OutboundTransmission>>& loaded() const { return loaded_; }
    /// The last page fetched was full, so older rows may exist.
    const Observed<bool>& hasMore() const { return hasMore_; }
    const Observed<bool>& isLoading() const { return isLoading_; }
    /// The last failed fetch's text; the next successful fetch clears it.
    const Observed<std::optional<std::string>>& errorMessage() const { return errorMessage_; }

    Date now() const { return clock_->now(); }
    /// The loaded rows that pass both filters, in order.
    std::vector<OutboundTransmission> visible() const;

    /// Replaces every loaded page by the newest one.
    void reload(Done done = {});
    /// Appends the page before the oldest loaded row; nothing while no more rows are expected.
    void loadOlder(Done done = {});

private:
    void fetch(std::optional<Date> before, bool replacing, Done done);

    std::shared_ptr<TransmissionLog> log_;
    std::shared_ptr<const WallClock> clock_;
    MainActor& main_;
    Observed<std::vector<OutboundTransmission>> loaded_;
    Observed<bool> hasMore_{false};
    Observed<bool> isLoading_{false};
    Observed<std::optional<std::string>> errorMessage_;
    WeakSelf<LedgerViewModel> self_{this};
};

}  // namespace daxel::ui
