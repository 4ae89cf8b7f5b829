#pragma once
// Maintenance that should run once a burst of requests has died down: each request restarts a
// quiet period on the scheduler, and when it passes without another request the action runs on
// the worker's own thread, so a run of requests costs one run.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "DaxelCore/Support/Scheduler.hpp"

namespace daxel {

class QuietPeriodWorker {
public:
    /// `action` answers false when it could not finish; it is then asked for again as if
    /// requested at that moment. With `longestWait`, a burst of requests that never falls
    /// quiet still has the action run that long after its first request.
    QuietPeriodWorker(std::shared_ptr<Scheduler> scheduler, MonotonicClock::Duration quiet,
                      std::function<bool(std::stop_token)> action,
                      std::optional<MonotonicClock::Duration> longestWait = std::nullopt);
    /// Stops the thread after the run in progress, if any; what is still requested is not run.
    ~QuietPeriodWorker();
    QuietPeriodWorker(const QuietPeriodWorker&) = delete;
    QuietPeriodWorker& operator=(const QuietPeriodWorker&) = delete;

    void request();
    /// What the destructor does, while the worker is still there to be asked: once it returns the
    /// action runs no more, and a request (from another worker's run, say) is taken and left.
    void stop();

private:
    void loop(std::stop_token token);
    /// When the requested run is due; with mutex_ held.
    MonotonicClock::Instant dueLocked() const;

    std::shared_ptr<Scheduler> scheduler_;
    MonotonicClock::Duration quiet_;
    std::function<bool(std::stop_token)> action_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<MonotonicClock::Duration> longestWait_;
    bool requested_ = false;                 // guarded by mutex_
    MonotonicClock::Instant firstRequest_{};  // guarded by mutex_; of the burst not yet run
    MonotonicClock::Instant lastRequest_{};   // guarded by mutex_
    std::jthread thread_;                   // last: stopped and joined before the rest goes
};

}  // namespace daxel
