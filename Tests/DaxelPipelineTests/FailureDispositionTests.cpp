#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelPipeline/Extraction/FailureDisposition.hpp"

namespace daxel {
namespace {

using D = FailureDisposition;

template <class E>
std::exception_ptr thrown(E error) {
    return std::make_exception_ptr(std::move(error));
}

TEST(FailureDispositionTest, Classify) {
    const DaxelError limited = DaxelError::rateLimited("Anthropic", 30.0);
    const std::filesystem::filesystem_error fileError("disk", std::make_error_code(std::errc::io_error));
    struct Case {
        const char* label;
        std::exception_ptr error;
        FailureDisposition disposition;
        bool mayHaveReached;
    } cases[] = {
        {"rate limited", thrown(limited), {D::RetryLater{limited.errorDescription(), 30.0}}, true},
        {"rate limited, no wait", thrown(DaxelError::rateLimited("Anthropic")),
         {D::RetryLater{"Anthropic is rate limiting requests. Try again shortly.", std::nullopt}}, true},
        {"rejected 401", thrown(DaxelError::providerRejected("p", 401, "no")),
         {D::Pause{DaxelError::providerRejected("p", 401, "no").errorDescription()}}, true},
        {"rejected 429", thrown(DaxelError::providerRejected("p", 429, "slow")),
         {D::Failed{DaxelError::providerRejected("p", 429, "slow").errorDescription()}}, true},
        {"rejected 500", thrown(DaxelError::providerRejected("p", 500, "x")),
         {D::Failed{DaxelError::providerRejected("p", 500, "x").errorDescription()}}, true},
        {"unavailable", thrown(DaxelError::providerUnavailable("p", "down")),
         {D::RetryLater{DaxelError::providerUnavailable("p", "down").errorDescription(), std::nullopt}}, true},
        {"unreachable", thrown(DaxelError::providerUnreachable("p", "dns")),
         {D::Pause{DaxelError::providerUnreachable("p", "dns").errorDescription()}}, false},
        {"declined", thrown(DaxelError::cloudSendDeclined()), {D::Pause{DaxelError::cloudSendDeclined().errorDescription()}},
         false},
        {"not configured", thrown(DaxelError::providerNotConfigured("none")),
         {D::Pause{DaxelError::providerNotConfigured("none").errorDescription()}}, false},
        {"keychain", thrown(DaxelError::keychain(-25300)), {D::Pause{DaxelError::keychain(-25300).errorDescription()}},
         false},
        {"cancelled case", thrown(DaxelError::cancelled()), {D::Pause{DaxelError::cancelled().errorDescription()}}, true},
        {"task cancelled", thrown(CancellationError()), {D::Pause{"Extraction was cancelled."}}, true},
        {"bad output", thrown(DaxelError::invalidModelOutput("x")),
         {D::Failed{DaxelError::invalidModelOutput("x").errorDescription()}}, true},
        {"file system", thrown(fileError), {D::Failed{fileError.what()}}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(D::classify(c.error), c.disposition) << c.label;
        EXPECT_EQ(D::mayHaveReachedProvider(c.error), c.mayHaveReached) << c.label;
    }
}

}  // namespace
}  // namespace daxel
