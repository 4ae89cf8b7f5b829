#include "DaxelAI/Providers/ProviderErrorMapping.hpp"
#include "DaxelAI/Providers/RetryPolicy.hpp"
#include "DaxelAI/Transport/CurlHTTPTransport.hpp"
#include "DaxelCore/Support/Task.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "Support/LoopbackHTTPServer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace daxel {
namespace {

using namespace std::chrono_literals;

/// Runs withRetries on a task of its own against a virtual clock and records, for every
/// attempt, its number and the virtual second it started at.
struct Attempt {
    int number;
    double at;
};

class RetryLoopTest : public ::testing::Test {
protected:

    RetryPolicy policy(double jitter, int maxAttempts = 3) {
        return RetryPolicy(maxAttempts, 0.8, 20, 30, [jitter] { return jitter; }, RetryPolicy::sleepingOn(clock));
    }

    double seconds() const { return std::chrono::duration<double>(clock.now() - start).count(); }

    /// Moves virtual time on, once the loop sleeps, until it has ended: one step is enough,
    /// because each sleep that follows a wake-up happens within the same step.
    template <class T>
    void letTimePass(Task<T>& loop) {
        while (!loop.isFinished())
            if (clock.waitForSleepers(1, 20ms)) clock.advance(10min);
    }

    /// `failure(attempt)` gives the error that attempt throws, or none to succeed with 42.
    using Failure = std::function<std::optional<DaxelError>(int)>;

    /// The loop's outcome after virtual time has moved far enough for every wait.
    std::variant<int, DaxelError> run(const RetryPolicy& p, Failure failure, std::stop_token token = {}) {
        Task<int> loop([&](std::stop_token) {
            return withRetries(p, token, [&](int attempt) {
                {
                    std::lock_guard lock(mutex);
                    attempts.push_back({attempt, seconds()});
                }
                if (auto error = failure(attempt)) throw *error;
                return 42;
            });
        });
        letTimePass(loop);
        try {
            return loop.value();
        } catch (const DaxelError& e) {
            return e;
        }
    }

    VirtualScheduler clock;
    const MonotonicClock::Instant start = clock.now();
    std::mutex mutex;
    std::vector<Attempt> attempts;
};

bool near(double a, double b) { return std::abs(a - b) < 1e-6; }

void expectAttempts(const std::vector<Attempt>& actual, const std::vector<double>& times, const char* name) {
    ASSERT_EQ(actual.size(), times.size()) << name;
    for (size_t i = 0; i < times.size(); ++i) {
        EXPECT_EQ(actual[i].number, static_cast<int>(i) + 1) << name;
        EXPECT_TRUE(near(actual[i].at, times[i])) << name << ": attempt " << i + 1 << " at " << actual[i].at << ", expected " << times[i];
    }
}

TEST_F(RetryLoopTest, TemporaryErrorsAreRetriedWithBackOffAndJitter) {
    struct Case {
        const char* name;
        double jitter;
        std::vector<double> times;
    };
    const std::vector<Case> cases = {
        {"jitter 1", 1, {0, 0.8, 2.4}},
        {"jitter 0", 0, {0, 0.4, 1.2}},
        {"jitter above 1 counts as 1", 7, {0, 0.8, 2.4}},
        {"negative jitter gives half", -1, {0, 0.4, 1.2}},
        {"NaN jitter gives half", std::numeric_limits<double>::quiet_NaN(), {0, 0.4, 1.2}},
    };
    for (const auto& c : cases) {
        attempts.clear();
        const double before = seconds();
        auto outcome = run(policy(c.jitter), [](int attempt) {
            return DaxelError::providerUnavailable("P", "HTTP 503: try " + std::to_string(attempt));
        });
        for (auto& a : attempts) a.at -= before;
        expectAttempts(attempts, c.times, c.name);
        ASSERT_TRUE(std::holds_alternative<DaxelError>(outcome)) << c.name;
        EXPECT_EQ(std::get<DaxelError>(outcome), DaxelError::providerUnavailable("P", "HTTP 503: try 3")) << c.name;
    }
}

TEST_F(RetryLoopTest, RetryAfterReplacesTheBackOff) {
    struct Case {
        const char* name;
        HTTPHeaders headers;
        std::vector<double> times;  // the second attempt succeeds
    };
    const std::vector<Case> cases = {
        {"seconds", {{"retry-after", "10"}}, {0, 10}},
        {"fractional seconds", {{"retry-after", " 2.5 "}}, {0, 2.5}},
        {"milliseconds", {{"retry-after-ms", "1500"}}, {0, 1.5}},
        {"HTTP date then milliseconds", {{"retry-after", "Wed, 21 Oct 2026 07:28:00 GMT"}, {"retry-after-ms", "250"}}, {0, 0.25}},
        {"HTTP date alone: back-off", {{"retry-after", "Wed, 21 Oct 2026 07:28:00 GMT"}}, {0, 0.8}},
        {"zero: back-off", {{"retry-after", "0"}}, {0, 0.8}},
        {"none: back-off", {}, {0, 0.8}},
        {"exactly the limit", {{"retry-after", "30"}}, {0, 30}},
    };
    for (const auto& c : cases) {
        attempts.clear();
        const double before = seconds();
        auto outcome = run(policy(1), [&](int attempt) -> std::optional<DaxelError> {
            if (attempt == 1) return ProviderErrorMapping::error("P", 429, c.headers, "");
            return std::nullopt;
        });
        for (auto& a : attempts) a.at -= before;
        expectAttempts(attempts, c.times, c.name);
        EXPECT_EQ(std::get<int>(outcome), 42) << c.name;
    }
}

TEST_F(RetryLoopTest, ErrorsThatEndTheLoopAtOnce) {
    struct Case {
        const char* name;
        DaxelError error;
        int maxAttempts;
    };
    const std::vector<Case> cases = {
        {"Retry-After beyond the limit", DaxelError::rateLimited("P", 45.0), 3},
        {"a rejection", DaxelError::providerRejected("P", 400, "bad"), 3},
        {"unusable output", DaxelError::invalidModelOutput("x"), 3},
        {"not configured", DaxelError::providerNotConfigured("x"), 3},
        {"cancelled", DaxelError::cancelled(), 3},
        {"a single attempt", DaxelError::providerUnavailable("P", "r"), 0},
    };
    for (const auto& c : cases) {
        attempts.clear();
        const double before = seconds();
        auto outcome = run(policy(1, c.maxAttempts), [&](int) { return c.error; });
        ASSERT_EQ(attempts.size(), 1u) << c.name;
        EXPECT_TRUE(near(attempts[0].at, before)) << c.name;
        EXPECT_EQ(std::get<DaxelError>(outcome), c.error) << c.name;
    }
}

TEST_F(RetryLoopTest, CancellationBeforeAndDuringTheWait) {
    std::stop_source stopped;
    stopped.request_stop();
    auto outcome = run(policy(1), [](int) { return std::nullopt; }, stopped.get_token());
    EXPECT_EQ(std::get<DaxelError>(outcome), DaxelError::cancelled());
    EXPECT_TRUE(attempts.empty());

    std::stop_source stop;
    Task<int> loop([&](std::stop_token) {
        return withRetries(policy(1), stop.get_token(), [&](int attempt) -> int {
            std::lock_guard lock(mutex);
            attempts.push_back({attempt, seconds()});
            throw DaxelError::providerUnavailable("P", "r");
        });
    });
    ASSERT_TRUE(clock.waitForSleepers(1));
    stop.request_stop();
    EXPECT_THROW(
        {
            try {
                loop.value();
            } catch (const DaxelError& e) {
                EXPECT_EQ(e, DaxelError::cancelled());
                throw;
            }
        },
        DaxelError);
    EXPECT_EQ(attempts.size(), 1u);

    attempts.clear();
    outcome = run(policy(1), [](int) -> std::optional<DaxelError> { throw CancellationError(); });
    EXPECT_EQ(std::get<DaxelError>(outcome), DaxelError::cancelled());
}

TEST_F(RetryLoopTest, AFailingSleepCancels) {
    RetryPolicy p(3, 0.8, 20, 30, [] { return 1.0; }, [](double, std::stop_token) { throw std::runtime_error("no clock"); });
    int calls = 0;
    try {
        withRetries(p, {}, [&](int) -> int {
            ++calls;
            throw DaxelError::providerUnreachable("P", "no internet connection");
        });
        ADD_FAILURE();
    } catch (const DaxelError& e) {
        EXPECT_EQ(e, DaxelError::cancelled());
    }
    EXPECT_EQ(calls, 1);
}

TEST_F(RetryLoopTest, A503FromTheServerIsRetriedUntilItSucceeds) {
    testsupport::LoopbackHTTPServer server;
    server.enqueue(testsupport::ScriptedReply::json(503, R"({"error":{"type":"overloaded_error","message":"Overloaded"}})"));
    server.enqueue(testsupport::ScriptedReply::text(429, "", {{"Retry-After", "5"}}));
    server.enqueue(testsupport::ScriptedReply::json(200, R"({"ok":true})"));
    CurlHTTPTransport transport;
    const HTTPRequest request{server.url("/v1/messages"), "POST", {{"content-type", "application/json"}}, "{}", 10};

    Task<HTTPResponse> loop([&](std::stop_token token) {
        return withRetries(policy(1, 4), token, [&](int attempt) {
            {
                std::lock_guard lock(mutex);
                attempts.push_back({attempt, seconds()});
            }
            HTTPResponse response = transport.send(request, token);
            if (!response.isSuccess()) throw ProviderErrorMapping::error("P", response.status, response.headers, response.body);
            return response;
        });
    });
    letTimePass(loop);

    EXPECT_EQ(loop.value().body, R"({"ok":true})");
    expectAttempts(attempts, {0, 0.8, 5.8}, "503, 429 after 5 s, 200");
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST(RetryPolicy, DelaysAndDefaults) {
    const RetryPolicy standard = RetryPolicy::standard();
    EXPECT_EQ(standard.maxAttempts, 3);
    EXPECT_EQ(standard.baseDelay, 0.8);
    EXPECT_EQ(standard.maxDelay, 20);
    EXPECT_EQ(standard.maxRetryAfter, 30);
    EXPECT_EQ(RetryPolicy(0, 1, 2, 3).maxAttempts, 1);
    EXPECT_EQ(RetryPolicy(-5, 1, 2, 3).maxAttempts, 1);

    const RetryPolicy one(10, 0.8, 20, 30, [] { return 1.0; });
    EXPECT_DOUBLE_EQ(one.delay(2, 100.0), 30);
    EXPECT_DOUBLE_EQ(one.delay(0, std::nullopt), 0.8);
    EXPECT_DOUBLE_EQ(one.delay(1, 0.0), 0.8);
    EXPECT_DOUBLE_EQ(one.delay(1, -4.0), 0.8);
    EXPECT_DOUBLE_EQ(one.delay(3, 12.0), 12);
    EXPECT_DOUBLE_EQ(one.backoff(5), 12.8);
    EXPECT_DOUBLE_EQ(one.backoff(6), 20);  // 25.6 before the cap
    EXPECT_DOUBLE_EQ(one.backoff(5000), 20);

    for (int i = 0; i < 1000; ++i) {
        const double j = RetryPolicy::defaultJitter();
        ASSERT_GE(j, 0);
        ASSERT_LE(j, 1);
        const double wait = standard.backoff(1);
        ASSERT_GE(wait, 0.4);
        ASSERT_LE(wait, 0.8);
    }
}

TEST(RetryPolicy, TaskSleepReturnsAtOnceForNothingAndStopsOnCancellation) {
    RetryPolicy::taskSleep(0, {});
    RetryPolicy::taskSleep(-1, {});
    RetryPolicy::taskSleep(std::numeric_limits<double>::quiet_NaN(), {});
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(RetryPolicy::taskSleep(3600, stop.get_token()), CancellationError);
}

}  // namespace
}  // namespace daxel
