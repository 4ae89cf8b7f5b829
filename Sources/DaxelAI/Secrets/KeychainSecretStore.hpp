#pragma once
// The application's secret store: each secret one generic-password item of the keychain under
// the store's service and the caller's account, its data the secret's UTF-8 bytes. The provider
// keys and the account's refresh token live here.
//
// The store keeps no state of its own; the keychain serialises its calls, so any thread may use
// it at once. Every keychain status other than success and not-found fails with
// DaxelError::keychain carrying it ("Keychain error -25291." when no keychain service runs).

#include <memory>
#include <optional>
#include <string>

#include "DaxelCore/Protocols/SecretStore.hpp"
#include "DaxelPlatform/Keychain/Keychain.hpp"

namespace daxel {

class KeychainSecretStore final : public SecretStore {
public:
    /// The label of a newly created item: this prefix and the account name.
    static constexpr std::string_view labelPrefix = "Corvanelle Daxel: ";

    KeychainSecretStore(std::string service, std::shared_ptr<Keychain> keychain);
    /// The application's store: service "vud.corvanelle.daxel" in the user's keyring through the
    /// Secret Service.
    static std::shared_ptr<KeychainSecretStore> application();

    const std::string& service() const noexcept { return service_; }

    /// None when no item is stored, or when its data is not UTF-8 text.
    std::optional<std::string> secret(const std::string& account) override;
    /// Replaces the data of the stored item (its label stays), or creates the item, labelled
    /// "Corvanelle Daxel: " + account. The text is stored as given, untrimmed.
    void setSecret(const std::string& secret, const std::string& account) override;
    /// Deleting what is not there ends normally.
    void deleteSecret(const std::string& account) override;

private:
    std::string service_;
    std::shared_ptr<Keychain> keychain_;
};

}  // namespace daxel
