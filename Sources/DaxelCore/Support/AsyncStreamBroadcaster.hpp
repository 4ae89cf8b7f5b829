#pragma once
// The subscribers of a change feed: every subscribe() makes a stream that is registered before it
// is returned, so no value yielded after the call is missed; a subscriber that leaves is removed.

#include "DaxelCore/Support/AsyncStream.hpp"

#include <cstdint>
#include <map>
#include <vector>

namespace daxel {

template <class T>
class AsyncStreamBroadcaster {
    using Continuation = typename AsyncStream<T>::Continuation;

public:
    explicit AsyncStreamBroadcaster(BufferingPolicy policy) : shared_(std::make_shared<Shared>()), policy_(policy) {}
    AsyncStreamBroadcaster(const AsyncStreamBroadcaster&) = delete;
    AsyncStreamBroadcaster& operator=(const AsyncStreamBroadcaster&) = delete;
    /// Ends every subscriber's stream.
    ~AsyncStreamBroadcaster() { finish(); }

    /// A new subscriber's stream. `first`, when given, is its first value, ahead of every value
    /// yielded after this call. After finish() the stream holds only `first` and then ends.
    AsyncStream<T> subscribe(std::optional<T> first = std::nullopt) {
        auto made = AsyncStream<T>::makeStream(policy_);
        std::lock_guard lock(shared_->mutex);
        if (first) made.continuation.yield(std::move(*first));
        if (shared_->finished) {
            made.continuation.finish();
            return std::move(made.stream);
        }
        const std::uint64_t id = shared_->nextID++;
        made.continuation.onTermination([weak = std::weak_ptr<Shared>(shared_), id](StreamTermination) {
            if (auto shared = weak.lock()) shared->remove(id);
        });
        shared_->subscribers.emplace(id, std::move(made.continuation));
        return std::move(made.stream);
    }

    /// Hands `value` to every current subscriber, each under its buffering policy.
    void yield(const T& value) {
        std::lock_guard lock(shared_->mutex);
        for (auto& [id, continuation] : shared_->subscribers) continuation.yield(value);
    }

    /// Ends every subscriber's stream; later subscribers get ended streams.
    void finish() {
        std::map<std::uint64_t, Continuation> ending;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->finished = true;
            ending.swap(shared_->subscribers);
        }
        for (auto& [id, continuation] : ending) continuation.finish();
    }

    std::size_t subscriberCount() const {
        std::lock_guard lock(shared_->mutex);
        return shared_->subscribers.size();
    }

private:
    struct Shared {
        std::mutex mutex;
        std::map<std::uint64_t, Continuation> subscribers;
        std::uint64_t nextID = 0;
        bool finished = false;

        void remove(std::uint64_t id) {
            std::optional<Continuation> removed;  // released after the lock
            std::lock_guard lock(mutex);
            if (auto it = subscribers.find(id); it != subscribers.end()) {
                removed.emplace(std::move(it->second));
                subscribers.erase(it);
            }
        }
    };

    std::shared_ptr<Shared> shared_;
    const BufferingPolicy policy_;
};

}  // namespace daxel
