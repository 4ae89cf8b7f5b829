// The provider source: managed and settings mode, the model per purpose, the one-entry cache,
// and what the built providers send, against a loopback server with the ledger in a real
// memory database.

#include "DaxelAI/Providers/OpenAICompatible/OpenAICompatibleProvider.hpp"
#include "DaxelAI/Providers/Anthropic/AnthropicProvider.hpp"
#include "DaxelAI/Providers/SettingsLLMProviderSource.hpp"
#include "DaxelAI/Secrets/KeychainSecretStore.hpp"
#include "DaxelAI/Transparency/TransmissionGatedProvider.hpp"
#include "DaxelAI/Transport/CurlHTTPTransport.hpp"
#include "DaxelCore/Account/AccountUser.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelAITests/ProviderTestSupport.hpp"
#include "DaxelAITests/ThrownErrors.hpp"
#include "DaxelAITests/Transparency/GateTestSupport.hpp"
#include "DaxelPlatform/Keychain/InMemoryKeychain.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "Support/LoopbackHTTPServer.hpp"

#include <gtest/gtest.h>

namespace daxel {
namespace {

using namespace gatetest;
using testsupport::LoopbackHTTPServer;
using testsupport::ScriptedReply;

const char* anthropicSourceReply =
    R"({"id":"msg_1","type":"message","role":"assistant","model":"claude-haiku-5-5",)"
    R"("content":[{"type":"text","text":"hello"}],"stop_reason":"end_turn","usage":{"input_tokens":3,"output_tokens":4}})";
const char* openAISourceReply =
    R"({"id":"c1","object":"chat.completion","model":"llama","choices":[{"index":0,)"
    R"("message":{"role":"assistant","content":"hi"},"finish_reason":"stop"}],"usage":{"prompt_tokens":1,"completion_tokens":2}})";

ProviderConfiguration localServer(const std::string& baseURL) {
    ProviderConfiguration c;
    c.id = TypedID<ProviderConfiguration>("local-1");
    c.kind = ProviderKind::openAICompatible;
    c.displayName = "Ollama";
    c.baseURL = baseURL;
    c.models = TaskModels{"small", "summary", "big", "pen"};
    c.keychainAccount = "ollama-key";
    c.hardWritingModel = "mighty-pen";
    return c;
}

class ProviderSourceTest : public ::testing::Test {
protected:
    LoopbackHTTPServer server;
    testing::TempFolder folder;
    std::shared_ptr<JSONSettingsStore> settings = std::make_shared<JSONSettingsStore>(folder / "settings.json");
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    std::shared_ptr<KeychainSecretStore> secrets = std::make_shared<KeychainSecretStore>("test.daxel", keychain);
    std::shared_ptr<ScriptedGate> gate = std::make_shared<ScriptedGate>(true);
    std::shared_ptr<StoreLedger> ledger = std::make_shared<StoreLedger>();
    std::shared_ptr<CurlHTTPTransport> transport = std::make_shared<CurlHTTPTransport>();
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date(790000000));
    std::atomic<int> tokenCalls{0};
    std::string token = "account-token-1";
    bool tokenFails = false;

    SettingsLLMProviderSource::Dependencies dependencies(bool managed) {
        SettingsLLMProviderSource::Dependencies d{settings, secrets, gate, ledger, transport,
                                                  testsupport::instantRetries(1), clock, std::nullopt};
        if (managed) {
            d.managed = ManagedModelGateway{ManagedModelGateway::addressFor(server.url("/")), [this] {
                                                ++tokenCalls;
                                                if (tokenFails) throw AccountError::invalidCredentials();
                                                return token;
                                            }};
        }
        return d;
    }

    void configure(const std::function<void(AppSettings&)>& change) { settings->update(change); }

    static std::shared_ptr<LLMProvider> inner(const ResolvedLLM& resolved) {
        auto gated = std::dynamic_pointer_cast<TransmissionGatedProvider>(resolved.provider);
        EXPECT_TRUE(gated) << "every resolved provider is gated";
        return gated ? gated->base() : nullptr;
    }

    template <class Body>
    static std::optional<DaxelError> errorOf(Body body) {
        return testing::errorThrownBy<DaxelError>(body);
    }

    LLMRequest requestFor(const ResolvedLLM& resolved) {
        LLMRequest r;
        r.purpose = LLMPurpose::extraction;
        r.modelID = resolved.modelID;
        r.messages = {LLMMessage::user("hello")};
        r.maxTokens = 16;
        return r;
    }
};

TEST(ProviderSourceModels, ModelPerPurpose) {
    ProviderConfiguration c = localServer("http://127.0.0.1:1/v1");
    struct Case {
        LLMPurpose purpose;
        bool strongest;
        const char* model;
    };
    const Case cases[] = {
        {LLMPurpose::extraction, false, "small"},   {LLMPurpose::summarization, false, "summary"},
        {LLMPurpose::recall, false, "big"},         {LLMPurpose::recall, true, "big"},
        {LLMPurpose::writing, false, "pen"},        {LLMPurpose::writing, true, "mighty-pen"},
        {LLMPurpose::styleLearning, true, "pen"},   {LLMPurpose::agentChat, false, "big"},
        {LLMPurpose::fieldAssist, true, "pen"},     {LLMPurpose::reminders, false, "small"},
        {LLMPurpose::aboutYou, true, "small"},
    };
    for (const auto& x : cases) {
        EXPECT_EQ(SettingsLLMProviderSource::model(x.purpose, x.strongest, c), x.model) << enumText(x.purpose);
    }
    c.hardWritingModel = "";
    EXPECT_EQ(SettingsLLMProviderSource::model(LLMPurpose::writing, true, c), "pen");
    c.hardWritingModel.reset();
    EXPECT_EQ(SettingsLLMProviderSource::model(LLMPurpose::writing, true, c), "pen");
}

TEST_F(ProviderSourceTest, SettingsModeRefusals) {
    SettingsLLMProviderSource source(dependencies(false));
    const DaxelError noProvider =
        DaxelError::providerNotConfigured("No AI provider is set up. Add Anthropic in Settings \u203A Model providers.");
    EXPECT_EQ(errorOf([&] { source.resolve(LLMPurpose::recall); }), noProvider);

    ProviderConfiguration cloud = ProviderConfiguration::anthropic(TypedID<ProviderConfiguration>("anthropic-1"));
    cloud.isEnabled = false;
    configure([&](AppSettings& s) {
        s.ai.providers = {cloud};
        s.ai.activeProviderID = cloud.id;
        s.privacy.cloudProcessingEnabled = true;
    });
    EXPECT_EQ(errorOf([&] { source.resolve(LLMPurpose::recall); }), noProvider) << "a disabled provider";

    configure([&](AppSettings& s) {
        s.ai.providers[0].isEnabled = true;
        s.privacy.cloudProcessingEnabled = false;
    });
    EXPECT_EQ(errorOf([&] { source.resolve(LLMPurpose::recall); }),
              DaxelError::cloudSendBlocked("Cloud processing is turned off, so Anthropic is not used."));

    configure([](AppSettings& s) { s.privacy.cloudProcessingEnabled = true; });
    const DaxelError missingKey =
        DaxelError::providerNotConfigured("Add your Anthropic API key in Settings \u203A Model providers.");
    EXPECT_EQ(errorOf([&] { source.resolve(LLMPurpose::recall); }), missingKey);
    secrets->setSecret(" \n\t", "anthropic-api-key");
    EXPECT_EQ(errorOf([&] { source.resolve(LLMPurpose::recall); }), missingKey) << "a blank key is no key";

    keychain->setFailure(InMemoryKeychain::Operation::copyMatching, KeychainStatus::notAvailable);
    EXPECT_EQ(errorOf([&] { source.resolve(LLMPurpose::recall); }),
              DaxelError::providerNotConfigured("Could not read the Anthropic API key from the Keychain."));
    EXPECT_EQ(ledger->writes, 0) << "no resolve writes to the ledger";
}

TEST_F(ProviderSourceTest, LoopbackProvidersPassWithCloudOffAndLocalServersNeedNoKey) {
    ProviderConfiguration local = localServer(server.url("/v1"));
    ProviderConfiguration localAnthropic = ProviderConfiguration::anthropic(TypedID<ProviderConfiguration>("a-local"));
    localAnthropic.baseURL = server.url("/");
    configure([&](AppSettings& s) {
        s.ai.providers = {local, localAnthropic};
        s.ai.activeProviderID = local.id;
        s.privacy.cloudProcessingEnabled = false;
    });
    SettingsLLMProviderSource source(dependencies(false));
    ResolvedLLM resolved = source.resolve(LLMPurpose::extraction);
    EXPECT_EQ(resolved.modelID, "small");
    EXPECT_EQ(resolved.configuration, local);
    auto openAI = std::dynamic_pointer_cast<OpenAICompatibleProvider>(inner(resolved));
    ASSERT_TRUE(openAI);
    EXPECT_EQ(openAI->apiKey(), std::nullopt);

    server.enqueue(ScriptedReply::json(200, openAISourceReply));
    EXPECT_EQ(resolved.provider->complete(requestFor(resolved), {}).text, "hi");
    EXPECT_EQ(server.waitForRequest(0).target, "/v1/chat/completions");
    EXPECT_EQ(server.waitForRequest(0).header("authorization"), std::nullopt);
    EXPECT_EQ(ledger->outcomes(), std::vector<std::string>{"sent"});
    EXPECT_EQ(ledger->only().providerName, "Ollama");
    EXPECT_EQ(gate->asked, 0);

    configure([&](AppSettings& s) { s.ai.activeProviderID = localAnthropic.id; });
    EXPECT_EQ(errorOf([&] { source.resolve(LLMPurpose::recall); }),
              DaxelError::providerNotConfigured("Add your Anthropic API key in Settings \u203A Model providers."))
        << "an Anthropic configuration needs its key even on a loopback host";
}

TEST_F(ProviderSourceTest, OneProviderServesEveryPurposeUntilTheKeyOrConfigurationChanges) {
    ProviderConfiguration local = localServer(server.url("/v1"));
    configure([&](AppSettings& s) {
        s.ai.providers = {local};
        s.ai.activeProviderID = local.id;
    });
    SettingsLLMProviderSource source(dependencies(false));
    ResolvedLLM chat = source.resolve(LLMPurpose::agentChat);
    ResolvedLLM about = source.resolve(LLMPurpose::aboutYou);
    EXPECT_EQ(inner(chat), inner(about)) << "built once";
    EXPECT_NE(chat.provider, about.provider) << "a new gate wrapper at each resolve";
    EXPECT_EQ(chat.modelID, "big");
    EXPECT_EQ(about.modelID, "small");
    EXPECT_EQ(source.resolve(LLMPurpose::writing, true).modelID, "mighty-pen");

    secrets->setSecret("key-1", "ollama-key");
    auto withKey = inner(source.resolve(LLMPurpose::recall));
    EXPECT_NE(withKey, inner(chat));
    EXPECT_EQ(std::dynamic_pointer_cast<OpenAICompatibleProvider>(withKey)->apiKey(), "key-1");
    EXPECT_EQ(inner(source.resolve(LLMPurpose::recall)), withKey);
    secrets->setSecret("key-2", "ollama-key");
    auto newKey = inner(source.resolve(LLMPurpose::recall));
    EXPECT_NE(newKey, withKey) << "a new key builds anew";

    configure([](AppSettings& s) { s.ai.providers[0].models.recall = "bigger"; });
    ResolvedLLM changed = source.resolve(LLMPurpose::recall);
    EXPECT_NE(inner(changed), newKey);
    EXPECT_EQ(changed.modelID, "bigger");

    configure([](AppSettings& s) { s.ai.activeProviderID.reset(); });
    EXPECT_TRUE(errorOf([&] { source.resolve(LLMPurpose::recall); }));
    configure([&](AppSettings& s) { s.ai.activeProviderID = local.id; });
    EXPECT_EQ(inner(source.resolve(LLMPurpose::recall)), inner(changed)) << "a failed resolve keeps the cache";
}

TEST_F(ProviderSourceTest, ManagedModeUsesTheGatewayWithTheAccountToken) {
    ProviderConfiguration local = localServer(server.url("/v1"));
    configure([&](AppSettings& s) {
        s.ai.providers = {local};
        s.ai.activeProviderID = local.id;
        s.privacy.cloudProcessingEnabled = false;
    });
    SettingsLLMProviderSource source(dependencies(true));
    ASSERT_TRUE(source.managedConfiguration());
    EXPECT_EQ(errorOf([&] { source.resolve(LLMPurpose::recall); }),
              DaxelError::cloudSendBlocked("Cloud processing is turned off in Privacy, so Daxel can't answer."))
        << "even with an enabled local provider in the settings";
    EXPECT_EQ(tokenCalls, 0);

    configure([](AppSettings& s) {
        s.privacy.cloudProcessingEnabled = true;
        s.ai.activeProviderID.reset();
    });
    ResolvedLLM resolved = source.resolve(LLMPurpose::extraction);
    const ProviderConfiguration& managed = resolved.configuration;
    EXPECT_EQ(managed, *source.managedConfiguration());
    EXPECT_EQ(managed.displayName, "Daxel");
    EXPECT_EQ(managed.baseURL, server.url("/llm"));
    EXPECT_EQ(managed.anthropicAuthStyle, AnthropicAuthStyle::apiKeyHeader);
    EXPECT_EQ(managed.kind, ProviderKind::anthropic);
    EXPECT_EQ(managed.anthropicWorkspaceID, std::nullopt);
    EXPECT_TRUE(isUUIDText(managed.id.rawValue));
    EXPECT_EQ(managed.id.rawValue, Text::lowercased(managed.id.rawValue));
    EXPECT_EQ(resolved.modelID, "claude-haiku-5-5");
    EXPECT_EQ(keychain->calls(InMemoryKeychain::Operation::copyMatching), 0u) << "managed mode never reads the keychain";
    ASSERT_TRUE(std::dynamic_pointer_cast<AnthropicProvider>(inner(resolved)));

    server.enqueue(ScriptedReply::json(200, anthropicSourceReply));
    EXPECT_EQ(resolved.provider->complete(requestFor(resolved), {}).text, "hello");
    auto sent = server.waitForRequest(0);
    EXPECT_EQ(sent.target, "/llm/v1/messages");
    EXPECT_EQ(sent.header("x-api-key"), "account-token-1");
    EXPECT_EQ(gate->asked, 0) << "this test's gateway runs on the loopback host, so it counts as local";
    OutboundTransmission row = ledger->only();
    EXPECT_EQ(row.providerName, "Daxel");
    EXPECT_EQ(row.endpointHost, "127.0.0.1");
    EXPECT_TRUE(row.isLocal);
    EXPECT_EQ(row.outcome, TransmissionOutcome::sent);
    EXPECT_EQ(row.usage, (LLMUsage{3, 4}));

    auto first = inner(resolved);
    EXPECT_EQ(inner(source.resolve(LLMPurpose::recall)), first);
    token = "account-token-2";
    EXPECT_NE(inner(source.resolve(LLMPurpose::recall)), first) << "a new access token builds anew";
    EXPECT_EQ(source.resolve(LLMPurpose::recall).configuration.id, managed.id) << "one configuration for the source";

    tokenFails = true;
    EXPECT_EQ(errorOf([&] { source.resolve(LLMPurpose::recall); }),
              DaxelError::providerNotConfigured("Sign in to Daxel to use the assistant."));
    EXPECT_EQ(settings->current().ai.providers, std::vector<ProviderConfiguration>{local})
        << "nothing of the managed provider is written into the settings";
}

TEST_F(ProviderSourceTest, LearnedAuthenticationStyleIsStoredAndRebuildsTheProvider) {
    ProviderConfiguration anthropic = ProviderConfiguration::anthropic(TypedID<ProviderConfiguration>("anthropic-1"));
    anthropic.baseURL = server.url("/");
    configure([&](AppSettings& s) {
        s.ai.providers = {anthropic};
        s.ai.activeProviderID = anthropic.id;
    });
    secrets->setSecret("oauth-token", "anthropic-api-key");
    SettingsLLMProviderSource source(dependencies(false));
    ResolvedLLM resolved = source.resolve(LLMPurpose::summarization);
    EXPECT_EQ(resolved.modelID, "claude-haiku-5-5");

    server.enqueue(ScriptedReply::json(401, R"({"type":"error","error":{"type":"authentication_error","message":"x"}})"));
    server.enqueue(ScriptedReply::json(200, anthropicSourceReply));
    EXPECT_EQ(resolved.provider->complete(requestFor(resolved), {}).text, "hello");
    EXPECT_EQ(server.waitForRequest(0).header("x-api-key"), "oauth-token");
    EXPECT_EQ(server.waitForRequest(1).header("authorization"), "Bearer oauth-token");
    EXPECT_EQ(settings->current().ai.providers[0].anthropicAuthStyle, AnthropicAuthStyle::bearer);

    ResolvedLLM next = source.resolve(LLMPurpose::summarization);
    EXPECT_NE(inner(next), inner(resolved)) << "the learned style misses the cache";
    EXPECT_EQ(next.configuration.anthropicAuthStyle, AnthropicAuthStyle::bearer);
}

}  // namespace
}  // namespace daxel
