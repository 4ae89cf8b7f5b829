#include <gtest/gtest.h>

#include <future>

#include "../Support/HubFixture.hpp"
#include "DaxelCore/Support/URLError.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/RetryPolicy.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {
namespace {


std::exception_ptr rateLimited() { return std::make_exception_ptr(DownloadError::rateLimited(503, "busy")); }

struct Run {
    std::vector<std::string> warnings;
    int attempts = 0;
    std::exception_ptr thrown;
};

/// Runs withRetry over attempts that fail with `failures` (one per attempt) on virtual time,
/// letting each back-off pass, and keeps its warnings.
Run runRetry(std::vector<std::exception_ptr> failures, int maxAttempts, double minBackoff = 1) {
    testing::LogCapture capture;
    daxel::VirtualScheduler scheduler;
    const AppLogger logger("DownloadUtils");
    Run run;
    auto done = std::async(std::launch::async, [&] {
        try {
            RetryPolicy::withRetry("x", maxAttempts, minBackoff, logger, scheduler, {}, [&](int attempt) -> int {
                run.attempts = attempt;
                std::rethrow_exception(failures.at(static_cast<size_t>(attempt - 1)));
            });
        } catch (...) {
            run.thrown = std::current_exception();
        }
    });
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        if (scheduler.waitForSleepers(1, std::chrono::milliseconds(50))) scheduler.advance(testing::virtualSeconds(60));
    run.warnings = capture.log->messagesContaining("Download attempt");
    return run;
}

TEST(RetryPolicyTest, BacksOffExponentiallyAndThrowsTheLastError) {
    const auto run = runRetry({rateLimited(), rateLimited(), rateLimited(), rateLimited()}, 4);
    EXPECT_EQ(run.attempts, 4);
    ASSERT_EQ(run.warnings.size(), 3u);
    const std::string prefix = "Download attempt 1 for x failed: Hugging Face rate limit encountered: busy. Retrying in ";
    EXPECT_EQ(run.warnings[0], prefix + "1.0s.");
    EXPECT_NE(run.warnings[1].find(". Retrying in 2.0s."), std::string::npos);
    EXPECT_NE(run.warnings[2].find(". Retrying in 4.0s."), std::string::npos);
    EXPECT_THROW(std::rethrow_exception(run.thrown), DownloadError);
}

TEST(RetryPolicyTest, ServerHintsWinOnlyWhenLongerThanTheBackOff) {
    const struct {
        double hint;
        std::string ending;
    } cases[] = {
        {10, ". Retrying in 10.0s (server Retry-After)."},
        {120, ". Retrying in 30.0s (server Retry-After)."},
        {0.5, ". Retrying in 1.0s."},
        {1, ". Retrying in 1.0s."},
    };
    for (const auto& c : cases) {
        const auto hinted = std::make_exception_ptr(RetryPolicy::RetryAfterHint(rateLimited(), c.hint));
        const auto run = runRetry({hinted, std::make_exception_ptr(std::runtime_error("final"))}, 2);
        ASSERT_EQ(run.warnings.size(), 1u);
        const auto& line = run.warnings[0];
        EXPECT_EQ(line.substr(line.size() - c.ending.size()), c.ending) << c.hint;
    }
}

TEST(RetryPolicyTest, OneAttemptOrAPermanentFailureEndsAtOnceUnwrapped) {
    const auto hinted = std::make_exception_ptr(RetryPolicy::RetryAfterHint(rateLimited(), 5));
    auto run = runRetry({hinted}, 1);
    EXPECT_TRUE(run.warnings.empty());
    EXPECT_THROW(std::rethrow_exception(run.thrown), DownloadError);

    run = runRetry({std::make_exception_ptr(DownloadError::invalidResponse())}, 4);
    EXPECT_EQ(run.attempts, 1);
    EXPECT_TRUE(run.warnings.empty());
}

TEST(RetryPolicyTest, CancellingDuringTheBackOffThrowsTheCancellation) {
    testing::LogCapture capture;
    daxel::VirtualScheduler scheduler;
    std::stop_source stop;
    auto done = std::async(std::launch::async, [&] {
        RetryPolicy::withRetry("x", 4, 1, AppLogger("DownloadUtils"), scheduler, stop.get_token(),
                               [](int) -> int { throw DownloadError::rateLimited(429, "m"); });
    });
    ASSERT_TRUE(scheduler.waitForSleepers(1));
    stop.request_stop();
    EXPECT_THROW(done.get(), daxel::CancellationError);
}

TEST(RetryPolicyTest, RetryableErrors) {
    auto httpFailure = [](const char* domain, int code) {
        return std::make_exception_ptr(DownloadError::downloadFailed("p", std::make_exception_ptr(PlatformError(domain, code))));
    };
    const struct {
        std::exception_ptr error;
        bool retryable;
    } cases[] = {
        {std::make_exception_ptr(daxel::URLError(daxel::URLErrorCode::timedOut)), true},
        {std::make_exception_ptr(daxel::URLError(daxel::URLErrorCode::cannotConnectToHost)), true},
        {std::make_exception_ptr(daxel::URLError(daxel::URLErrorCode::secureConnectionFailed)), true},
        {std::make_exception_ptr(daxel::URLError(daxel::URLErrorCode::cancelled)), false},
        {std::make_exception_ptr(daxel::URLError(daxel::URLErrorCode::badURL)), false},
        {rateLimited(), true},
        {std::make_exception_ptr(DownloadError::stalled("p", 120)), true},
        {std::make_exception_ptr(DownloadError::invalidArtifact("p", "empty file")), true},
        {httpFailure("HTTP", 503), true},
        {httpFailure("HTTP", 404), false},
        {httpFailure("Other", 503), false},
        {std::make_exception_ptr(DownloadError::networkDisabled("x")), false},
        {std::make_exception_ptr(DownloadError::htmlErrorResponse("p", "")), false},
        {std::make_exception_ptr(RetryPolicy::RetryAfterHint(rateLimited(), 1)), false},
        {std::make_exception_ptr(std::runtime_error("x")), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(RetryPolicy::isRetryable(cases[i].error), cases[i].retryable) << i;
}

TEST(RetryPolicyTest, CancellationIsFoundDownTheUnderlyingChain) {
    auto chain = std::make_shared<const PlatformError>(PlatformError::urlDomain, -999);
    auto middle = std::make_shared<const PlatformError>("Mid", 1, PlatformError::UserInfo{chain, std::nullopt, std::nullopt});
    const PlatformError top(PlatformError::cocoaDomain, 4, {middle, std::nullopt, std::nullopt});
    EXPECT_TRUE(RetryPolicy::isCancellation(std::make_exception_ptr(top)));
    EXPECT_TRUE(RetryPolicy::isCancellation(std::make_exception_ptr(daxel::CancellationError())));
    EXPECT_TRUE(RetryPolicy::isCancellation(std::make_exception_ptr(daxel::URLError(daxel::URLErrorCode::cancelled))));
    EXPECT_TRUE(RetryPolicy::isCancellation(std::make_exception_ptr(PlatformError(PlatformError::cocoaDomain, 3072))));
    EXPECT_FALSE(RetryPolicy::isCancellation(std::make_exception_ptr(daxel::URLError(daxel::URLErrorCode::timedOut))));
    EXPECT_FALSE(RetryPolicy::isCancellation(std::make_exception_ptr(PlatformError("X", 1))));
}

}  // namespace
}  // namespace teglo
