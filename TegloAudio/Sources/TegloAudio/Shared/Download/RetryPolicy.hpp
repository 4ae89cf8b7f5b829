#pragma once
// The toolkit's one rule for transient network failures: up to N attempts with exponential
// back-off, a server's Retry-After honoured up to 30 s, and the classifiers that tell a
// retryable failure and a cancellation apart.

#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <limits>
#include <stop_token>
#include <string>

#include "DaxelCore/Support/Scheduler.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

class RetryPolicy {
public:
    /// A rate-limit failure together with the wait the server asked for; the retry loop unwraps it.
    class RetryAfterHint : public std::exception {
    public:
        RetryAfterHint(std::exception_ptr underlying, double retryAfter) : underlying(std::move(underlying)), retryAfter(retryAfter) {}
        const char* what() const noexcept override { return "retry after hint"; }
        std::exception_ptr underlying;
        double retryAfter;
    };

    /// A failure that another attempt cannot mend; the retry loop throws the wrapped error at once.
    class Final : public std::exception {
    public:
        explicit Final(std::exception_ptr underlying) : underlying(std::move(underlying)) {}
        const char* what() const noexcept override { return "final failure"; }
        std::exception_ptr underlying;
    };

    static constexpr double retryAfterCap = 30;

    /// The time left to a whole operation, in seconds (infinite: no deadline), and what is told
    /// of each back-off waited.
    struct Deadline {
        std::function<double()> secondsLeft = [] { return std::numeric_limits<double>::infinity(); };
        std::function<void(double)> waited = [](double) {};
    };

    /// Runs `operation(attempt)` (1-based) until it succeeds, fails for good or the attempts run
    /// out; back-off sleeps go through `scheduler` and end with the cancellation on a stop.
    template <class Operation>
    static auto withRetry(const std::string& label, int maxAttempts, double minBackoff, const AppLogger& logger,
                          daxel::Scheduler& scheduler, std::stop_token token, Operation&& operation)
        -> decltype(operation(1)) {
        return withRetry(label, maxAttempts, minBackoff, logger, scheduler, token, Deadline{}, std::forward<Operation>(operation));
    }

    /// The same within `deadline`: a back-off that would end past it is not waited for, and the
    /// last failure ends the loop instead.
    template <class Operation>
    static auto withRetry(const std::string& label, int maxAttempts, double minBackoff, const AppLogger& logger,
                          daxel::Scheduler& scheduler, std::stop_token token, const Deadline& deadline, Operation&& operation)
        -> decltype(operation(1)) {
        for (int attempt = 1;; ++attempt) {
            std::exception_ptr failure;
            double hint = 0;
            try {
                return operation(attempt);
            } catch (const Final& wrapped) {
                std::rethrow_exception(wrapped.underlying);
            } catch (const RetryAfterHint& wrapped) {
                failure = wrapped.underlying;
                hint = wrapped.retryAfter;
            } catch (...) {
                failure = std::current_exception();
            }
            const double delay = afterFailure(label, attempt, maxAttempts, minBackoff, hint, failure, logger, deadline.secondsLeft());
            scheduler.sleep(std::chrono::duration_cast<daxel::MonotonicClock::Duration>(
                                std::chrono::nanoseconds(static_cast<int64_t>(delay * 1e9))), token);
            deadline.waited(delay);
        }
    }

    static bool isRetryable(const std::exception_ptr& error);
    static bool isCancellation(const std::exception_ptr& error);

private:
    /// Rethrows `failure` when it ends the loop; otherwise logs and returns the delay.
    static double afterFailure(const std::string& label, int attempt, int maxAttempts, double minBackoff, double hint,
                               const std::exception_ptr& failure, const AppLogger& logger, double secondsLeft);
};

}  // namespace teglo
