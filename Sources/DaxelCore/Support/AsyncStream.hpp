#pragma once
// A stream of values from producers to one consumer: the producers hold its Continuation, the
// consumer the stream itself and takes values with a blocking next(). The stream ends when a
// producer finishes it (optionally with an error the consumer then gets) or when the last
// Continuation goes away; the consumer leaves by dropping the stream or by stopping a next().
// Either way the termination handler runs once, so producing work can stop. Thread-safe; no lock
// is held while a handler runs.

#include "DaxelCore/Support/ThreadSettling.hpp"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace daxel {

/// What a stream keeps of values the consumer has not taken yet.
struct BufferingPolicy {
    enum class Kind { unbounded, bufferingNewest, bufferingOldest };
    Kind kind = Kind::unbounded;
    std::size_t limit = 0;

    /// Keeps every value.
    static constexpr BufferingPolicy unbounded() { return {Kind::unbounded, 0}; }
    /// Keeps the newest `limit` values: a value arriving at a full buffer pushes out the oldest.
    static constexpr BufferingPolicy bufferingNewest(std::size_t limit) { return {Kind::bufferingNewest, limit}; }
    /// Keeps the oldest `limit` values: a value arriving at a full buffer is dropped.
    static constexpr BufferingPolicy bufferingOldest(std::size_t limit) { return {Kind::bufferingOldest, limit}; }
};

/// Why a stream ended: a producer finished it, or the consumer left.
enum class StreamTermination { finished, cancelled };

/// The outcome of one yield: buffered (or handed to a waiting consumer), dropped by the buffering
/// policy (the new value or, for bufferingNewest, the oldest buffered one), or refused because
/// the stream has ended.
enum class YieldResult { enqueued, dropped, terminated };

namespace detail {

template <class T>
class StreamState {
public:
    using TerminationHandler = std::function<void(StreamTermination)>;

    explicit StreamState(BufferingPolicy policy) : policy_(policy) {}

    YieldResult yield(T&& value) {
        std::optional<T> dropped;  // destroyed after the lock is released
        YieldResult result = YieldResult::enqueued;
        {
            std::lock_guard lock(mutex_);
            if (termination_) return YieldResult::terminated;
            // A consumer blocked in next() finds the buffer empty; it takes the value even when
            // the policy keeps no values at all.
            const bool hasRoom = policy_.kind == BufferingPolicy::Kind::unbounded ||
                                 buffer_.size() < policy_.limit || waiting_ > buffer_.size();
            if (hasRoom) {
                buffer_.push_back(std::move(value));
            } else if (policy_.kind == BufferingPolicy::Kind::bufferingNewest && !buffer_.empty()) {
                dropped.emplace(std::move(buffer_.front()));
                buffer_.pop_front();
                buffer_.push_back(std::move(value));
                result = YieldResult::dropped;
            } else {
                dropped.emplace(std::move(value));
                return YieldResult::dropped;
            }
            handOverLocked();
        }
        available_.notify_one();
        return result;
    }

    void finish(std::exception_ptr error) {
        TerminationHandler handler;
        {
            std::lock_guard lock(mutex_);
            if (termination_) return;
            termination_ = StreamTermination::finished;
            error_ = std::move(error);
            handler = std::move(handler_);
            handOverLocked();
        }
        available_.notify_all();
        if (handler) handler(StreamTermination::finished);
    }

    /// The consumer leaves: what is buffered is dropped and nothing more is delivered.
    void cancel() {
        std::deque<T> discarded;
        TerminationHandler handler;
        {
            std::lock_guard lock(mutex_);
            if (consumerGone_) return;
            consumerGone_ = true;
            discarded.swap(buffer_);
            handoffs_.clear();
            error_ = nullptr;
            if (!termination_) {
                termination_ = StreamTermination::cancelled;
                handler = std::move(handler_);
            }
        }
        available_.notify_all();
        if (handler) handler(StreamTermination::cancelled);
    }

    void setTerminationHandler(TerminationHandler handler) {
        std::optional<StreamTermination> ended;
        TerminationHandler replaced;
        {
            std::lock_guard lock(mutex_);
            if (termination_) {
                ended = termination_;
            } else {
                replaced = std::exchange(handler_, std::move(handler));
            }
        }
        if (ended && handler) handler(*ended);
    }

    bool isTerminated() {
        std::lock_guard lock(mutex_);
        return termination_.has_value();
    }

    std::optional<T> next(const std::stop_token& token) {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (consumerGone_) return std::nullopt;
            if (token.stop_requested()) {
                lock.unlock();
                cancel();
                return std::nullopt;
            }
            if (!buffer_.empty()) {
                std::optional<T> value(std::move(buffer_.front()));
                buffer_.pop_front();
                takeHandoffLocked();
                return value;
            }
            if (termination_) {
                takeHandoffLocked();
                if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
                return std::nullopt;
            }
            handoffs_.clear();
            ++waiting_;
            ThreadSettling::willBlock();
            available_.wait(lock, token, [&] { return !buffer_.empty() || termination_ || consumerGone_; });
            --waiting_;
        }
    }

private:
    using Handoff = ThreadSettling::detail::Handoff;

    // A consumer blocked in next() is about to wake: under a virtual scheduler that follows woken
    // threads, it works within the producer's step until it settles again.
    void handOverLocked() {
        if (waiting_ == 0) return;
        if (ThreadSettling::detail::currentStep()) handoffs_.push_back(Handoff::forWakee());
    }
    void takeHandoffLocked() {
        if (handoffs_.empty()) return;
        Handoff handoff = std::move(handoffs_.front());
        handoffs_.pop_front();
        handoff.adoptHere();
    }

    std::mutex mutex_;
    std::condition_variable_any available_;
    const BufferingPolicy policy_;
    std::deque<Handoff> handoffs_;  // dropped ones settle their tickets
    std::deque<T> buffer_;
    std::size_t waiting_ = 0;                        // consumers blocked in next()
    std::optional<StreamTermination> termination_;   // the first ending, never changed after
    bool consumerGone_ = false;
    std::exception_ptr error_;                       // delivered once, after the buffer
    TerminationHandler handler_;
};

}  // namespace detail

template <class T>
class AsyncStream {
    using State = detail::StreamState<T>;

public:
    using TerminationHandler = std::function<void(StreamTermination)>;

    /// The producers' end. Copies share the stream; when the last copy goes away without
    /// finishing, the stream finishes normally, so a consumer never waits for a producer that
    /// is gone.
    class Continuation {
    public:
        YieldResult yield(T value) const { return producer_->state->yield(std::move(value)); }
        /// Ends the stream: the consumer takes what is buffered, then gets the end, or `error`
        /// rethrown once. Later calls do nothing.
        void finish(std::exception_ptr error = nullptr) const { producer_->state->finish(std::move(error)); }
        /// Sets the handler that runs once when the stream ends, on the thread that ends it (the
        /// finishing producer, or the consumer leaving). Set after the end, it runs at once on
        /// this thread. It must not throw.
        void onTermination(TerminationHandler handler) const {
            producer_->state->setTerminationHandler(std::move(handler));
        }
        bool isTerminated() const { return producer_->state->isTerminated(); }

    private:
        friend class AsyncStream;
        struct Producer {
            explicit Producer(std::shared_ptr<State> s) : state(std::move(s)) {}
            Producer(const Producer&) = delete;
            Producer& operator=(const Producer&) = delete;
            ~Producer() { state->finish(nullptr); }
            std::shared_ptr<State> state;
        };
        explicit Continuation(std::shared_ptr<State> state) : producer_(std::make_shared<Producer>(std::move(state))) {}

        std::shared_ptr<Producer> producer_;
    };

    struct Made;
    static Made makeStream(BufferingPolicy policy = BufferingPolicy::unbounded());

    AsyncStream(AsyncStream&& other) noexcept = default;
    AsyncStream& operator=(AsyncStream&& other) noexcept {
        if (this != &other) {
            leave();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    AsyncStream(const AsyncStream&) = delete;
    AsyncStream& operator=(const AsyncStream&) = delete;
    /// The consumer leaves: the stream ends as cancelled unless it had ended already.
    ~AsyncStream() { leave(); }

    /// The next value, blocking until one comes. Empty at the end (after which it stays empty);
    /// rethrows the error the stream was finished with. A stop on `token`, before or during the
    /// wait, ends the stream as cancelled and returns empty.
    std::optional<T> next(std::stop_token token = {}) { return state_->next(token); }

    class Iterator {
    public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;

        Iterator(AsyncStream& stream, std::stop_token token) : stream_(&stream), token_(std::move(token)) {
            current_ = stream_->next(token_);
        }
        T& operator*() const { return *current_; }
        T* operator->() const { return &*current_; }
        Iterator& operator++() {
            current_ = stream_->next(token_);
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const Iterator& it, std::default_sentinel_t) { return !it.current_; }

    private:
        AsyncStream* stream_;
        std::stop_token token_;
        mutable std::optional<T> current_;
    };

    /// `for (auto& value : stream)` takes values until the end.
    Iterator begin() { return Iterator(*this, {}); }
    std::default_sentinel_t end() { return {}; }

    struct Values {
        AsyncStream& stream;
        std::stop_token token;
        Iterator begin() { return Iterator(stream, token); }
        std::default_sentinel_t end() { return {}; }
    };
    /// `for (auto& value : stream.values(token))`: the same, ending early when `token` stops.
    Values values(std::stop_token token) { return Values{*this, std::move(token)}; }

private:
    explicit AsyncStream(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void leave() {
        if (state_) std::exchange(state_, nullptr)->cancel();
    }

    std::shared_ptr<State> state_;
};

template <class T>
struct AsyncStream<T>::Made {
    AsyncStream stream;
    Continuation continuation;
};

template <class T>
typename AsyncStream<T>::Made AsyncStream<T>::makeStream(BufferingPolicy policy) {
    auto state = std::make_shared<State>(policy);
    return Made{AsyncStream(state), Continuation(state)};
}

}  // namespace daxel
