// The account service's wire rules: addresses, the status check, token pairs and expiry, and
// the checks of e-mail and password.

#include "DaxelAI/Account/AccountProtocol.hpp"
#include "DaxelCore/Support/Coding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace daxel {
namespace {

using namespace AccountProtocol;

/// A token of three pieces whose middle piece is the Base64url form of `claims`, unpadded.
std::string jwt(const std::string& claims) {
    std::string middle = base64Encode(std::vector<uint8_t>(claims.begin(), claims.end()));
    for (char& c : middle) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    while (!middle.empty() && middle.back() == '=') middle.pop_back();
    return "eyJhbGciOiJIUzI1NiJ9." + middle + ".c2lnbmF0dXJl";
}

TEST(AccountProtocol, EndpointPathsReplaceTheBasePath) {
    struct Case {
        const char* base;
        const char* path;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"https://account.example/x/", "/api/auth/signin", "https://account.example/api/auth/signin"},
        {"https://account.example/x/y?q=1#f", "/api/auth/me", "https://account.example/api/auth/me"},
        {"http://127.0.0.1:8123", "/v1/session", "http://127.0.0.1:8123/v1/session"},
        {"https://[::1]:9/a", "/v1/me", "https://[::1]:9/v1/me"},
        {"not an address", "/api/auth/me", std::nullopt},
        {"/only/a/path", "/api/auth/me", std::nullopt},
        {"", "/api/auth/me", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(endpointURL(c.base, c.path), c.expected) << c.base;
}

TEST(AccountProtocol, ServerIdentifiersBecomeOnePathSegment) {
    EXPECT_EQ(percentEncodedSegment("abc-DEF_123~"), "abc-DEF_123~");
    EXPECT_EQ(percentEncodedSegment("../../api/auth/me?x=1#y"), "%2E%2E%2F%2E%2E%2Fapi%2Fauth%2Fme%3Fx%3D1%23y");
    EXPECT_EQ(percentEncodedSegment("é "), "%C3%A9%20");
}

TEST(AccountProtocol, StatusCheckTable) {
    struct Case {
        int status;
        std::string body;
        bool signingIn;
        std::optional<AccountError> expected;
    };
    const std::string withMessage = R"({"error":{"message":"Password too common"}})";
    const Case cases[] = {
        {200, "", false, std::nullopt},
        {204, "not json", true, std::nullopt},
        {299, "", false, std::nullopt},
        {400, withMessage, false, AccountError::weakInput("Password too common")},
        {400, "", false, AccountError::weakInput("Check what you entered.")},
        {400, "<html>", false, AccountError::weakInput("Check what you entered.")},
        {400, R"({"error":"Password too common"})", false, AccountError::weakInput("Check what you entered.")},
        {400, R"({"error":{"message":42}})", false, AccountError::weakInput("Check what you entered.")},
        {400, R"({"message":"top level"})", false, AccountError::weakInput("Check what you entered.")},
        {401, withMessage, true, AccountError::invalidCredentials()},
        {401, "", false, AccountError::invalidCredentials()},
        {403, withMessage, true, AccountError::emailNotVerified()},
        {403, "", true, AccountError::emailNotVerified()},
        {403, withMessage, false, AccountError::server("Password too common")},
        {403, "", false, AccountError::server("Not allowed.")},
        {409, withMessage, false, AccountError::emailTaken()},
        {500, "", false, AccountError::server("Something went wrong (500).")},
        {500, withMessage, false, AccountError::server("Password too common")},
        {418, "", true, AccountError::server("Something went wrong (418).")},
        {502, withMessage, false, AccountError::offline()},
        {503, "", false, AccountError::offline()},
        {504, "", true, AccountError::offline()},
        {302, "", false, AccountError::server("Something went wrong (302).")},
    };
    for (const auto& c : cases) {
        auto got = failure(HTTPResponse(c.status, {}, c.body), c.signingIn);
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << c.status << " " << c.body;
        if (got && c.expected) {
            EXPECT_EQ(*got, *c.expected) << c.status << " " << c.body;
            EXPECT_EQ(got->message(), c.expected->message());
        }
    }
}

TEST(AccountProtocol, TokenPairNeedsBothStrings) {
    EXPECT_EQ(tokens(HTTPResponse(200, {}, R"({"accessToken":"a","refreshToken":"r","x":1})")), (Tokens{"a", "r"}));
    for (const char* body : {"", "[]", R"({"accessToken":"a"})", R"({"accessToken":"a","refreshToken":7})",
                             R"({"accessToken":null,"refreshToken":"r"})"}) {
        try {
            tokens(HTTPResponse(200, {}, body));
            ADD_FAILURE() << body;
        } catch (const AccountError& error) {
            EXPECT_EQ(error, AccountError::server("The sign-in answer wasn't what we expected.")) << body;
        }
    }
}

TEST(AccountProtocol, ExpiryOfAccessTokens) {
    EXPECT_EQ(expiry(jwt(R"({"exp":1700000000})")), Date::fromUnixSeconds(1700000000));
    EXPECT_EQ(expiry(jwt(R"({"exp":1700000000.25,"sub":"u"})")), Date::fromUnixSeconds(1700000000.25));

    // A claim set whose Base64url form needs padding and holds both "-" and "_".
    const std::string claims = R"({"exp":1700000001,"n":"??>>~~"})";
    const std::string token = jwt(claims);
    const std::string middle = token.substr(token.find('.') + 1, token.rfind('.') - token.find('.') - 1);
    ASSERT_NE(middle.size() % 4, 0u);
    ASSERT_NE(middle.find('-'), std::string::npos);
    ASSERT_NE(middle.find('_'), std::string::npos);
    EXPECT_EQ(expiry(token), Date::fromUnixSeconds(1700000001));

    // Empty pieces are dropped before counting.
    EXPECT_EQ(expiry(".." + jwt(R"({"exp":5})") + "."), Date::fromUnixSeconds(5));

    for (const std::string& bad : {std::string("opaque-token"), std::string("a.b"), jwt(R"({"exp":1})") + ".more",
                                   jwt(R"({"exp":"1700000000"})"), jwt(R"({"sub":"u"})"), jwt("[1,2]"),
                                   std::string("x.%%%%.y"), jwt("not json")}) {
        EXPECT_EQ(expiry(bad), std::nullopt) << bad;
    }
}

TEST(AccountProtocol, EmailRule) {
    const std::string local(240, 'a');
    const std::string of254 = local + "@example.commm";  // 240 + 14
    ASSERT_EQ(of254.size(), 254u);
    const std::string of255 = local + "@example.commmm";
    EXPECT_TRUE(looksLikeEmail("ada@example.com"));
    EXPECT_TRUE(looksLikeEmail(of254));
    for (const std::string& bad : {std::string("ada@example"), std::string("@example.com"),
                                   std::string("ada@@example.com"), std::string("a@b@example.com"),
                                   std::string("ada lovelace@example.com"), of255, std::string("ada.example.com"),
                                   std::string("")}) {
        EXPECT_FALSE(looksLikeEmail(bad)) << bad;
    }
}

TEST(AccountProtocol, CredentialsAreNormalisedAndChecked) {
    auto ok = validated("  Ada@Example.COM\n", " pass  w ");
    EXPECT_EQ(ok.email, "ada@example.com");
    EXPECT_EQ(ok.password, " pass  w ") << "eight characters, sent as typed";

    auto refused = [](const char* email, const char* password) -> std::string {
        try {
            validated(email, password);
        } catch (const AccountError& error) {
            EXPECT_EQ(error.kind(), AccountError::Kind::weakInput);
            return error.message();
        }
        return "accepted";
    };
    EXPECT_EQ(refused("ada@example", "long enough"), "Enter a valid email address.");
    EXPECT_EQ(refused("ada@example.com", "1234567"), "Use at least 8 characters for the password.");
    EXPECT_EQ(refused("ada@example.com", "caf\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"), "accepted") << "8 characters";
    EXPECT_EQ(refused("ada@example.com", "e\xCC\x81\x65\xCC\x81\x65\xCC\x81\x65\xCC\x81xxx"),
              "Use at least 8 characters for the password.")
        << "combining marks count with their letter";
}

}  // namespace
}  // namespace daxel
