// One fill on the real road: the settings' Anthropic provider, resolved by the provider source,
// gated and logged, sending to a loopback server; and the shipped system prompt.

#include <gtest/gtest.h>

#include "DaxelAI/DaxelAIModule.hpp"
#include "DaxelAI/Providers/SettingsLLMProviderSource.hpp"
#include "DaxelAI/Secrets/KeychainSecretStore.hpp"
#include "DaxelAI/Transport/CurlHTTPTransport.hpp"
#include "DaxelAITests/FieldFill/FieldFillWorld.hpp"
#include "DaxelAITests/ProviderTestSupport.hpp"
#include "DaxelAITests/Transparency/GateTestSupport.hpp"
#include "DaxelPlatform/Keychain/InMemoryKeychain.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "Support/LoopbackHTTPServer.hpp"

namespace daxel {
namespace fillloopbacktest {

using namespace fieldfilltest;
using testsupport::LoopbackHTTPServer;
using testsupport::ScriptedReply;

class FieldFillLoopback : public FieldFillWorld {};

TEST_F(FieldFillLoopback, AFactFieldGoesToTheExtractionModelWithTheSchemaAndIsLogged) {
    LoopbackHTTPServer server;
    auto settingsStore = std::make_shared<JSONSettingsStore>(folder / "settings.json");
    ProviderConfiguration anthropic = ProviderConfiguration::anthropic(TypedID<ProviderConfiguration>("anthropic-1"));
    anthropic.baseURL = server.url("/");
    anthropic.models = TaskModels{"claude-extract", "claude-summary", "claude-recall", "claude-writing"};
    settingsStore->update([&](AppSettings& s) {
        s.ai.providers = {anthropic};
        s.ai.activeProviderID = anthropic.id;
        s.privacy.cloudProcessingEnabled = true;
        s.privacy.confirmEachCloudSend = false;
    });
    auto secrets = std::make_shared<KeychainSecretStore>("test.daxel", std::make_shared<InMemoryKeychain>());
    secrets->setSecret("sk-test-key", "anthropic-api-key");
    auto source = std::make_shared<SettingsLLMProviderSource>(SettingsLLMProviderSource::Dependencies{
        settingsStore, secrets, std::make_shared<gatetest::ScriptedGate>(true), store,
        std::make_shared<CurlHTTPTransport>(), testsupport::instantRetries(1), clock, std::nullopt});

    const std::string reply =
        R"({"status":"filled","value":"jane@doe.example","used_evidence":[1],"confidence":0.9,"missing":"","rationale":"Her signature."})";
    JSONValue content = JSONValue::object({{"type", "text"}, {"text", reply}});
    server.enqueue(ScriptedReply::json(
        200, JSONValue::object({{"model", "claude-extract-2025"},
                                {"content", JSONValue::array({content})},
                                {"stop_reason", "end_turn"}})
                 .compact()));

    settings.privacy.cloudProcessingEnabled = true;
    GroundedFieldFillService s(retriever, source, store, store, store, inserter, focus, nullptr,
                               [this] { return settings; }, clock, FieldQueryBuilder(12), 120, 0, 50,
                               [this] { return window; }, nullptr, ledger);
    const FieldDescriptor field = emailField();
    const auto result = fill(s, request(field));
    ASSERT_TRUE(filledOf(result)) << encodeToString(result.outcome);
    EXPECT_EQ(filledOf(result)->text, "jane@doe.example");
    EXPECT_EQ(result.explanation.modelID, "claude-extract-2025");

    const auto sent = JSONValue::parse(server.waitForRequest(0).body);
    EXPECT_EQ(*sent.find("model")->stringValue(), "claude-extract");
    EXPECT_EQ(sent.find("max_tokens")->int64Value(), 1024);
    const std::string body = server.waitForRequest(0).body;
    EXPECT_NE(body.find("\"used_evidence\""), std::string::npos) << "the reply schema travels with the request";
    EXPECT_NE(body.find("record_field_value"), std::string::npos) << "the shipped system prompt names the schema";
    EXPECT_NE(body.find("What the field needs: your email address."), std::string::npos);

    const auto logged = store->transmissions(10, std::nullopt);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(enumText(logged[0].purpose), "field_assist");
    EXPECT_EQ(logged[0].modelID, "claude-extract");
    EXPECT_FALSE(logged[0].includedSourceIDs.empty());
}

TEST(FieldFillSystemPrompt, TheShippedFileAsksForTheSchemasReply) {
    const std::string prompt = DaxelAIModule::prompt(DaxelAIModule::Prompt::fieldFillSystem);
    for (const char* term : {"record_field_value", "no_memory", "unclear", "used_evidence", "missing", "rationale"})
        EXPECT_NE(prompt.find(term), std::string::npos) << term;
    EXPECT_NO_THROW(DaxelAIModule::verifyBundledPrompts());
}

}  // namespace fillloopbacktest
}  // namespace daxel
