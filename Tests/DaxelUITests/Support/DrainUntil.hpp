#pragma once
// Runs a test's main actor until a condition holds, for work that reaches it from threads of
// their own (a store's published lists, a feed).

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace daxel::testing {

inline bool drainUntil(ui::ManualMainActor& main, const std::function<bool()>& done,
                       std::chrono::seconds realLimit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + realLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        main.drainUntilIdle();
        if (done()) return true;
        std::this_thread::yield();
    }
    return false;
}

/// Moves virtual time on a second at a time, running what the timers post as it goes. A timer
/// set for a moment already reached fires at the next step, as a real one would at once.
inline void stepVirtualTime(VirtualScheduler& scheduler, ui::ManualMainActor& main, double seconds) {
    while (seconds > 0) {
        const double step = std::min(seconds, 1.0);
        scheduler.advance(std::chrono::duration_cast<MonotonicClock::Duration>(std::chrono::duration<double>(step)));
        main.drainUntilIdle();
        scheduler.advance(MonotonicClock::Duration::zero());
        main.drainUntilIdle();
        seconds -= step;
    }
}

}  // namespace daxel::testing
