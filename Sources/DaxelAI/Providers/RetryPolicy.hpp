#pragma once
// The retry loop every provider exchange runs in. Only errors the provider error mapping
// marks as temporary are retried, with exponential back-off and jitter between attempts; a
// server's Retry-After is honoured up to a limit; any cancellation ends the loop as
// DaxelError::cancelled. For a streamed exchange the operation covers opening the stream up
// to an accepted response head, so an error while reading its lines is never retried.

#include <functional>
#include <optional>
#include <stop_token>
#include <type_traits>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel {

class Scheduler;

struct RetryPolicy {
    /// A random factor source, normally in 0...1.
    using Jitter = std::function<double()>;
    /// Waits that many seconds; throws (CancellationError) when `token` stops first.
    using Sleep = std::function<void(double seconds, std::stop_token token)>;

    /// A `maxAttempts` below 1 becomes 1; the other values are kept as given.
    RetryPolicy(int maxAttempts, double baseDelay, double maxDelay, double maxRetryAfter,
                Jitter jitter = defaultJitter, Sleep sleep = taskSleep);

    /// 3 attempts, 0.8 s base, 20 s cap, Retry-After up to 30 s, default jitter, real sleep.
    static RetryPolicy standard();

    /// An integer drawn uniformly from 0...2^53 (both ends included) times 2^-53.
    static double defaultJitter();
    /// Sleeps `seconds` × 10^9 nanoseconds, truncated, in real time; returns at once for
    /// 0 or less. Throws CancellationError when `token` stops first.
    static void taskSleep(double seconds, std::stop_token token);
    /// Sleeps on `scheduler` (a virtual one in tests), with the same rules as taskSleep.
    static Sleep sleepingOn(Scheduler& scheduler);

    /// The back-off after failed attempt `attempt` (below 1 counts as 1):
    /// min(baseDelay × 2^(attempt−1), maxDelay) × the jitter factor (0.5 ... 1).
    double backoff(int attempt) const;
    /// The wait before the retry that follows failed attempt `attempt`: min(maxRetryAfter,
    /// retryAfter) when the server asked for more than 0 seconds, else the back-off.
    double delay(int attempt, std::optional<double> retryAfter) const;

    int maxAttempts;
    double baseDelay;
    double maxDelay;
    double maxRetryAfter;
    Jitter jitter;
    Sleep sleep;
};

namespace detail {
/// After failed attempt `attempt`: the wait before the next one, or none when `error` ends the
/// loop (not temporary, attempts used up, or a Retry-After beyond the policy's limit).
std::optional<double> waitBeforeRetry(const RetryPolicy& policy, const DaxelError& error, int attempt);
/// Sleeps the wait; throws DaxelError::cancelled when the sleep fails or `token` has stopped.
void pauseBeforeRetry(const RetryPolicy& policy, double seconds, const std::stop_token& token);
}  // namespace detail

/// Runs `operation(attempt)` (attempts count from 1) until it succeeds or fails for good, and
/// returns its result. The result is the operation's value, its last error, the rateLimited
/// error whose Retry-After exceeds the policy's limit, or DaxelError::cancelled for a stop on
/// `token` before, between or during the waits or a CancellationError from the operation.
template <class Operation>
auto withRetries(const RetryPolicy& policy, const std::stop_token& token, Operation&& operation)
    -> std::invoke_result_t<Operation&, int> {
    if (token.stop_requested()) throw DaxelError::cancelled();
    for (int attempt = 1;; ++attempt) {
        std::optional<double> wait;
        try {
            return operation(attempt);
        } catch (const DaxelError& error) {
            wait = detail::waitBeforeRetry(policy, error, attempt);
            if (!wait) throw;
        } catch (const CancellationError&) {
            throw DaxelError::cancelled();
        }
        detail::pauseBeforeRetry(policy, *wait, token);
    }
}

}  // namespace daxel
