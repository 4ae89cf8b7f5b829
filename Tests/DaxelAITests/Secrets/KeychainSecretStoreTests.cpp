// The secret store over a scripted keychain (the real Secret Service has its own test run), and
// the developer key import.

#include "DaxelAI/Secrets/DeveloperKeyImport.hpp"
#include "DaxelAI/Secrets/KeychainSecretStore.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelPlatform/Keychain/InMemoryKeychain.hpp"
#include "DaxelAITests/ThrownErrors.hpp"

#include <gtest/gtest.h>

namespace daxel {
namespace {

using Operation = InMemoryKeychain::Operation;

class KeychainSecretStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    KeychainSecretStore store{"vud.corvanelle.daxel", keychain};

    template <class Body>
    static std::optional<DaxelError> errorOf(Body body) {
        return testing::errorThrownBy<DaxelError>(body);
    }
};

TEST_F(KeychainSecretStoreTest, CreatesLabelledItemsAndReplacesOnlyTheData) {
    EXPECT_EQ(store.secret("anthropic-api-key"), std::nullopt);
    store.setSecret(" sk-one\n", "anthropic-api-key");
    auto item = keychain->item({"vud.corvanelle.daxel", "anthropic-api-key"});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->data, " sk-one\n") << "stored as given";
    EXPECT_EQ(item->label, "Corvanelle Daxel: anthropic-api-key");
    EXPECT_EQ(item->accessibility, KeychainAccessibility::afterFirstUnlockThisDeviceOnly);

    keychain->setFailure(Operation::add, KeychainStatus::duplicateItem);  // an update must not add
    store.setSecret("sk-two", "anthropic-api-key");
    item = keychain->item({"vud.corvanelle.daxel", "anthropic-api-key"});
    EXPECT_EQ(item->data, "sk-two");
    EXPECT_EQ(item->label, "Corvanelle Daxel: anthropic-api-key");
    EXPECT_EQ(store.secret("anthropic-api-key"), "sk-two");
    EXPECT_EQ(store.secret("other"), std::nullopt);
}

TEST_F(KeychainSecretStoreTest, DeletingWhatIsNotThereIsNoFailure) {
    store.deleteSecret("missing");
    store.setSecret("x", "a");
    store.deleteSecret("a");
    EXPECT_EQ(store.secret("a"), std::nullopt);
    store.deleteSecret("a");
}

TEST_F(KeychainSecretStoreTest, DataThatIsNotTextReadsAsNone) {
    keychain->add({"vud.corvanelle.daxel", "binary", std::string("\xff\xfe", 2), "l", {}});
    EXPECT_EQ(store.secret("binary"), std::nullopt);
}

TEST_F(KeychainSecretStoreTest, OtherStatusesAreKeychainErrors) {
    keychain->setFailure(Operation::copyMatching, KeychainStatus::notAvailable);
    auto error = errorOf([&] { store.secret("a"); });
    EXPECT_EQ(error, DaxelError::keychain(-25291));
    EXPECT_EQ(error->errorDescription(), "Keychain error -25291.");

    keychain->setFailure(Operation::update, KeychainStatus::interactionNotAllowed);
    EXPECT_EQ(errorOf([&] { store.setSecret("x", "a"); }), DaxelError::keychain(-25308));
    EXPECT_EQ(keychain->calls(Operation::add), 0u) << "nothing is added after a failed update";

    keychain->setFailure(Operation::update, KeychainStatus::success);
    keychain->setFailure(Operation::add, KeychainStatus::internalComponent);
    EXPECT_EQ(errorOf([&] { store.setSecret("x", "a"); }), DaxelError::keychain(-2070));

    keychain->setFailure(Operation::remove, KeychainStatus::userCanceled);
    EXPECT_EQ(errorOf([&] { store.deleteSecret("a"); }), DaxelError::keychain(-128));
}

// MARK: - Developer key import

using DeveloperKeyImport::Outcome;

TEST_F(KeychainSecretStoreTest, ImportTakesTheEnvironmentKeyOnlyWhenNoneIsStored) {
    const std::string account = "anthropic-api-key";
    EXPECT_EQ(DeveloperKeyImport::importAnthropicKeyIfNeeded(store, {{"ANTHROPIC_API_KEY", "sk-env\n"}}),
              Outcome::imported);
    EXPECT_EQ(store.secret(account), "sk-env") << "stored without the line break";

    EXPECT_EQ(DeveloperKeyImport::importAnthropicKeyIfNeeded(store, {{"ANTHROPIC_API_KEY", "sk-other"}}),
              Outcome::alreadyPresent);
    EXPECT_EQ(store.secret(account), "sk-env");

    store.setSecret("   ", account);
    EXPECT_EQ(DeveloperKeyImport::importAnthropicKeyIfNeeded(store, {{"ANTHROPIC_API_KEY", "sk-new"}}),
              Outcome::imported)
        << "a blank stored key counts as missing";
    EXPECT_EQ(store.secret(account), "sk-new");

    store.deleteSecret(account);
    EXPECT_EQ(DeveloperKeyImport::importAnthropicKeyIfNeeded(store, {{"ANTHROPIC_API_KEY", "  \n"}}),
              Outcome::notAvailable);
    EXPECT_EQ(DeveloperKeyImport::importAnthropicKeyIfNeeded(store, {}), Outcome::notAvailable);
    EXPECT_EQ(store.secret(account), std::nullopt);

    keychain->setFailure(Operation::copyMatching, KeychainStatus::notAvailable);
    EXPECT_EQ(errorOf([&] { DeveloperKeyImport::importAnthropicKeyIfNeeded(store, {{"ANTHROPIC_API_KEY", "k"}}); }),
              DaxelError::keychain(-25291));
}

TEST(DeveloperKeyActivation, EnablesTheMatchingConfigurationOrAppendsOne) {
    AppSettings settings = AppSettings::defaults();
    ProviderConfiguration other = ProviderConfiguration::anthropic(TypedID<ProviderConfiguration>("first"));
    other.keychainAccount = "work-key";
    ProviderConfiguration matching = ProviderConfiguration::anthropic(TypedID<ProviderConfiguration>("second"));
    matching.isEnabled = false;
    matching.anthropicWorkspaceID = "wrk-kept";
    settings.ai.providers = {other, matching};
    settings.privacy.cloudProcessingEnabled = false;

    DeveloperKeyImport::activateAnthropic(settings, {{"ANTHROPIC_WORKSPACE_ID", " wrk-env "}});
    ASSERT_EQ(settings.ai.providers.size(), 2u) << "no configuration is added";
    EXPECT_TRUE(settings.ai.providers[1].isEnabled);
    EXPECT_EQ(settings.ai.providers[1].anthropicWorkspaceID, "wrk-kept");
    EXPECT_EQ(settings.ai.providers[0], other);
    EXPECT_EQ(settings.ai.activeProviderID, TypedID<ProviderConfiguration>("second"));
    EXPECT_TRUE(settings.privacy.cloudProcessingEnabled);

    AppSettings fresh = AppSettings::defaults();
    fresh.ai.providers = {other};
    DeveloperKeyImport::activateAnthropic(fresh, {{"ANTHROPIC_WORKSPACE_ID", " wrk-env\n"}});
    ASSERT_EQ(fresh.ai.providers.size(), 2u);
    const ProviderConfiguration& added = fresh.ai.providers[1];
    EXPECT_TRUE(isUUIDText(added.id.rawValue));
    EXPECT_EQ(added.id.rawValue, Text::lowercased(added.id.rawValue));
    EXPECT_EQ(added.anthropicWorkspaceID, "wrk-env");
    ProviderConfiguration expected = ProviderConfiguration::anthropic(added.id);
    expected.anthropicWorkspaceID = "wrk-env";
    EXPECT_EQ(added, expected);
    EXPECT_EQ(fresh.ai.activeProviderID, added.id);
}

TEST_F(KeychainSecretStoreTest, StartUpImportRunsOnlyInLocalProviderMode) {
    struct Settings final : SettingsStore {
        AppSettings document = AppSettings::defaults();
        int updateCount = 0;
        bool failing = false;
        AppSettings current() override { return document; }
        AppSettings update(const std::function<void(AppSettings&)>& change) override {
            ++updateCount;
            if (failing) throw DaxelError::storage("disk full");
            change(document);
            return document;
        }
        AsyncStream<AppSettings> updates() override { return AsyncStream<AppSettings>::makeStream().stream; }
    } settings;
    std::vector<std::pair<DeveloperKeyImport::LogLevel, std::string>> logged;
    auto log = [&](DeveloperKeyImport::LogLevel level, const std::string& text) { logged.emplace_back(level, text); };

    DeveloperKeyImport::runAtStartUp(store, settings, {{"ANTHROPIC_API_KEY", "sk-env"}}, log);
    EXPECT_EQ(store.secret("anthropic-api-key"), std::nullopt) << "outside local-provider mode nothing is imported";
    EXPECT_EQ(settings.updateCount, 0);

    const Environment local{{"ANTHROPIC_API_KEY", "sk-env"}, {"CORVAN_DAXEL_LOCAL_PROVIDER", "1"}};
    DeveloperKeyImport::runAtStartUp(store, settings, local, log);
    EXPECT_EQ(store.secret("anthropic-api-key"), "sk-env");
    EXPECT_TRUE(settings.document.ai.activeProvider().has_value());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].second, "Imported the Anthropic API key from the environment into the Keychain.");

    DeveloperKeyImport::runAtStartUp(store, settings, local, log);
    EXPECT_EQ(settings.updateCount, 1) << "an already present key changes nothing";
    EXPECT_EQ(logged.size(), 1u);

    store.deleteSecret("anthropic-api-key");
    settings.failing = true;
    DeveloperKeyImport::runAtStartUp(store, settings, local, log);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1].first, DeveloperKeyImport::LogLevel::error);
    EXPECT_EQ(logged[1].second, "Developer key import failed: Local database error: disk full");
}

}  // namespace
}  // namespace daxel
