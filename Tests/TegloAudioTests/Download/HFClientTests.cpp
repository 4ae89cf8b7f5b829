#include <gtest/gtest.h>

#include "../Support/ScopedEnvironment.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/HFClient.hpp"

namespace teglo {
namespace {

HTTPURLResponse withHeader(std::string name, std::string value) {
    HTTPURLResponse response;
    response.statusCode = 200;
    response.headers.emplace_back(std::move(name), std::move(value));
    return response;
}

TEST(HFClientTest, TokenComesFromTheFirstVariablePresent) {
    testing::ScopedEnvironment env;
    const struct {
        const char* hf;
        const char* hub;
        const char* api;
        std::optional<std::string> expected;
    } cases[] = {
        {"one", "two", "three", "one"},
        {"", "two", nullptr, ""},
        {nullptr, "two", "three", "two"},
        {nullptr, nullptr, "three", "three"},
        {nullptr, nullptr, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        env.set("HF_TOKEN", c.hf);
        env.set("HUGGING_FACE_HUB_TOKEN", c.hub);
        env.set("HUGGINGFACEHUB_API_TOKEN", c.api);
        EXPECT_EQ(HFClient::huggingFaceToken(), c.expected);
    }
}

TEST(HFClientTest, NextPageIsTheFirstLinkWhoseRelationsHoldNext) {
    const struct {
        std::string link;
        std::optional<std::string> next;
    } cases[] = {
        {R"(<https://h.test/p1>; rel="prev", <https://h.test/p2>; rel="next")", "https://h.test/p2"},
        {"<https://h.test/A?x=1,2>; rel=next", "https://h.test/A?x=1,2"},
        {R"(<https://h.test/p>; REL="NEXT")", "https://h.test/p"},
        {R"(<https://h.test/p>; rel="last next")", "https://h.test/p"},
        {R"(<https://h.test/p>; rel = "next")", std::nullopt},
        {R"(<https://h.test/p; rel="next")", std::nullopt},
        {R"(<1http:bad>; rel="next", <https://h.test/q>; rel="next")", std::nullopt},
        {R"(<https://h.test/p>; rel="prev")", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(HFClient::nextPageURL(withHeader("link", c.link)), c.next) << c.link;
    EXPECT_EQ(HFClient::nextPageURL(HTTPURLResponse{}), std::nullopt);
}

TEST(HFClientTest, MarkupIsRecognisedAtTheStartOfABody) {
    const struct {
        std::string body;
        bool html;
    } cases[] = {
        {"  \n<!DOCTYPE html><html>", true},
        {"<HTML><body>", true},
        {"<?xml version=\"1.0\"?>", true},
        {"<div>", false},
        {"[{\"a\":1}]", false},
    };
    for (const auto& c : cases) EXPECT_EQ(HFClient::looksLikeHTML(c.body), c.html) << c.body;
}

TEST(HFClientTest, TheJSONCheckRefusesBodiesThatStartWithMarkup) {
    EXPECT_NO_THROW(HFClient::validateJSONResponse(" [ <not parsed>", "p"));
    EXPECT_NO_THROW(HFClient::validateJSONResponse("{\"a\":\"<\"}", "p"));
    try {
        HFClient::validateJSONResponse("\n  <div>" + std::string(200, 'x'), "folder");
        FAIL();
    } catch (const DownloadError& e) {
        const auto* html = e.as<DownloadError::HTMLErrorResponse>();
        ASSERT_TRUE(html);
        EXPECT_EQ(html->path, "folder");
        EXPECT_EQ(html->snippet, "<div>" + std::string(95, 'x'));
    }
    // 600 bytes whose first 512 end inside a two-byte character.
    const std::string tail = std::string(511 - 15, 'a') + "\xC3\xA9\xC3\xA9" + std::string(85, 'b');
    try {
        HFClient::validateJSONResponse("<!doctype html>" + tail, "p");
        FAIL();
    } catch (const DownloadError& e) {
        ASSERT_TRUE(e.as<DownloadError::HTMLErrorResponse>());
        EXPECT_EQ(e.as<DownloadError::HTMLErrorResponse>()->snippet, "");
    }
    EXPECT_NO_THROW(HFClient::validateJSONResponse("<div>aaaaaaaaaa" + tail, "p"));
}

TEST(HFClientTest, RetryAfterReadsSecondsOrAnHTTPDate) {
    const double now = 1'700'000'000;  // Tue, 14 Nov 2023 22:13:20 GMT
    const struct {
        std::string value;
        std::optional<double> seconds;
    } cases[] = {
        {"120", 120}, {"1.5", 1.5}, {"-5", 0}, {" 7", std::nullopt}, {"soon", std::nullopt},
        {"Tue, 14 Nov 2023 22:13:30 GMT", 10}, {"Tue, 14 Nov 2023 22:13:00 GMT", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(HFClient::retryAfter(withHeader("Retry-After", c.value), now), c.seconds) << c.value;
    EXPECT_EQ(HFClient::retryAfter(HTTPURLResponse{}, now), std::nullopt);
}

}  // namespace
}  // namespace teglo
