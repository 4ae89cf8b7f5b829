// An account service on the loopback interface whose one user has finished onboarding: it renews
// the session of the refresh token it is given and answers the account and session requests the
// application makes when it starts. Everything else is not found. The first line on standard
// output is the service's address; then one line per request ("POST /api/auth/refresh"). It
// ends when its standard input closes.
//   corvan-daxel-fake-account REFRESH-TOKEN

#include "DaxelCore/Support/JSONValue.hpp"
#include "Support/LoopbackHTTPServer.hpp"

#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

using daxel::JSONValue;
using daxel::testsupport::LoopbackHTTPServer;
using daxel::testsupport::RecordedRequest;
using daxel::testsupport::ScriptedReply;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvan-daxel-fake-account REFRESH-TOKEN\n");
        return 2;
    }
    const std::string refreshToken = argv[1];
    const std::string accessToken = "access-of-ada";
    std::mutex output;

    LoopbackHTTPServer server;
    server.setFallback([&](const RecordedRequest& request) {
        {
            std::lock_guard lock(output);
            std::cout << request.method << " " << request.target << std::endl;
        }
        const bool bearer = request.header("Authorization") == "Bearer " + accessToken;
        if (request.method == "POST" && request.target == "/api/auth/refresh") {
            std::optional<JSONValue> given;
            try {
                given = JSONValue::parse(request.body)["refreshToken"];
            } catch (...) {
            }
            if (!given || !(*given == JSONValue(refreshToken)))
                return ScriptedReply::json(401, R"({"error":"invalid refresh token"})");
            return ScriptedReply::json(
                200, JSONValue::object({{"accessToken", accessToken}, {"refreshToken", refreshToken}}).compact());
        }
        if (request.method == "GET" && request.target == "/api/auth/me" && bearer)
            return ScriptedReply::json(200, R"({"user":{"id":"u-1","email":"ada@example.com","firstName":"Ada"}})");
        if (request.method == "POST" && request.target == "/v1/session" && bearer)
            return ScriptedReply::json(200, R"({"account":{"plan":"pro","onboardingCompleted":true}})");
        if (!bearer && request.target != "/api/auth/refresh") return ScriptedReply::json(401, R"({"error":"signed out"})");
        return ScriptedReply::json(404, R"({"error":"not found"})");
    });
    {
        std::lock_guard lock(output);
        std::cout << server.url("") << std::endl;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
