#pragma once
// The user's keyring through the freedesktop Secret Service (gnome-keyring, KeePassXC, KWallet's
// bridge), on libsecret. Each item is stored under this backend's schema with two attributes,
// "service" and "account", which identify it; new items go into the default collection.
//
// The Secret Service has no accessibility classes: items live in the user's local keyring,
// readable while it is unlocked, and are never synchronised. When no Secret Service can be
// reached (no session bus, or nothing owns the service name) every call answers
// `KeychainStatus::notAvailable`; nothing falls back to another store. A locked keyring is
// unlocked through the service's own prompt; when that cannot happen the call answers
// `interactionNotAllowed` (or `userCanceled` when the user dismissed it).
//
// The backend holds no state; libsecret serialises the calls and any thread may make them.

#include "DaxelPlatform/Keychain/Keychain.hpp"

namespace daxel {

class LibsecretKeychain final : public Keychain {
public:
    /// The schema name stored with every item.
    static constexpr const char* schemaName = "vud.corvanelle.daxel.GenericPassword";

    KeychainReadResult copyMatching(const KeychainQuery& query) override;
    int32_t update(const KeychainQuery& query, const std::string& data) override;
    int32_t add(const KeychainItem& item) override;
    int32_t remove(const KeychainQuery& query) override;
};

}  // namespace daxel
