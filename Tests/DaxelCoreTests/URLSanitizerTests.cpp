#include "DaxelCore/Redaction/URLSanitizer.hpp"

#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace daxel {
namespace {

URLSanitizer::Result sanitize(std::string_view url) { return URLSanitizer::sanitize(url, CredentialRedactor::shared()); }

TEST(SensitiveAddressParameters, ThirtyTwoLowerCaseNamesComparedIgnoringCase) {
    const auto& names = URLSanitizer::sensitiveQueryNames();
    EXPECT_EQ(names.size(), 32u);
    for (const std::string& name : names) EXPECT_EQ(name, Text::lowercased(name));
    for (const char* name : {"key", "code", "session", "sid", "pass", "api-key", "x-amz-security-token"}) {
        EXPECT_EQ(names.count(name), 1u) << name;
    }
    for (const char* name : {"TOKEN", "Access_Token", "X-Amz-Signature", "ApiKey"}) {
        EXPECT_TRUE(URLSanitizer::isSensitiveQueryName(name)) << name;
    }
    for (const char* name : {"api_key_", "access-token", "x_amz_signature", "client-secret", "state", ""}) {
        EXPECT_FALSE(URLSanitizer::isSensitiveQueryName(name)) << name;
    }
    EXPECT_EQ(URLSanitizer::placeholder, "REDACTED");
}

TEST(URLSanitizer, SanitizesAddresses) {
    struct Case {
        std::string url, sanitized;
        std::int64_t redactions;
    };
    const std::vector<Case> cases = {
        {"https://example.com/docs/page?lang=en#intro", "https://example.com/docs/page?lang=en#intro", 0},
        {"https://ann:s3cret@example.com/", "https://ann:REDACTED@example.com/", 1},
        {"https://ann:@example.com/", "https://ann:REDACTED@example.com/", 1},
        {"https://ann@example.com/", "https://ann@example.com/", 0},
        {"https://h/p?a=1&token=abc123&b=2", "https://h/p?a=1&token=REDACTED&b=2", 1},
        {"https://h/p?A=1&Access_Token=abc123&API-KEY=zz", "https://h/p?A=1&Access_Token=REDACTED&API-KEY=REDACTED", 2},
        {"https://h/p?code=&sig=REDACTED&otp", "https://h/p?code=&sig=REDACTED&otp", 0},
        {"https://h/p?x=%20a%2Fb&key=a%26b+c", "https://h/p?x=%20a%2Fb&key=REDACTED", 1},
        {"https://app.example.com/cb#access_token=ya29abc&state=xyz&expires_in=3600",
         "https://app.example.com/cb#access_token=REDACTED&state=xyz&expires_in=3600", 1},
        // The redactor's generic rule takes a value after any name holding "token" up to the
        // next quote, comma or space, the rest of the fragment included.
        {"https://app.example.com/cb#access_token=ya&token_type=bearer&state=xyz",
         "https://app.example.com/cb#access_token=REDACTED&token_type=REDACTED", 2},
        {"https://h/#section-2", "https://h/#section-2", 0},
        {"https://h/#a=1&&id_token=x&", "https://h/#a=1&&id_token=REDACTED&", 1},
        {"https://h/#code=&sig=REDACTED", "https://h/#code=&sig=REDACTED", 0},
        {"https://h/repo/ghp_abcdefghijklmnopqrstuvwxyz0123456789/raw", "https://h/repo/REDACTED/raw", 1},
        {"https://ann:pw@h/?session=abcdef&q=AKIAIOSFODNN7EXAMPLE",
         "https://ann:REDACTED@h/?session=REDACTED&q=REDACTED", 3},
        {"HTTPS://Example.COM:8443/A?Token=x", "HTTPS://Example.COM:8443/A?Token=REDACTED", 1},
        {"https://[::1]:8080/?pwd=x", "https://[::1]:8080/?pwd=REDACTED", 1},
    };
    for (const Case& c : cases) {
        const URLSanitizer::Result result = sanitize(c.url);
        EXPECT_EQ(result.url, c.sanitized) << c.url;
        EXPECT_EQ(result.redactions, c.redactions) << c.url;
    }
}

TEST(URLSanitizer, RunningItAgainChangesNothingButThePasswordCount) {
    for (const char* url : {"https://h/p?a=1&token=abc123&b=2", "https://app.example.com/cb#access_token=ya&state=xyz",
                            "https://h/repo/ghp_abcdefghijklmnopqrstuvwxyz0123456789/raw?x=1",
                            "https://h/?q=password%3Dhunter22", "https://ann:pw@h/?key=k"}) {
        const URLSanitizer::Result once = sanitize(url);
        const URLSanitizer::Result twice = sanitize(once.url);
        EXPECT_EQ(twice.url, once.url) << url;
        EXPECT_EQ(twice.redactions, URLComponents::parse(url)->password() ? 1 : 0) << url;
    }
}

TEST(URLSanitizer, WhatTheRedactorFindsBecomesTheBarePlaceholder) {
    // Inside a path segment, a query value under an ordinary name, and a password in a
    // decoded query: no bracketed marker survives, and the address still reads.
    const URLSanitizer::Result result =
        sanitize("https://h/u/sk-ant-api03-abcdefghijklmnopqrstuvwxyz012345/x?note=eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.abcdefgh12");
    EXPECT_EQ(result.url, "https://h/u/REDACTED/x?note=REDACTED");
    EXPECT_EQ(result.redactions, 2);
    EXPECT_TRUE(URLComponents::parse(result.url).has_value());
}

TEST(URLSanitizer, AnAddressTheRedactionBreaksFallsBackToSchemeAndHost) {
    // The PIN rule takes the port, so the redacted text no longer reads as an address.
    EXPECT_EQ(sanitize("https://pin:1234/x?y=1"), (URLSanitizer::Result{"https://pin", 1}));
    // A secret in the host's place still reads.
    EXPECT_EQ(sanitize("https://AKIAIOSFODNN7EXAMPLE:8080/p?x=1"), (URLSanitizer::Result{"https://REDACTED:8080/p?x=1", 1}));
}

TEST(URLSanitizer, TextThatIsNoAddressIsStillRedacted) {
    // A port that is not a number stops the split; the secrets in the text are still removed.
    const URLSanitizer::Result result = sanitize("https://h:port/?token=abcd1234&q=1 password=hunter22");
    EXPECT_EQ(result.url, "https://h:port/?token=REDACTED&q=1 password=REDACTED");
    EXPECT_EQ(result.redactions, 2);
    EXPECT_EQ(sanitize("http://h:x/plain"), (URLSanitizer::Result{"http://h:x/plain", 0}));
}

}  // namespace
}  // namespace daxel
