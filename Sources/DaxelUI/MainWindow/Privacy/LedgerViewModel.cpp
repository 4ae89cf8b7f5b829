#include "DaxelUI/MainWindow/Privacy/LedgerViewModel.hpp"

#include "DaxelUI/Presentation/DisplayText.hpp"

#include <unordered_set>

namespace daxel::ui {

LedgerViewModel::LedgerViewModel(std::shared_ptr<TransmissionLog> log, std::shared_ptr<const WallClock> clock,
                                 MainActor& mainActor)
    : log_(std::move(log)), clock_(std::move(clock)), main_(mainActor) {}

std::vector<OutboundTransmission> LedgerViewModel::visible() const {
    const auto& purpose = purposeFilter.get();
    const auto& outcome = outcomeFilter.get();
    std::vector<OutboundTransmission> rows;
    for (const auto& row : loaded_.get())
        if ((!purpose || *purpose == row.purpose) && (!outcome || *outcome == row.outcome)) rows.push_back(row);
    return rows;
}

void LedgerViewModel::reload(Done done) { fetch(std::nullopt, true, std::move(done)); }

void LedgerViewModel::loadOlder(Done done) {
    if (!hasMore_.get() || loaded_->empty()) {
        if (done) done();
        return;
    }
    // The ledger keeps milliseconds and parallel sends can share one: asking for rows before the
    // next millisecond also fetches the rows of the last row's instant that the page cut off;
    // the identifier filter drops the ones already loaded.
    fetch(loaded_->back().occurredAt.adding(0.001), false, std::move(done));
}

void LedgerViewModel::fetch(std::optional<Date> before, bool replacing, Done done) {
    isLoading_.set(true);
    auto log = log_;
    auto weak = self_.handle();
    main_.runBlocking<std::vector<OutboundTransmission>>(
        [log, before] { return log->transmissions(pageSize, before); },
        [weak, replacing, done](std::vector<OutboundTransmission> page) {
            auto* self = weak.get();
            if (!self) return;
            const bool full = static_cast<int64_t>(page.size()) == pageSize;
            if (replacing) {
                self->loaded_.set(std::move(page));
            } else {
                std::unordered_set<TypedID<OutboundTransmission>> known;
                for (const auto& row : self->loaded_.get()) known.insert(row.id);
                auto rows = self->loaded_.get();
                for (auto& row : page)
                    if (!known.contains(row.id)) rows.push_back(std::move(row));
                self->loaded_.set(std::move(rows));
            }
            self->hasMore_.set(full);
            self->errorMessage_.set(std::nullopt);
            self->isLoading_.set(false);
            if (done) done();
        },
        [weak, done](std::exception_ptr error) {
            auto* self = weak.get();
            if (!self) return;
            self->errorMessage_.set(DisplayText::errorMessage(error));
            self->isLoading_.set(false);
            if (done) done();
        });
}

}  // namespace daxel::ui
