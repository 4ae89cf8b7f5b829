// Connection tests from the settings model through the real tester, transport, settings file and
// keychain-backed secret store, against a loopback provider: the health each outcome leaves and
// how it reads.
#include "DaxelAI/Providers/LLMProviderConnectionTester.hpp"
#include "DaxelAI/Secrets/KeychainSecretStore.hpp"
#include "DaxelAI/Transport/CurlHTTPTransport.hpp"
#include "DaxelPlatform/Keychain/InMemoryKeychain.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStoreTests/TempFolder.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"
#include "DaxelUI/ViewModels/SettingsViewModel.hpp"
#include "Support/LoopbackHTTPServer.hpp"

#include <gtest/gtest.h>

using namespace daxel;
using namespace daxel::ui;
using testsupport::LoopbackHTTPServer;
using testsupport::ScriptedReply;

TEST(SettingsConnectionTestOverLoopback, healthTextsForEachOutcome) {
    const std::string okReply = R"({"model":"qwen2.5:7b","choices":[{"message":{"content":"ok"},"finish_reason":"stop"}]})";
    struct Case {
        const char* name;
        std::optional<ScriptedReply> reply;  // none: the request must not be sent
        std::string baseURL;                 // empty: the loopback server
        std::string prefix;
        bool healthy;
    } cases[] = {
        {"answer", ScriptedReply::json(200, okReply), "", "Connected to ", true},
        {"refused key", ScriptedReply::json(401, R"({"error":{"message":"Incorrect API key provided"}})"), "",
         "The key was rejected: ", false},
        {"no server", std::nullopt, "http://127.0.0.1:1/v1", "Could not reach the provider: ", false},
        {"remote with cloud off", std::nullopt, "https://api.example.com/v1",
         "Cloud processing is off, so no request was sent.", false},
    };
    for (const auto& c : cases) {
        daxel::testing::TempFolder folder;
        LoopbackHTTPServer server;
        ManualMainActor main;
        auto settings = std::make_shared<JSONSettingsStore>(folder.path() / "settings.json");
        auto secrets = std::make_shared<KeychainSecretStore>("vud.corvanelle.daxel", std::make_shared<InMemoryKeychain>());
        auto tester = std::make_shared<LLMProviderConnectionTester>(settings, secrets, std::make_shared<CurlHTTPTransport>());
        DaxelServices services(nullptr, settings, secrets, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               tester, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false);
        auto status = std::make_shared<AppStatusModel>(main, services);
        SettingsViewModel vm(services, status, main);

        ProviderConfiguration p;
        p.id = TypedID<ProviderConfiguration>("p");
        p.kind = ProviderKind::openAICompatible;
        p.displayName = "Server";
        p.baseURL = c.baseURL.empty() ? server.url("/v1") : c.baseURL;
        p.models = TaskModels{"qwen2.5:7b", "qwen2.5:7b", "qwen2.5:7b", "qwen2.5:7b"};
        p.keychainAccount = "provider-p";
        settings->update([&](AppSettings& s) { s.ai.providers = {p}; });
        secrets->setSecret("sk-test", p.keychainAccount);
        if (c.reply) server.enqueue(*c.reply);

        vm.testConnection(p);
        main.drainUntilIdle();
        ASSERT_TRUE(vm.health()->contains(p.id)) << c.name;
        const auto text = DisplayText::health(vm.health()->at(p.id));
        EXPECT_EQ(text.text.rfind(c.prefix, 0), 0u) << c.name << ": " << text.text;
        EXPECT_EQ(text.isHealthy, c.healthy) << c.name;
        EXPECT_TRUE(vm.testingProviders()->empty());
        EXPECT_EQ(server.requestCount(), c.reply ? 1u : 0u) << c.name;
    }
}
