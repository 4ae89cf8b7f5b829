#include "DaxelCore/Support/ThreadSettling.hpp"

namespace daxel::ThreadSettling {

namespace {

// The ticket of the scheduler that last woke this thread; settled when the thread blocks again or
// ends (the destructor runs at thread exit).
struct Slot {
    std::shared_ptr<detail::Ticket> ticket;
    std::shared_ptr<detail::Step> step;       // of the ticket held
    std::shared_ptr<detail::Step> scopeStep;  // of a StepScope on this thread
    ~Slot() { settle(); }
    void settle() noexcept {
        step.reset();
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

void adopt(std::shared_ptr<Ticket> ticket, std::shared_ptr<Step> step) noexcept {
    currentSlot.settle();
    currentSlot.ticket = std::move(ticket);
    if (currentSlot.ticket) currentSlot.step = std::move(step);
}

std::shared_ptr<Ticket> Step::newTicket() {
    auto ticket = std::make_shared<Ticket>();
    std::lock_guard lock(mutex_);
    tickets_.push_back(ticket);
    return ticket;
}

bool Step::waitAllSettled(std::chrono::steady_clock::duration realLimit) {
    std::size_t done = 0;
    for (;;) {
        std::shared_ptr<Ticket> next;
        {
            std::lock_guard lock(mutex_);
            if (done == tickets_.size()) return true;
            next = tickets_[done];
        }
        if (!next->waitSettled(realLimit)) return false;
        ++done;
    }
}

std::shared_ptr<Step> currentStep() noexcept {
    return currentSlot.scopeStep ? currentSlot.scopeStep : currentSlot.step;
}

StepScope::StepScope(std::shared_ptr<Step> step) noexcept : previous_(std::move(currentSlot.scopeStep)) {
    currentSlot.scopeStep = std::move(step);
}

StepScope::~StepScope() { currentSlot.scopeStep = std::move(previous_); }

Handoff Handoff::forWakee() {
    Handoff handoff;
    if (auto step = currentStep()) {
        handoff.ticket_ = step->newTicket();
        handoff.step_ = std::move(step);
    }
    return handoff;
}

void Handoff::adoptHere() noexcept {
    if (ticket_) adopt(std::move(ticket_), std::move(step_));
    step_.reset();
}

std::shared_ptr<Ticket> ticketForWakee() {
    auto step = currentStep();
    return step ? step->newTicket() : nullptr;
}

}  // namespace detail

}  // namespace daxel::ThreadSettling
