#pragma once
// The Dashboard section's model: the last snapshot of the memory's figures, a loading flag and an
// error text. While the Dashboard is on screen it refreshes at once, every 60 seconds and, at most
// once every 2 seconds, after the pipeline reports a status; hidden, only an explicit refresh
// runs. It also carries the Dashboard's quick switches to the shared status model.
//
// Main actor only. Refreshes read the snapshot off the main actor and may overlap: the last to
// finish decides what is shown.

#include "DaxelCore/Models/Dashboard/DashboardRequest.hpp"
#include "DaxelCore/Models/Dashboard/DashboardSnapshot.hpp"
#include "DaxelCore/Protocols/DaxelServices.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace daxel::ui {

class AppStatusModel;

class DashboardViewModel {
public:
    static constexpr std::string_view unavailableMessage =
        "The Dashboard needs the local memory database, which isn't available.";
    static constexpr double refreshInterval = 60;
    static constexpr double pipelineThrottle = 2.0;

    DashboardViewModel(const DaxelServices& services, std::shared_ptr<AppStatusModel> status,
                       std::shared_ptr<const Calendar> calendar, MainActor& mainActor, Scheduler& scheduler);
    DashboardViewModel(const DashboardViewModel&) = delete;
    DashboardViewModel& operator=(const DashboardViewModel&) = delete;

    Observed<std::optional<DashboardSnapshot>> snapshot;
    Observed<bool> isLoading{false};
    Observed<std::optional<std::string>> errorMessage;

    const std::shared_ptr<AppStatusModel>& status() const { return status_; }
    bool isAvailable() const { return provider_ != nullptr; }
    Date now() const { return clock_->now(); }
    DashboardRequest request() const { return DashboardRequest::make(now(), *calendar_); }
    bool isVisible() const { return isVisible_; }
    std::optional<Date> lastPipelineRefresh() const { return lastPipelineRefresh_; }

    /// The Dashboard came on screen: refresh now, then every minute.
    void appeared();
    /// The Dashboard left the screen: the loop and a waiting pipeline refresh stop.
    void disappeared();
    /// Loads a snapshot; `done` runs on the main actor once it is stored (or failed).
    void refresh(std::function<void()> done = {});
    void toggleCapture(std::function<void()> done = {});
    /// Applies the change to the settings in the background; its outcome is not reported.
    void update(std::function<void(AppSettings&)> change);

private:
    void pipelineChanged();
    void scheduleLoop();

    std::shared_ptr<AppStatusModel> status_;
    std::shared_ptr<DashboardProvider> provider_;
    std::shared_ptr<const WallClock> clock_;
    std::shared_ptr<const Calendar> calendar_;
    MainActor& main_;
    Scheduler& scheduler_;
    bool isVisible_ = false;
    TimerHandle loop_;
    std::uint64_t loopGeneration_ = 0;
    std::optional<Date> lastPipelineRefresh_;
    bool pipelinePending_ = false;
    TimerHandle pipelineTimer_;
    std::uint64_t pipelineGeneration_ = 0;
    // Work that comes back to the main actor holds this weakly and does nothing once it is gone.
    std::shared_ptr<DashboardViewModel*> self_ = std::make_shared<DashboardViewModel*>(this);
};

}  // namespace daxel::ui
