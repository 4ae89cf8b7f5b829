#include "DaxelAI/Providers/RetryPolicy.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "DaxelCore/Support/Scheduler.hpp"

namespace daxel {

namespace {

/// Seconds as whole nanoseconds (truncated, saturating); none for 0 or less.
std::optional<std::chrono::nanoseconds> sleepDuration(double seconds) {
    if (!(seconds > 0)) return std::nullopt;
    constexpr double limit = static_cast<double>(std::numeric_limits<int64_t>::max() / 2);
    return std::chrono::nanoseconds(static_cast<int64_t>(std::min(seconds * 1e9, limit)));
}

void sleepOn(Scheduler& scheduler, double seconds, const std::stop_token& token) {
    if (auto duration = sleepDuration(seconds))
        scheduler.sleep(std::chrono::duration_cast<MonotonicClock::Duration>(*duration), token);
}

}  // namespace

RetryPolicy::RetryPolicy(int maxAttempts, double baseDelay, double maxDelay, double maxRetryAfter, Jitter jitter, Sleep sleep)
    : maxAttempts(std::max(maxAttempts, 1)),
      baseDelay(baseDelay),
      maxDelay(maxDelay),
      maxRetryAfter(maxRetryAfter),
      jitter(std::move(jitter)),
      sleep(std::move(sleep)) {}

RetryPolicy RetryPolicy::standard() { return RetryPolicy(3, 0.8, 20, 30); }

double RetryPolicy::defaultJitter() {
    constexpr uint64_t top = uint64_t(1) << 53;
    thread_local std::mt19937_64 engine{std::random_device{}()};
    std::uniform_int_distribution<uint64_t> draw(0, top);
    return static_cast<double>(draw(engine)) * std::ldexp(1.0, -53);
}

void RetryPolicy::taskSleep(double seconds, std::stop_token token) {
    static SystemScheduler realTime;
    sleepOn(realTime, seconds, token);
}

RetryPolicy::Sleep RetryPolicy::sleepingOn(Scheduler& scheduler) {
    return [&scheduler](double seconds, std::stop_token token) { sleepOn(scheduler, seconds, token); };
}

double RetryPolicy::backoff(int attempt) const {
    const double j = jitter ? jitter() : 1;
    const double factor = j >= 0 ? 0.5 + 0.5 * std::min(j, 1.0) : 0.5;  // NaN fails j >= 0
    const double exponential = std::ldexp(baseDelay, std::max(attempt, 1) - 1);
    return std::min(exponential, maxDelay) * factor;
}

double RetryPolicy::delay(int attempt, std::optional<double> retryAfter) const {
    if (retryAfter && *retryAfter > 0) return std::min(maxRetryAfter, *retryAfter);
    return backoff(attempt);
}

namespace detail {

std::optional<double> waitBeforeRetry(const RetryPolicy& policy, const DaxelError& error, int attempt) {
    if (!error.isTransient() || attempt >= policy.maxAttempts) return std::nullopt;
    if (const auto* limited = error.as<DaxelError::RateLimited>(); limited && limited->retryAfter) {
        const double requested = *limited->retryAfter;
        if (requested > policy.maxRetryAfter) return std::nullopt;
        if (requested > 0) return requested;
    }
    return policy.backoff(attempt);
}

void pauseBeforeRetry(const RetryPolicy& policy, double seconds, const std::stop_token& token) {
    try {
        if (policy.sleep) policy.sleep(seconds, token);
    } catch (...) {
        throw DaxelError::cancelled();
    }
    if (token.stop_requested()) throw DaxelError::cancelled();
}

}  // namespace detail

}  // namespace daxel
