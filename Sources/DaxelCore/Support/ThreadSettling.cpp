#include "DaxelCore/Support/ThreadSettling.hpp"

namespace daxel::ThreadSettling {

namespace {

// The ticket of the scheduler that last woke this thread; settled when the thread blocks again or
// ends (the destructor runs at thread exit).
struct Slot {
    std::shared_ptr<detail::Ticket> ticket;
    ~Slot() { settle(); }
    void settle() noexcept {
        if (auto t = std::move(ticket)) t->settle();
    }
};

thread_local Slot currentSlot;

}  // namespace

void willBlock() noexcept { currentSlot.settle(); }

namespace detail {

void Ticket::settle() noexcept {
    {
        std::lock_guard lock(mutex_);
        isSettled_ = true;
    }
    settled_.notify_all();
}

bool Ticket::waitSettled(std::chrono::steady_clock::duration realLimit) {
    std::unique_lock lock(mutex_);
    return settled_.wait_for(lock, realLimit, [&] { return isSettled_; });
}

void adopt(std::shared_ptr<Ticket> ticket) noexcept {
    currentSlot.settle();
    currentSlot.ticket = std::move(ticket);
}

}  // namespace detail

}  // namespace daxel::ThreadSettling
