// The application's secret store on the real Secret Service: set, read, replace, delete, and the
// keychain error when no service runs.

#include <gtest/gtest.h>

#include "DaxelAI/Secrets/KeychainSecretStore.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/UUID.hpp"
#include "DaxelPlatform/Keychain/LibsecretKeychain.hpp"

namespace daxel {
namespace {

TEST(SecretStoreOnSecretService, SetReadReplaceDelete) {
    auto keychain = std::make_shared<LibsecretKeychain>();
    KeychainSecretStore store("vud.corvanelle.daxel.test." + UUID::make().lowercasedString(), keychain);
    const std::string account = "corvanelle.daxel.refresh-token";

    EXPECT_EQ(store.secret(account), std::nullopt) << "not found reads as none";
    store.setSecret("refresh-1", account);
    EXPECT_EQ(store.secret(account), "refresh-1");
    auto item = keychain->copyMatching({store.service(), account}).item;
    ASSERT_TRUE(item);
    EXPECT_EQ(item->label, "Corvanelle Daxel: corvanelle.daxel.refresh-token");

    store.setSecret("refresh-2 \xE2\x9C\x93", account);
    EXPECT_EQ(store.secret(account), "refresh-2 \xE2\x9C\x93");
    EXPECT_EQ(keychain->copyMatching({store.service(), account}).item->label,
              "Corvanelle Daxel: corvanelle.daxel.refresh-token")
        << "replacing keeps the label";

    store.setSecret("sk-key", "anthropic-api-key");
    EXPECT_EQ(store.secret("anthropic-api-key"), "sk-key");
    EXPECT_EQ(store.secret(account), "refresh-2 \xE2\x9C\x93") << "accounts are separate items";

    store.deleteSecret(account);
    EXPECT_EQ(store.secret(account), std::nullopt);
    store.deleteSecret(account);  // deleting what is not there ends normally
    store.deleteSecret("anthropic-api-key");
    EXPECT_EQ(store.secret("anthropic-api-key"), std::nullopt);
}

// Run with a session bus address where nothing listens.
TEST(NoSecretService, TheStoreFailsWithAKeychainError) {
    KeychainSecretStore store("vud.corvanelle.daxel.test", std::make_shared<LibsecretKeychain>());
    for (auto operation : {std::function<void()>([&] { store.secret("a"); }),
                           std::function<void()>([&] { store.setSecret("x", "a"); }),
                           std::function<void()>([&] { store.deleteSecret("a"); })}) {
        try {
            operation();
            ADD_FAILURE() << "no failure without a Secret Service";
        } catch (const DaxelError& error) {
            EXPECT_EQ(error, DaxelError::keychain(-25291));
            EXPECT_EQ(error.errorDescription(), "Keychain error -25291.");
        }
    }
}

}  // namespace
}  // namespace daxel
