#include "DaxelAI/Transport/CleartextCredentialPolicy.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace daxel {
namespace {

TEST(CleartextCredentialPolicy, KeysGoOnlyOverHTTPSOrToThisMachine) {
    struct Case {
        const char* url;
        HTTPHeaders headers;
        bool bodyCarriesSecret;
        bool refused;
    };
    const HTTPHeaders key = {{"x-api-key", "sk"}};
    const std::vector<Case> cases = {
        {"http://api.example.com/v1", key, false, true},
        {"HTTP://API.EXAMPLE.COM/v1", {{"X-Api-Key", "sk"}}, false, true},
        {"http://api.example.com/v1", {{"authorization", "Bearer t"}}, false, true},
        {"http://api.example.com/v1", {{"Proxy-Authorization", "Basic x"}}, false, true},
        {"http://api.example.com/v1", {{"api-key", "k"}}, false, true},
        {"http://api.example.com/v1", {{"Cookie", "s=1"}}, false, true},
        {"http://user:secret@api.example.com/v1", {}, false, true},
        {"http://api.example.com/auth/login", {}, true, true},
        {"api.example.com/v1", key, false, true},          // no scheme reads as http:
        {"http://192.168.1.20:11434/v1", key, false, true},  // another machine on the network
        {"http://127.0.0.1.example.com/", key, false, true},
        {"https://api.example.com/v1", key, false, false},
        {"https://api.example.com/auth/login", {}, true, false},
        {"http://api.example.com/v1", {{"content-type", "application/json"}}, false, false},
        {"http://localhost:8080/v1", key, true, false},
        {"http://LOCALHOST/v1", key, false, false},
        {"http://127.0.0.1:1234/v1", key, false, false},
        {"http://127.8.9.10/v1", key, false, false},
        {"http://[::1]:8080/v1", key, false, false},
    };
    for (const auto& c : cases) {
        const HTTPRequest request{c.url, "POST", c.headers, "{}", 10};
        if (c.refused) { EXPECT_THROW(refuseCleartextCredentials(request, c.bodyCarriesSecret), DaxelError) << c.url; }
        else EXPECT_NO_THROW(refuseCleartextCredentials(request, c.bodyCarriesSecret)) << c.url;
    }
}

TEST(CleartextCredentialPolicy, LoopbackHosts) {
    for (const char* host : {"localhost", "LocalHost", "127.0.0.1", "127.255.0.1", "::1", "[::1]"})
        EXPECT_TRUE(isLoopbackHost(host)) << host;
    for (const char* host : {"", "localhost.example.com", "128.0.0.1", "127.0.0", "127.0.0.256", "1127.0.0.1", "::2", "0.0.0.0"})
        EXPECT_FALSE(isLoopbackHost(host)) << host;
}

}  // namespace
}  // namespace daxel
