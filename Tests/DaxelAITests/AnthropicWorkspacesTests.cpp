#include "DaxelAI/Providers/Anthropic/AnthropicSessionState.hpp"
#include "DaxelAI/Providers/Anthropic/AnthropicWorkspaces.hpp"
#include "DaxelCore/Support/URLError.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace daxel {
namespace {

std::string errorBody(const std::string& message) {
    return R"({"type":"error","error":{"type":"permission_error","message":")" + message + R"("}})";
}

TEST(AnthropicWorkspaces, RecognisesTheRefusalOfAKeyWithoutWorkspace) {
    struct Case {
        int64_t status;
        std::string body;
        bool expected;
    };
    const Case cases[] = {
        {403, errorBody("This key is Scoped To A Workspace."), true},
        {401, errorBody("This key is scoped to a workspace."), false},
        {400, errorBody("Missing header anthropic-workspace-id"), true},
        {400, errorBody("Missing header ANTHROPIC-WORKSPACE-ID"), true},
        {400, errorBody("invalid model"), false},
        {403, "", false},
        {403, "plain text: scoped to a workspace", true},  // a body that is not JSON is its own message
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnthropicWorkspaces::isMissingWorkspaceError(c.status, c.body), c.expected) << c.status << " " << c.body;
}

TEST(AnthropicWorkspaces, ReadsActiveWorkspacesOfTheListing) {
    const auto listing = AnthropicWorkspaces::parse(R"({"data":[
        {"id":"wrkspc_1","name":"Main","archived_at":null},
        {"id":"wrkspc_2","archived_at":"2025-01-01T00:00:00Z","name":"Old"},
        {"id":"wrkspc_3"},
        {"id":"","name":"Empty"},
        {"name":"No id"},
        {"id":5}
    ],"has_more":true,"first_id":"x"})");
    ASSERT_TRUE(listing);
    EXPECT_EQ(*listing, (std::vector<AnthropicWorkspace>{{"wrkspc_1", "Main"}, {"wrkspc_3", "wrkspc_3"}}));

    EXPECT_EQ(AnthropicWorkspaces::parse(R"({"data":[]})"), std::vector<AnthropicWorkspace>{});
    for (const char* unreadable : {R"({"items":[]})", R"({"data":{}})", "not json", ""})
        EXPECT_EQ(AnthropicWorkspaces::parse(unreadable), std::nullopt) << unreadable;
}

TEST(AnthropicWorkspaces, ChoiceRequiredNamesAtMostTenWorkspaces) {
    const std::string prefix =
        "This API key is not scoped to a workspace. Set the workspace ID in Settings \u203A Model providers.";
    std::vector<AnthropicWorkspace> twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back({"w" + std::to_string(i), "Team " + std::to_string(i)});
    std::string listed;
    for (int i = 1; i <= 10; ++i) listed += (i > 1 ? ", " : "") + ("Team " + std::to_string(i)) + " (w" + std::to_string(i) + ")";

    EXPECT_EQ(AnthropicWorkspaces::choiceRequired("Anthropic", twelve),
              DaxelError::providerRejected("Anthropic", 400, prefix + " Available: " + listed + "."));
    EXPECT_EQ(AnthropicWorkspaces::choiceRequired("Anthropic", std::vector<AnthropicWorkspace>{}),
              DaxelError::providerRejected("Anthropic", 400, prefix + " No active workspaces are visible to this key."));

    const auto failed = std::make_exception_ptr(
        DaxelError::providerRejected("Anthropic", 403, "permission_error: key sk-ant-api03-" + std::string(40, 'A') + " lacks access"));
    const DaxelError error = AnthropicWorkspaces::choiceRequired("Anthropic", failed);
    const auto* rejected = error.as<DaxelError::ProviderRejected>();
    ASSERT_NE(rejected, nullptr);
    EXPECT_EQ(rejected->status, 400);
    EXPECT_TRUE(rejected->message.starts_with(prefix + " The key cannot list workspaces (Anthropic rejected the request (403): "))
        << rejected->message;
    EXPECT_EQ(rejected->message.find("AAAAAAAA"), std::string::npos) << "the key is redacted";
    EXPECT_TRUE(rejected->message.ends_with(" lacks access).")) << rejected->message;

    const DaxelError plain = AnthropicWorkspaces::choiceRequired("Anthropic", std::make_exception_ptr(URLError(URLErrorCode::timedOut)));
    EXPECT_EQ(plain.as<DaxelError::ProviderRejected>()->message,
              prefix + " The key cannot list workspaces (URL error -1001).");
}

TEST(AnthropicSessionState, StartsFromTheConfiguration) {
    const AnthropicSessionState blank(std::nullopt, std::string(" \n\t "));
    EXPECT_EQ(blank.workspaceID(), std::nullopt);
    EXPECT_EQ(blank.authStyle(), std::nullopt);
    EXPECT_FALSE(blank.reportedStyle());
    EXPECT_FALSE(blank.workspaceDiscoveryAttempted());
    EXPECT_EQ(blank.features(), AnthropicSessionState::Features{});

    AnthropicSessionState configured(AnthropicAuthStyle::bearer, std::string("  wrkspc_9 \n"));
    EXPECT_EQ(configured.workspaceID(), "wrkspc_9");
    EXPECT_TRUE(configured.reportedStyle());
    EXPECT_FALSE(configured.storeAcceptedStyle(AnthropicAuthStyle::bearer)) << "a configured style is never reported";
}

TEST(AnthropicSessionState, ConcurrentRequestsReportOnceAndListOnce) {
    AnthropicSessionState state(std::nullopt, std::nullopt);
    std::atomic<int> reports = 0;
    std::atomic<int> listings = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (state.storeAcceptedStyle(AnthropicAuthStyle::bearer)) ++reports;
            if (state.beginWorkspaceDiscovery()) ++listings;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(state.authStyle(), AnthropicAuthStyle::bearer);
}

}  // namespace
}  // namespace daxel
