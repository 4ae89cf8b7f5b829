#include "DaxelAI/Secrets/KeychainSecretStore.hpp"

#include "DaxelCore/Models/Settings/AISettings.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelPlatform/Keychain/LibsecretKeychain.hpp"

namespace daxel {

KeychainSecretStore::KeychainSecretStore(std::string service, std::shared_ptr<Keychain> keychain)
    : service_(std::move(service)), keychain_(std::move(keychain)) {}

std::shared_ptr<KeychainSecretStore> KeychainSecretStore::application() {
    return std::make_shared<KeychainSecretStore>(std::string(SecretKeys::keychainService),
                                                 std::make_shared<LibsecretKeychain>());
}

std::optional<std::string> KeychainSecretStore::secret(const std::string& account) {
    KeychainReadResult read = keychain_->copyMatching({service_, account});
    if (read.status == KeychainStatus::itemNotFound) return std::nullopt;
    if (read.status != KeychainStatus::success) throw DaxelError::keychain(read.status);
    if (!read.item || !Text::isValidUTF8(read.item->data)) return std::nullopt;
    return std::move(read.item->data);
}

void KeychainSecretStore::setSecret(const std::string& secret, const std::string& account) {
    int32_t status = keychain_->update({service_, account}, secret);
    if (status == KeychainStatus::success) return;
    if (status != KeychainStatus::itemNotFound) throw DaxelError::keychain(status);
    KeychainItem item{service_, account, secret, std::string(labelPrefix) + account,
                      KeychainAccessibility::afterFirstUnlockThisDeviceOnly};
    status = keychain_->add(item);
    if (status != KeychainStatus::success) throw DaxelError::keychain(status);
}

void KeychainSecretStore::deleteSecret(const std::string& account) {
    int32_t status = keychain_->remove({service_, account});
    if (status != KeychainStatus::success && status != KeychainStatus::itemNotFound) {
        throw DaxelError::keychain(status);
    }
}

}  // namespace daxel
