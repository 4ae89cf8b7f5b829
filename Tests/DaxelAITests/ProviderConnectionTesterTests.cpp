#include "DaxelAI/Providers/LLMProviderConnectionTester.hpp"
#include "DaxelAI/Transport/CurlHTTPTransport.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStoreTests/TempFolder.hpp"
#include "Support/LoopbackHTTPServer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace daxel {
namespace {

using testsupport::LoopbackHTTPServer;
using testsupport::ScriptedReply;

/// The keychain's place in the tests: keys by account, a read that can be made to fail, and a
/// count of reads.
class MemorySecrets final : public SecretStore {
public:
    std::optional<std::string> secret(const std::string& account) override {
        std::lock_guard lock(mutex_);
        ++reads;
        if (failReads) throw DaxelError::keychain(-25293);
        const auto found = secrets_.find(account);
        if (found == secrets_.end()) return std::nullopt;
        return found->second;
    }
    void setSecret(const std::string& secret, const std::string& account) override {
        std::lock_guard lock(mutex_);
        secrets_[account] = secret;
    }
    void deleteSecret(const std::string& account) override {
        std::lock_guard lock(mutex_);
        secrets_.erase(account);
    }

    std::atomic<int> reads = 0;
    std::atomic<bool> failReads = false;

private:
    std::mutex mutex_;
    std::map<std::string, std::string> secrets_;
};

const std::string anthropicReply =
    R"({"content":[{"type":"text","text":"ok"}],"model":"claude-sonnet-5-5-20260101","stop_reason":"end_turn"})";
const std::string openAIReply = R"({"model":"qwen2.5:7b-q4","choices":[{"message":{"content":"ok"},"finish_reason":"stop"}]})";

class ProviderConnectionTesterTest : public ::testing::Test {
protected:
    ProviderConfiguration anthropic(std::string baseURL = {}) const {
        ProviderConfiguration c = ProviderConfiguration::anthropic(TypedID<ProviderConfiguration>("anthropic-1"));
        c.baseURL = baseURL.empty() ? server.url("/") : baseURL;
        return c;
    }
    ProviderConfiguration openAI(std::string baseURL = {}) const {
        ProviderConfiguration c;
        c.id = TypedID<ProviderConfiguration>("local-1");
        c.kind = ProviderKind::openAICompatible;
        c.displayName = "Ollama";
        c.baseURL = baseURL.empty() ? server.url("/v1") : baseURL;
        c.models = TaskModels{"qwen2.5:7b", "qwen2.5:7b", "qwen2.5:7b-recall", "qwen2.5:7b"};
        c.keychainAccount = "ollama-key";
        return c;
    }

    /// Puts the configuration into the settings, as the settings screens do before a test.
    void store(const ProviderConfiguration& c) {
        settings->update([&](AppSettings& s) { s.ai.providers.push_back(c); });
    }
    ProviderConfiguration stored(const ProviderConfiguration& c) {
        for (const auto& entry : settings->current().ai.providers)
            if (entry.id == c.id) return entry;
        ADD_FAILURE() << "no entry " << c.id.rawValue;
        return c;
    }

    ProviderHealth test(const ProviderConfiguration& c) { return tester.testConnection(c); }

    LoopbackHTTPServer server;
    testing::TempFolder folder;
    std::shared_ptr<JSONSettingsStore> settings = std::make_shared<JSONSettingsStore>(folder / "settings.json");
    std::shared_ptr<MemorySecrets> secrets = std::make_shared<MemorySecrets>();
    std::atomic<int> ticks = 0;
    LLMProviderConnectionTester tester{settings, secrets, std::make_shared<CurlHTTPTransport>(),
                                       [this] { return Date(100 + 1.25 * ticks++); }};
};

TEST_F(ProviderConnectionTesterTest, ACloudProviderWithCloudProcessingOffIsNotTried) {
    ASSERT_FALSE(settings->current().privacy.cloudProcessingEnabled);
    EXPECT_EQ(test(anthropic("https://api.anthropic.com")), ProviderHealth::blockedByPrivacySettings());
    EXPECT_EQ(test(openAI("https://api.openai.com/v1")), ProviderHealth::blockedByPrivacySettings());
    EXPECT_EQ(secrets->reads, 0) << "the key is not read";
    EXPECT_EQ(ticks, 0);

    settings->update([](AppSettings& s) { s.privacy.cloudProcessingEnabled = true; });
    EXPECT_EQ(test(openAI("https://api.openai.com/v1")), ProviderHealth::missingKey());
}

TEST_F(ProviderConnectionTesterTest, MissingKeys) {
    EXPECT_EQ(test(anthropic()), ProviderHealth::missingKey()) << "also on a local address";
    secrets->setSecret(" \n ", "anthropic-api-key");
    EXPECT_EQ(test(anthropic()), ProviderHealth::missingKey());
    secrets->setSecret("sk-ant-x", "anthropic-api-key");
    secrets->failReads = true;
    EXPECT_EQ(test(anthropic()), ProviderHealth::missingKey()) << "a failed read counts as no key";
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ProviderConnectionTesterTest, ALocalServerIsTestedWithoutAKey) {
    server.enqueue(ScriptedReply::json(200, openAIReply));
    EXPECT_EQ(test(openAI()), ProviderHealth::ok("qwen2.5:7b-q4", 1.25));
    const auto sent = server.waitForRequest(0);
    EXPECT_EQ(sent.target, "/v1/chat/completions");
    EXPECT_EQ(sent.header("authorization"), std::nullopt);
    EXPECT_EQ(sent.body,
              R"({"max_tokens":64,"messages":[{"content":"Reply with the single word: ok","role":"user"}],"model":"qwen2.5:7b-recall"})");
}

TEST_F(ProviderConnectionTesterTest, AnthropicTestLearnsItsStyleIntoTheSettings) {
    const ProviderConfiguration c = anthropic();
    store(c);
    secrets->setSecret("  sk-ant-oat-token\n", "anthropic-api-key");
    server.enqueue(ScriptedReply::json(401, R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})"));
    server.enqueue(ScriptedReply::json(200, anthropicReply));

    EXPECT_EQ(test(c), ProviderHealth::ok("claude-sonnet-5-5-20260101", 1.25));
    EXPECT_EQ(stored(c).anthropicAuthStyle, AnthropicAuthStyle::bearer);
    const auto sent = server.waitForRequest(1);
    EXPECT_EQ(sent.header("authorization"), "Bearer sk-ant-oat-token");
    EXPECT_EQ(sent.body,
              R"({"fallbacks":"default","max_tokens":64,"messages":[{"content":"Reply with the single word: ok","role":"user"}],)"
              R"("model":"claude-sonnet-5-5","output_config":{"effort":"low"}})");
}

TEST_F(ProviderConnectionTesterTest, AnthropicTestAdoptsTheKeysWorkspaceIntoTheSettings) {
    const ProviderConfiguration c = anthropic();
    store(c);
    secrets->setSecret("sk-ant-x", "anthropic-api-key");
    server.enqueue(ScriptedReply::json(403, R"({"error":{"type":"permission_error","message":"key is scoped to a workspace"}})"));
    server.enqueue(ScriptedReply::json(200, R"({"data":[{"id":"wrkspc_1","name":"Main"}]})"));
    server.enqueue(ScriptedReply::json(200, anthropicReply));
    EXPECT_TRUE(std::holds_alternative<ProviderHealth::Ok>(test(c).value));
    EXPECT_EQ(stored(c).anthropicWorkspaceID, "wrkspc_1");
    EXPECT_EQ(stored(c).anthropicAuthStyle, AnthropicAuthStyle::apiKeyHeader);
}

TEST_F(ProviderConnectionTesterTest, ServerFailuresAreReportedAfterOneAttempt) {
    secrets->setSecret("sk-ant-x", "anthropic-api-key");
    struct Case {
        ProviderConfiguration configuration;
        ScriptedReply reply;
        ProviderHealth expected;
    };
    const Case cases[] = {
        {openAI(), ScriptedReply::text(500, ""), ProviderHealth::unreachable("Ollama is unavailable: HTTP 500: HTTP 500")},
        {openAI(), ScriptedReply::json(429, R"({"error":{"message":"busy"}})"),
         ProviderHealth::unreachable("Ollama is rate limiting requests. Try again shortly.")},
        {openAI(), ScriptedReply::json(404, R"({"error":{"message":"not found"}})"),
         ProviderHealth::modelUnavailable("qwen2.5:7b-recall", "not found")},
        {openAI(), ScriptedReply::json(400, R"({"error":{"message":"Unknown Model qwen"}})"),
         ProviderHealth::modelUnavailable("qwen2.5:7b-recall", "Unknown Model qwen")},
        {anthropic(), ScriptedReply::json(400, R"({"error":{"type":"invalid_request_error","message":"bad Workspace header"}})"),
         ProviderHealth::unauthorized("invalid_request_error: bad Workspace header")},
        {anthropic(), ScriptedReply::text(200, "not json"),
         ProviderHealth::unreachable("The model returned unusable output: Anthropic returned a response that is not JSON.")},
    };
    for (const auto& c : cases) {
        const size_t before = server.requestCount();
        server.enqueue(c.reply);
        EXPECT_EQ(test(c.configuration), c.expected);
        EXPECT_EQ(server.requestCount(), before + 1) << "not retried";
    }
}

TEST_F(ProviderConnectionTesterTest, AKeyForAPlainHTTPAddressElsewhereIsRefused) {
    settings->update([](AppSettings& s) { s.privacy.cloudProcessingEnabled = true; });
    secrets->setSecret("sk-cloud", "ollama-key");
    EXPECT_EQ(test(openAI("http://models.example.com/v1")),
              ProviderHealth::unreachable(
                  "A key, password or token is never sent to models.example.com without encryption: use an https address."));
}

// The models a server lists, for the chat's model menu: its own order, each once, blanks and
// entries without an id left out; any other answer lists none.
TEST_F(ProviderConnectionTesterTest, AServersModelListIsReadOnceAndAnyFailureListsNone) {
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::vector<std::string> listed;
    };
    const std::vector<Case> cases{
        {"OpenAI's list form",
         ScriptedReply::json(200, R"({"object":"list","data":[{"id":"llama3.2:3b"},{"id":" qwen2.5:7b "},)"
                                  R"({"id":"llama3.2:3b"},{"id":""},{"object":"model"},{"id":7},"x"]})"),
         {"llama3.2:3b", "qwen2.5:7b"}},
        {"an empty list", ScriptedReply::json(200, R"({"data":[]})"), {}},
        {"not the list form", ScriptedReply::json(200, R"({"models":[{"name":"llama3.2:3b"}]})"), {}},
        {"not JSON", ScriptedReply::json(200, "<html>"), {}},
        {"not found", ScriptedReply::json(404, R"({"error":{"message":"not found"}})"), {}},
        {"a server failure", ScriptedReply::json(500, R"({"error":{"message":"busy"}})"), {}},
    };
    secrets->setSecret("sk-local", "ollama-key");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        server.enqueue(cases[i].reply);
        EXPECT_EQ(tester.listModels(openAI()), cases[i].listed);
        ASSERT_EQ(server.requestCount(), i + 1) << "one attempt";
        const auto sent = server.waitForRequest(i);
        EXPECT_EQ(sent.method, "GET");
        EXPECT_EQ(sent.target, "/v1/models");
        EXPECT_EQ(sent.header("authorization"), "Bearer sk-local");
    }
}

TEST_F(ProviderConnectionTesterTest, ModelsAreListedOnlyByOpenAICompatibleServersAllowedToBeAsked) {
    EXPECT_TRUE(tester.listModels(anthropic()).empty());
    EXPECT_TRUE(tester.listModels(openAI("https://models.example.com/v1")).empty()) << "cloud processing is off";
    EXPECT_EQ(secrets->reads, 0) << "no key read for a server that is not asked";
    EXPECT_TRUE(tester.listModels(openAI("http://127.0.0.1:9/v1")).empty()) << "nothing listens";
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(ProviderConnectionTesterHealth, FirstMatchingRowWins) {
    struct Case {
        DaxelError error;
        ProviderHealth expected;
    };
    const Case cases[] = {
        {DaxelError::providerNotConfigured("Add a key"), ProviderHealth::missingKey()},
        {DaxelError::cloudSendBlocked("off"), ProviderHealth::blockedByPrivacySettings()},
        {DaxelError::providerRejected("P", 401, "model is fine"), ProviderHealth::unauthorized("model is fine")},
        {DaxelError::providerRejected("P", 403, "no"), ProviderHealth::unauthorized("no")},
        {DaxelError::providerRejected("P", 404, "No WORKSPACE"), ProviderHealth::unauthorized("No WORKSPACE")},
        {DaxelError::providerRejected("P", 404, "missing"), ProviderHealth::modelUnavailable("m", "missing")},
        {DaxelError::providerRejected("P", 400, "The MODEL is retired"), ProviderHealth::modelUnavailable("m", "The MODEL is retired")},
        {DaxelError::providerRejected("P", 400, "bad"), ProviderHealth::unreachable("P rejected the request (400): bad")},
        {DaxelError::providerUnreachable("P", "no internet connection"),
         ProviderHealth::unreachable("P can't be reached: no internet connection")},
        {DaxelError::cancelled(), ProviderHealth::unreachable("Cancelled.")},
    };
    for (const auto& c : cases) EXPECT_EQ(LLMProviderConnectionTester::health(c.error, "m"), c.expected) << c.error.what();
}

}  // namespace
}  // namespace daxel
