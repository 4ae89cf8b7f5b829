#include "DaxelPlatform/HotKeys/HotKeySystem.hpp"

#include <atomic>
#include <vector>

namespace daxel {

namespace {
std::atomic<uint32_t> latestTime{0};
}  // namespace

HotKeyHandlerRef HotKeySystem::installHandler(Handler handler) {
    auto ref = nextHandler_++;
    handlers_.emplace(ref, std::move(handler));
    return ref;
}

void HotKeySystem::removeHandler(HotKeyHandlerRef ref) { handlers_.erase(ref); }

bool HotKeySystem::dispatch(HotKeyID id) {
    // A handler may install or remove handlers while it runs.
    std::vector<Handler> handlers;
    for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) handlers.push_back(it->second);
    for (auto& handler : handlers)
        if (handler(id)) return true;
    return false;
}

bool HotKeySystem::dispatch(HotKeyID id, uint32_t serverTime) {
    latestTime.store(serverTime, std::memory_order_relaxed);
    return dispatch(id);
}

uint32_t HotKeySystem::latestPressTime() { return latestTime.load(std::memory_order_relaxed); }

}  // namespace daxel
