// The settings model's key operations on the real Secret Service: saving, sharing, removing and
// deleting everything leave exactly the expected items in the keyring.

#include <gtest/gtest.h>

#include "DaxelAI/Secrets/KeychainSecretStore.hpp"
#include "DaxelCore/Support/UUID.hpp"
#include "DaxelPlatform/Keychain/LibsecretKeychain.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelStoreTests/TempFolder.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"
#include "DaxelUI/ViewModels/SettingsViewModel.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"

namespace daxel {
namespace {

ProviderConfiguration provider(const std::string& id, const std::string& account) {
    ProviderConfiguration p;
    p.id = TypedID<ProviderConfiguration>(id);
    p.kind = ProviderKind::openAICompatible;
    p.displayName = "Provider " + id;
    p.baseURL = "https://api.example.com/v1";
    p.models = TaskModels{"m", "m", "m", "m"};
    p.keychainAccount = account;
    return p;
}

TEST(SettingsKeysOnSecretService, saveShareRemoveAndDeleteEverythingLeaveTheExpectedItems) {
    testing::TempFolder folder;
    ui::ManualMainActor main;
    auto keychain = std::make_shared<LibsecretKeychain>();
    const std::string service = "vud.corvanelle.daxel.test." + UUID::make().lowercasedString();
    auto secrets = std::make_shared<KeychainSecretStore>(service, keychain);
    auto settings = std::make_shared<testing::FakeSettingsStore>();
    auto capture = std::make_shared<testing::FakeCapture>();
    auto pipeline = std::make_shared<testing::FakePipeline>();
    auto store = std::make_shared<SharedStoreInterfaces>(std::make_shared<SQLiteMemoryStore>(
        StoreLocation::file(folder.path() / "daxel.sqlite"), false, std::make_shared<SystemWallClock>()));
    DaxelServices services(store, settings, secrets, capture, pipeline, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    auto status = std::make_shared<ui::AppStatusModel>(main, services);
    ui::SettingsViewModel vm(services, status, main);
    const auto items = [&] {
        std::set<std::string> found;
        for (const char* account : {"shared", "own", "anthropic-api-key", "unrelated"})
            if (keychain->copyMatching({service, account}).item) found.insert(account);
        return found;
    };

    settings->update([](AppSettings& s) {
        s.ai.providers = {provider("a", "shared"), provider("b", "shared"), provider("c", "own")};
    });
    secrets->setSecret("kept elsewhere", "unrelated");
    vm.load();
    main.drainUntilIdle();
    const auto a = status->settings()->ai.providers[0];
    const auto b = status->settings()->ai.providers[1];
    const auto c = status->settings()->ai.providers[2];
    vm.saveKey(" sk-shared ", a);
    vm.saveKey("sk-own", c);
    vm.addAnthropic();
    main.drainUntilIdle();
    secrets->setSecret("sk-ant", "anthropic-api-key");
    vm.refreshKeyStatus();
    main.drainUntilIdle();
    EXPECT_EQ(items(), (std::set<std::string>{"shared", "own", "anthropic-api-key", "unrelated"}));
    EXPECT_EQ(secrets->secret("shared"), "sk-shared");
    EXPECT_TRUE(vm.keyStatus()->at(b.id)) << "b shares a's key";

    vm.removeProvider(a);
    main.drainUntilIdle();
    EXPECT_TRUE(items().contains("shared")) << "b still uses it";
    EXPECT_TRUE(vm.keyStatus()->at(b.id));
    vm.removeProvider(b);
    main.drainUntilIdle();
    EXPECT_FALSE(items().contains("shared"));

    vm.removeKey(c);
    main.drainUntilIdle();
    EXPECT_FALSE(items().contains("own"));
    EXPECT_EQ(*vm.message(), "Key removed from your Keychain.");
    vm.saveKey("sk-own-2", c);
    main.drainUntilIdle();

    vm.deleteEverything();
    main.drainUntilIdle();
    EXPECT_EQ(*vm.errorMessage(), std::nullopt);
    EXPECT_EQ(*vm.message(), "Everything was deleted from this Mac.");
    EXPECT_EQ(items(), std::set<std::string>{"unrelated"}) << "only the item no provider names stays";
    EXPECT_TRUE(vm.keyStatus()->empty());
    secrets->deleteSecret("unrelated");
}

}  // namespace
}  // namespace daxel
