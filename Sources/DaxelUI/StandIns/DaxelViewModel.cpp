#include "DaxelUI/StandIns/DaxelViewModel.hpp"

namespace daxel::ui {

DaxelViewModel::DaxelViewModel(DaxelServices services, std::shared_ptr<AppStatusModel> status)
    : services_(std::move(services)), status_(std::move(status)) {}

void DaxelViewModel::send(Event event) {
    if (event == Event::dismiss) phase_.set(Phase::idle);
}

void DaxelViewModel::open() { phase_.set(Phase::open); }

void DaxelViewModel::showToast(std::string text, double seconds) {
    // A repeat of the same toast still counts as a new one.
    toast_.set(std::nullopt);
    toast_.set(Toast{std::move(text), seconds});
}

void DaxelViewModel::startObserving() {
    status_->addCaptureObserver([this] { applyStatus(); });
    status_->addPipelineObserver([this](const PipelineStatus&) { applyStatus(); });
}

void DaxelViewModel::applyStatus() {
    const auto p = status_->presentation();
    statusLine_.set(p.detail ? p.title + " \u2014 " + *p.detail : p.title);
}

}  // namespace daxel::ui
