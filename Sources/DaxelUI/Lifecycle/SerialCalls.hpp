#pragma once
// Calls on a blocking service made from the main actor that must reach it one at a time, in the
// order they were made. Each call runs off the main actor; the next starts once it has returned
// or thrown (errors are dropped: the caller sees the outcome in what the service publishes
// next). Owned through a std::shared_ptr, so calls already made still reach the service after
// their maker is gone.

#include "DaxelUI/Lifecycle/MainActor.hpp"

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace daxel::ui {

template <class Service>
class SerialCalls : public std::enable_shared_from_this<SerialCalls<Service>> {
public:
    using Call = std::function<void(Service&)>;

    SerialCalls(MainActor& main, std::shared_ptr<Service> service) : main_(main), service_(std::move(service)) {}

    /// Main actor only.
    void push(Call call) {
        calls_.push_back(std::move(call));
        if (!running_) next();
    }

private:
    void next() {
        if (calls_.empty()) {
            running_ = false;
            return;
        }
        running_ = true;
        auto call = std::move(calls_.front());
        calls_.pop_front();
        auto self = this->shared_from_this();
        main_.runBlocking([service = service_, call = std::move(call)] { call(*service); }, [self] { self->next(); },
                          [self](std::exception_ptr) { self->next(); });
    }

    MainActor& main_;
    std::shared_ptr<Service> service_;
    std::deque<Call> calls_;
    bool running_ = false;
};

}  // namespace daxel::ui
