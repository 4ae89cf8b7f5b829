#include <gtest/gtest.h>

#include "DaxelCore/Models/Runtime/DropReason.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel {
namespace {

TEST(DaxelError, DescriptionsAndTransience) {
    struct Case {
        DaxelError error;
        const char* text;
        bool transient;
    } cases[] = {
        {DaxelError::permissionRequired(), "corvan-daxel needs accessibility permission for this.", false},
        {DaxelError::notFound("node", "abc"), "No node with id abc.", false},
        {DaxelError::storage("disk I/O error"), "Local database error: disk I/O error", false},
        {DaxelError::migrationFailed("v2."), "Could not upgrade the local database: v2.", false},
        {DaxelError::providerNotConfigured("Set up a provider."), "Set up a provider.", false},
        {DaxelError::providerNotConfigured(""), "", false},
        {DaxelError::providerUnavailable("Claude", "busy"), "Claude is unavailable: busy", true},
        {DaxelError::providerUnreachable("Claude", "offline"), "Claude can't be reached: offline", true},
        {DaxelError::providerRejected("Claude", 401, ""), "Claude rejected the request (401): ", false},
        {DaxelError::rateLimited("Claude"), "Claude is rate limiting requests. Try again shortly.", true},
        {DaxelError::rateLimited("Claude", 2.5), "Claude is rate limiting requests. Try again shortly.", true},
        {DaxelError::invalidModelOutput("no JSON"), "The model returned unusable output: no JSON", false},
        {DaxelError::cloudSendDeclined(), "Sending to the cloud provider was declined.", false},
        {DaxelError::cloudSendBlocked("review is on"), "Cloud processing is off: review is on", false},
        {DaxelError::captureExcluded(DropReason::empty()), "This app or site is excluded from capture.", false},
        {DaxelError::captureExcluded(DropReason::sensitiveHost("bank.example")),
         "This app or site is excluded from capture.", false},
        {DaxelError::secureFieldRefused(), "Secure fields are never read or written.", false},
        {DaxelError::insertionFailed("no field."), "Could not insert text: no field.", false},
        {DaxelError::keychain(-25300), "Keychain error -25300.", false},
        {DaxelError::invalidInput("Bad."), "Bad.", false},
        {DaxelError::cancelled(), "Cancelled.", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.errorDescription(), c.text);
        EXPECT_STREQ(c.error.what(), c.text);
        EXPECT_EQ(c.error.isTransient(), c.transient) << c.text;
    }
}

TEST(DaxelError, EqualityIsByCaseAndPayload) {
    EXPECT_NE(DaxelError::captureExcluded(DropReason::empty()), DaxelError::captureExcluded(DropReason::secureField()));
    EXPECT_NE(DaxelError::rateLimited("a", 1.0), DaxelError::rateLimited("a"));
    EXPECT_EQ(DaxelError::notFound("node", "x"), DaxelError::notFound("node", "x"));
    EXPECT_EQ(std::hash<DaxelError>{}(DaxelError::notFound("node", "x")),
              std::hash<DaxelError>{}(DaxelError::notFound("node", "x")));
}

TEST(DropReason, OneKeyFormsAndStrictDecoding) {
    struct Case {
        DropReason reason;
        const char* json;
    } cases[] = {
        {DropReason::sensitiveApp("com.bank"), R"({"sensitiveApp":{"bundleID":"com.bank"}})"},
        {DropReason::userExcludedApp("b"), R"({"userExcludedApp":{"bundleID":"b"}})"},
        {DropReason::userExcludedHost("h"), R"({"userExcludedHost":{"_0":"h"}})"},
        {DropReason::sensitiveHost("h"), R"({"sensitiveHost":{"_0":"h"}})"},
        {DropReason::secureField(), R"({"secureField":{}})"},
        {DropReason::privateBrowsing(), R"({"privateBrowsing":{}})"},
        {DropReason::empty(), R"({"empty":{}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeToString(c.reason), c.json);
        EXPECT_EQ(decodeFromString<DropReason>(c.json), c.reason);
    }
    EXPECT_EQ(decodeFromString<DropReason>(R"({"empty":{},"nope":1})"), DropReason::empty());
    for (const char* bad : {R"({"empty":{},"secureField":{}})", R"({})", R"({"sensitiveHost":{"host":"h"}})",
                            R"({"sensitiveApp":{}})", R"({"privateBrowsing":true})"})
        EXPECT_THROW(decodeFromString<DropReason>(bad), CodingError) << bad;
    EXPECT_NE(DropReason::userExcludedHost("h"), DropReason::sensitiveHost("h"));
    EXPECT_NE(DropReason::sensitiveHost("H"), DropReason::sensitiveHost("h"));
    EXPECT_EQ(DropReason::userExcludedHost("h").counterKey(), "user_excluded_host");
    EXPECT_EQ(DropReason::secureField().screenPhrase(), "a password field is focused");
}

}  // namespace
}  // namespace daxel
