#include "DaxelUI/MainWindow/Dashboard/DashboardViewModel.hpp"

#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include <algorithm>
#include <chrono>

namespace daxel::ui {

namespace {

MonotonicClock::Duration dashboardSeconds(double seconds) {
    return std::chrono::duration_cast<MonotonicClock::Duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
}

std::shared_ptr<DashboardProvider> providerOf(const DaxelServices& services) {
    if (services.dashboard) return services.dashboard;
    return std::dynamic_pointer_cast<DashboardProvider>(services.store);
}

}  // namespace

DashboardViewModel::DashboardViewModel(const DaxelServices& services, std::shared_ptr<AppStatusModel> status,
                                       std::shared_ptr<const Calendar> calendar, MainActor& mainActor,
                                       Scheduler& scheduler)
    : status_(std::move(status)),
      provider_(providerOf(services)),
      // Without a clock in the container, the system's.
      clock_(services.clock ? services.clock : std::make_shared<SystemWallClock>()),
      calendar_(std::move(calendar)),
      main_(mainActor),
      scheduler_(scheduler) {
    if (status_)
        status_->addPipelineObserver([weak = std::weak_ptr(self_)](const PipelineStatus&) {
            if (auto self = weak.lock()) (*self)->pipelineChanged();
        });
}

void DashboardViewModel::appeared() {
    isVisible_ = true;
    loop_.cancel();
    const auto generation = ++loopGeneration_;
    refresh([weak = std::weak_ptr(self_), generation] {
        auto self = weak.lock();
        if (self && (*self)->loopGeneration_ == generation) (*self)->scheduleLoop();
    });
}

void DashboardViewModel::scheduleLoop() {
    const auto generation = loopGeneration_;
    loop_ = scheduler_.scheduleAfter(dashboardSeconds(refreshInterval), [&main = main_, weak = std::weak_ptr(self_),
                                                                          generation] {
        main.post([weak, generation] {
            auto self = weak.lock();
            if (!self || (*self)->loopGeneration_ != generation) return;
            (*self)->refresh([weak, generation] {
                auto again = weak.lock();
                if (again && (*again)->loopGeneration_ == generation) (*again)->scheduleLoop();
            });
        });
    });
}

void DashboardViewModel::disappeared() {
    isVisible_ = false;
    loop_.cancel();
    ++loopGeneration_;
    pipelineTimer_.cancel();
    ++pipelineGeneration_;
    pipelinePending_ = false;
}

void DashboardViewModel::refresh(std::function<void()> done) {
    if (!provider_) {
        errorMessage.set(std::string(unavailableMessage));
        if (done) main_.post(std::move(done));
        return;
    }
    isLoading.set(true);
    const auto asked = request();
    const auto weak = std::weak_ptr(self_);
    main_.runBlocking<DashboardSnapshot>(
        [provider = provider_, asked] { return provider->snapshot(asked); },
        [weak, done](DashboardSnapshot loaded) {
            if (auto self = weak.lock()) {
                auto& model = **self;
                // The settings' guide wins over the provider's, an absent one included.
                loaded.usage.dailyCallSoftLimit =
                    model.status_ ? model.status_->settings()->ai.dailyCallSoftLimit : std::nullopt;
                model.snapshot.set(std::move(loaded));
                model.errorMessage.set(std::nullopt);
                model.isLoading.set(false);
            }
            if (done) done();
        },
        [weak, done](std::exception_ptr error) {
            if (auto self = weak.lock()) {
                (*self)->errorMessage.set(DisplayText::errorMessage(error));
                (*self)->isLoading.set(false);
            }
            if (done) done();
        });
}

void DashboardViewModel::pipelineChanged() {
    if (!isVisible_ || pipelinePending_) return;
    double delay = 0;
    if (lastPipelineRefresh_) delay = std::max(0.0, pipelineThrottle - now().secondsSince(*lastPipelineRefresh_));
    pipelinePending_ = true;
    const auto generation = ++pipelineGeneration_;
    auto run = [weak = std::weak_ptr(self_), generation] {
        auto self = weak.lock();
        if (!self || (*self)->pipelineGeneration_ != generation || !(*self)->pipelinePending_) return;
        auto& model = **self;
        model.pipelinePending_ = false;
        model.lastPipelineRefresh_ = model.now();
        model.refresh();
    };
    if (delay > 0)
        pipelineTimer_ = scheduler_.scheduleAfter(dashboardSeconds(delay), [&main = main_, run] { main.post(run); });
    else
        main_.post(run);
}

void DashboardViewModel::toggleCapture(std::function<void()> done) {
    if (status_) status_->toggleCapture(std::move(done));
    else if (done) done();
}

void DashboardViewModel::update(std::function<void(AppSettings&)> change) {
    if (status_) status_->updateSettings(std::move(change), {}, [](std::exception_ptr) {});
}

}  // namespace daxel::ui
