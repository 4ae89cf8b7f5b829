#pragma once
// Fans one stream of values out to any number of subscribers. Each subscriber keeps the newest 8
// values it has not read yet, and a new subscriber gets the latest value first. Thread-safe.

#include <mutex>
#include <optional>

#include "DaxelCore/Support/AsyncStreamBroadcaster.hpp"

namespace daxel::dictation {

template <class Value>
class Broadcaster {
public:
    static constexpr std::size_t bufferLimit = 8;

    Broadcaster() : subscribers_(BufferingPolicy::bufferingNewest(bufferLimit)) {}

    /// A new subscription, holding the latest value first when one was sent.
    AsyncStream<Value> stream() {
        // Reading the latest value and registering happen together, so no value falls between.
        std::lock_guard lock(mutex_);
        return subscribers_.subscribe(latest_);
    }

    void send(const Value& value) {
        // Yielding only buffers the value: no subscriber's code runs here.
        std::lock_guard lock(mutex_);
        latest_ = value;
        subscribers_.yield(value);
    }

    std::optional<Value> latest() const {
        std::lock_guard lock(mutex_);
        return latest_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<Value> latest_;
    AsyncStreamBroadcaster<Value> subscribers_;
};

}  // namespace daxel::dictation
