// The setup flow end to end against the real account client on a loopback account service,
// the keychain-backed secret store and the settings file in a temporary data folder.
#include "SetupFlowFixtures.hpp"

#include "DaxelAI/Account/AccountClient.hpp"
#include "DaxelAI/Secrets/KeychainSecretStore.hpp"
#include "DaxelAI/Transport/CurlHTTPTransport.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelPlatform/Keychain/InMemoryKeychain.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStoreTests/TempFolder.hpp"
#include "Support/LoopbackHTTPServer.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace daxel;
using namespace daxel::testing;
using testsupport::LoopbackHTTPServer;
using testsupport::ScriptedReply;
using Stage = daxel::ui::SetupFlowModel::Stage;
using FormMode = daxel::ui::SetupFlowModel::FormMode;
using namespace std::chrono_literals;

namespace setup_flow_loopback_tests {

const char* tokens = R"({"accessToken":"access-1","refreshToken":"refresh-1"})";
const char* me = R"({"user":{"id":"u-1","email":"ada@example.com","firstName":"Ada","lastName":"Lovelace"}})";
const char* session = R"({"account":{"plan":"pro","onboardingCompleted":false}})";

class SetupOnLoopback : public ::testing::Test {
protected:
    LoopbackHTTPServer server;
    TempFolder data;
    ui::ManualMainActor main;
    std::shared_ptr<VirtualScheduler> scheduler = std::make_shared<VirtualScheduler>();
    std::shared_ptr<VirtualWallClock> clock =
        std::make_shared<VirtualWallClock>(*scheduler, Date::fromUnixSeconds(1'700'000'000));
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    std::shared_ptr<KeychainSecretStore> secrets = std::make_shared<KeychainSecretStore>("test.daxel", keychain);
    std::shared_ptr<JSONSettingsStore> settings = std::make_shared<JSONSettingsStore>(data / "settings.json");
    std::shared_ptr<AccountClient> client = AccountClient::make(
        {server.url("/"), std::make_shared<CurlHTTPTransport>(), secrets, "1.0", "Linux", clock, scheduler, 2s});
    std::shared_ptr<ScriptedPermission> permission = std::make_shared<ScriptedPermission>();
    std::vector<std::string> opened;
    std::mutex openedMutex;
    std::shared_ptr<ui::AppStatusModel> status;
    std::shared_ptr<ui::SetupFlowModel> model;

    void SetUp() override {
        DaxelServices services(nullptr, settings, secrets, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, clock, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, client, false);
        status = std::make_shared<ui::AppStatusModel>(main, services);
        ui::SetupFlowModel::Desktop desktop{scheduler, [] { return true; }, [] {},
                                            [this](const std::string& url) {
                                                std::lock_guard lock(openedMutex);
                                                opened.push_back(url);
                                            }};
        model = std::make_shared<ui::SetupFlowModel>(main, services, status, permission, desktop);
        client->restore();  // no stored session: signed out
        model->start();
        main.drainUntilIdle();
    }
    void TearDown() override {
        model.reset();
        main.drainUntilIdle();
    }
    void enqueueSession() {
        server.enqueue(ScriptedReply::json(200, tokens));
        server.enqueue(ScriptedReply::json(200, me));
        server.enqueue(ScriptedReply::json(200, session));
    }
    void signIn() {
        model->setEmail("ada@example.com");
        model->setPassword("correct horse");
        enqueueSession();
        model->submit();
        ASSERT_TRUE(settle(main, [&] { return *model->stage() == Stage::setup; }));
    }
};

TEST_F(SetupOnLoopback, SignInReachesSetupAndAWrongPasswordSaysSo) {
    model->setEmail("ada@example.com");
    model->setPassword("wrong password");
    server.enqueue(ScriptedReply::json(401, ""));
    model->submit();
    main.drainUntilIdle();
    EXPECT_EQ(*model->error(), "That email and password don't match.");
    EXPECT_EQ(*model->stage(), Stage::signIn);

    signIn();
    EXPECT_EQ(model->account()->value().firstName, "Ada");
    EXPECT_FALSE(*model->isBusy());
    EXPECT_EQ(*model->error(), std::nullopt);
}

TEST_F(SetupOnLoopback, SignUpShowsTheNotice) {
    model->setMode(FormMode::signUp);
    model->setEmail("ada@example.com ");
    model->setPassword("correct horse");
    model->setFirstName("Ada");
    server.enqueue(ScriptedReply::json(200, "{}"));
    model->submit();
    main.drainUntilIdle();
    EXPECT_EQ(server.waitForRequest(0).target, "/api/auth/signup");
    EXPECT_EQ(*model->notice(), "We sent a link to ada@example.com. Click it, then come back and sign in.");
    EXPECT_EQ(*model->mode(), FormMode::signIn);
    EXPECT_EQ(*model->password(), "");
}

TEST_F(SetupOnLoopback, TheBrowserSignInOpensAnHttpsAddressAndSignsIn) {
    int signedIn = 0;
    model->onGoogleSignedIn = [&] { ++signedIn; };
    server.enqueue(ScriptedReply::json(200, R"({"loginId":"login-1","authUrl":"https://accounts.example/o/abc"})"));
    server.enqueue(ScriptedReply::json(200, R"({"status":"completed","accessToken":"g-a","refreshToken":"g-r"})"));
    server.enqueue(ScriptedReply::json(200, me));
    server.enqueue(ScriptedReply::json(200, session));
    model->continueWithGoogle();
    ASSERT_TRUE(settle(main, [&] { return *model->stage() == Stage::setup && signedIn == 1; }));
    EXPECT_EQ(opened, std::vector<std::string>{"https://accounts.example/o/abc"});
    EXPECT_FALSE(*model->isGoogleWaiting());
}

TEST_F(SetupOnLoopback, FinishWritesTheFiveChangesToTheSettingsFile) {
    signIn();
    secrets->setSecret("sk-ant-key", "anthropic-api-key");
    model->start();  // the window comes up again: the key is read
    main.drainUntilIdle();
    ASSERT_TRUE(*model->hasKey());
    std::optional<AccountUser> finishedBy;
    model->onFinish = [&](const AccountUser& user) { finishedBy = user; };
    model->finish();
    main.drainUntilIdle();
    ASSERT_TRUE(finishedBy.has_value());

    std::ifstream file(data / "settings.json");
    std::stringstream bytes;
    bytes << file.rdbuf();
    const JSONValue stored = JSONValue::parse(bytes.str());
    const JSONValue* privacy = stored.find("privacy");
    ASSERT_NE(privacy, nullptr);
    EXPECT_EQ(*privacy->find("cloudProcessingEnabled"), JSONValue(true));
    EXPECT_EQ(*privacy->find("managedDefaultApplied"), JSONValue(true));
    EXPECT_EQ(*stored.find("hasCompletedOnboarding"), JSONValue(true));
    EXPECT_EQ(*stored.find("userDisplayName"), JSONValue("Ada Lovelace"));
    const JSONValue* ai = stored.find("ai");
    ASSERT_NE(ai, nullptr);
    const JSONValue* active = ai->find("activeProviderID");
    ASSERT_NE(active, nullptr);
    bool anthropicActive = false;
    for (const auto& provider : *ai->find("providers")->arrayValue())
        anthropicActive |= *provider.find("id") == *active && *provider.find("kind") == JSONValue("anthropic") &&
                           *provider.find("isEnabled") == JSONValue(true);
    EXPECT_TRUE(anthropicActive);
}

}  // namespace setup_flow_loopback_tests
