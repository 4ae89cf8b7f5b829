#pragma once
// Runs a test's main actor until a condition holds, for work that reaches it from threads of
// their own (a store's published lists, a feed).

#include "DaxelUI/Lifecycle/MainActor.hpp"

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

}  // namespace daxel::testing
