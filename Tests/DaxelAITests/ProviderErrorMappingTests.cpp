#include "DaxelAI/Providers/ProviderErrorMapping.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/CodingError.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace daxel {
namespace {

namespace mapping = ProviderErrorMapping;

TEST(ProviderErrorMapping, NetworkFailures) {
    struct Case {
        URLErrorCode code;
        DaxelError expected;
    };
    const std::vector<Case> cases = {
        {URLErrorCode::timedOut, DaxelError::providerUnavailable("Anthropic", "the request timed out")},
        {URLErrorCode::notConnectedToInternet, DaxelError::providerUnreachable("Anthropic", "no internet connection")},
        {URLErrorCode::cannotFindHost, DaxelError::providerUnreachable("Anthropic", "could not resolve the host")},
        {URLErrorCode::dnsLookupFailed, DaxelError::providerUnreachable("Anthropic", "could not resolve the host")},
        {URLErrorCode::cannotConnectToHost, DaxelError::providerUnavailable("Anthropic", "could not connect to the host")},
        {URLErrorCode::networkConnectionLost, DaxelError::providerUnavailable("Anthropic", "the network connection was lost")},
        {URLErrorCode::secureConnectionFailed, DaxelError::providerUnavailable("Anthropic", "a secure connection could not be made")},
        {URLErrorCode::serverCertificateUntrusted, DaxelError::providerUnavailable("Anthropic", "a secure connection could not be made")},
        {URLErrorCode::dataNotAllowed, DaxelError::providerUnreachable("Anthropic", "network error -1020")},
        {URLErrorCode::internationalRoamingOff, DaxelError::providerUnreachable("Anthropic", "network error -1018")},
        {URLErrorCode::badServerResponse, DaxelError::providerUnavailable("Anthropic", "network error -1011")},
        {URLErrorCode::cancelled, DaxelError::cancelled()},
    };
    for (const auto& c : cases) {
        const DaxelError mapped = mapping::error("Anthropic", std::make_exception_ptr(URLError(c.code, "library text")));
        EXPECT_EQ(mapped, c.expected) << static_cast<int>(c.code);
        EXPECT_EQ(mapped.isTransient(), !c.expected.is<DaxelError::Cancelled>()) << static_cast<int>(c.code);
    }
    EXPECT_EQ(mapping::error("P", std::make_exception_ptr(URLError(static_cast<URLErrorCode>(-1234)))),
              DaxelError::providerUnavailable("P", "network error -1234"));
}

TEST(ProviderErrorMapping, OtherFailures) {
    const DaxelError invalid = DaxelError::invalidModelOutput("x");
    EXPECT_EQ(mapping::error("P", std::make_exception_ptr(invalid)), invalid);
    EXPECT_EQ(mapping::error("P", std::make_exception_ptr(CancellationError())), DaxelError::cancelled());
    EXPECT_EQ(mapping::error("P", std::make_exception_ptr(std::runtime_error("decoding failed"))),
              DaxelError::providerUnavailable("P", "decoding failed"));
    const DaxelError leaked =
        mapping::error("P", std::make_exception_ptr(std::runtime_error("bad key sk-ant-api03-abcdefghijklmnopqrstuvwxyz0123456789")));
    EXPECT_EQ(leaked.errorDescription().find("abcdefghijklmnop"), std::string::npos) << leaked.what();
    EXPECT_NE(leaked.errorDescription().find("[REDACTED:"), std::string::npos) << leaked.what();
}

TEST(ProviderErrorMapping, HTTPStatuses) {
    struct Case {
        const char* name;
        int64_t status;
        HTTPHeaders headers;
        std::string body;
        DaxelError expected;
    };
    const std::vector<Case> cases = {
        {"empty 503", 503, {}, "", DaxelError::providerUnavailable("P", "HTTP 503: HTTP 503")},
        {"503 with type and message", 503, {}, R"({"error":{"type":"overloaded_error","message":"Overloaded"}})",
         DaxelError::providerUnavailable("P", "HTTP 503: overloaded_error: Overloaded")},
        {"401 with an error text", 401, {}, R"({"error":"invalid x-api-key"})", DaxelError::providerRejected("P", 401, "invalid x-api-key")},
        {"401 with a top-level message", 401, {}, R"({"message":"Unauthorized"})", DaxelError::providerRejected("P", 401, "Unauthorized")},
        {"401 with only a code", 401, {}, "  {\"error\":{\"code\":401}}\n", DaxelError::providerRejected("P", 401, "{\"error\":{\"code\":401}}")},
        {"type alone", 400, {}, R"({"error":{"type":"invalid_request_error"}})", DaxelError::providerRejected("P", 400, "invalid_request_error")},
        {"404 empty", 404, {}, "", DaxelError::providerRejected("P", 404, "HTTP 404")},
        {"501 is a rejection", 501, {}, "", DaxelError::providerRejected("P", 501, "HTTP 501")},
        {"505 is a rejection", 505, {}, "", DaxelError::providerRejected("P", 505, "HTTP 505")},
        {"429 with seconds", 429, {{"retry-after", " 12 "}}, "", DaxelError::rateLimited("P", 12.0)},
        {"429 with a date and milliseconds", 429, {{"retry-after", "Wed, 21 Oct 2026 07:28:00 GMT"}, {"retry-after-ms", "1500"}}, "",
         DaxelError::rateLimited("P", 1.5)},
        {"429 with a date alone", 429, {{"retry-after", "Wed, 21 Oct 2026 07:28:00 GMT"}}, "", DaxelError::rateLimited("P", std::nullopt)},
        {"429 without a wait", 429, {}, "", DaxelError::rateLimited("P", std::nullopt)},
    };
    for (const auto& c : cases) EXPECT_EQ(mapping::error("P", c.status, c.headers, c.body), c.expected) << c.name;

    for (int64_t status : {408, 409, 425, 500, 502, 503, 504, 529})
        EXPECT_TRUE(mapping::error("P", status, {}, "").isTransient()) << status;
    for (int64_t status : {400, 401, 403, 404, 422, 501})
        EXPECT_FALSE(mapping::error("P", status, {}, "").isTransient()) << status;
}

TEST(ProviderErrorMapping, RetryAfterReading) {
    struct Case {
        HTTPHeaders headers;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        {{{"retry-after", "7"}}, 7.0},
        {{{"retry-after", "\t2.5 "}}, 2.5},
        {{{"retry-after", "0"}}, 0.0},
        {{{"retry-after", "-3"}}, -3.0},
        {{{"retry-after", "+4"}}, 4.0},
        {{{"retry-after", "1e1"}}, 10.0},
        {{{"retry-after", "7\n"}}, std::nullopt},  // line breaks are not trimmed
        {{{"retry-after", "7s"}}, std::nullopt},
        {{{"retry-after", ""}}, std::nullopt},
        {{{"retry-after", "Wed, 21 Oct 2026 07:28:00 GMT"}}, std::nullopt},
        {{{"retry-after-ms", "250"}}, 0.25},
        {{{"retry-after-ms", " 250"}}, std::nullopt},  // not trimmed
        {{{"retry-after", "x"}, {"retry-after-ms", "2000"}}, 2.0},
        {{{"retry-after", "3"}, {"retry-after-ms", "2000"}}, 3.0},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto value = mapping::retryAfter(c.headers);
        EXPECT_EQ(value, c.expected) << (c.headers.empty() ? "none" : c.headers.begin()->first + "=" + c.headers.begin()->second);
    }
}

TEST(ProviderErrorMapping, APIMessageTakesAtMost300BytesAndRedacts) {
    EXPECT_EQ(mapping::apiMessage(""), std::nullopt);
    EXPECT_EQ(mapping::apiMessage(" \n\t "), std::nullopt);
    EXPECT_EQ(mapping::apiMessage(std::string(1000, 'x')), std::string(300, 'x'));
    EXPECT_EQ(mapping::apiMessage("  " + std::string(298, 'y') + "zzzz"), std::string(298, 'y'));
    // A character cut at byte 300 becomes U+FFFD.
    EXPECT_EQ(mapping::apiMessage(std::string(299, 'a') + "\xC3\xA9"), std::string(299, 'a') + "\xEF\xBF\xBD");

    const auto message = mapping::apiMessage(R"({"error":{"type":"authentication_error","message":"invalid key sk-ant-api03-abcdefghijklmnopqrstuvwxyz0123456789"}})");
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->starts_with("authentication_error: invalid key ")) << *message;
    EXPECT_EQ(message->find("abcdefghijklmnop"), std::string::npos) << *message;
    EXPECT_NE(message->find("[REDACTED:"), std::string::npos) << *message;
}

}  // namespace
}  // namespace daxel
