#pragma once
// The platform keychain as the secret store uses it: generic-password items identified by a
// service and an account, read, updated, added and deleted one call at a time. Each call answers
// with a 32-bit status in the platform's numbering: 0 for success, -25300 when no item matches,
// and a negative code for every other failure (KeychainStatus). No call throws.
//
// Two backends: LibsecretKeychain, the user's keyring through the freedesktop Secret Service,
// and InMemoryKeychain, a scripted stand-in for tests.

#include <cstdint>
#include <optional>
#include <string>

namespace daxel {

/// The statuses the backends answer with (the platform keychain's own numbers).
namespace KeychainStatus {
inline constexpr int32_t success = 0;
inline constexpr int32_t userCanceled = -128;             ///< the user dismissed an unlock prompt
inline constexpr int32_t internalComponent = -2070;       ///< the keychain service failed in another way
inline constexpr int32_t notAvailable = -25291;           ///< no keychain service can be reached
inline constexpr int32_t duplicateItem = -25299;          ///< an added item exists already
inline constexpr int32_t itemNotFound = -25300;           ///< no item matches
inline constexpr int32_t interactionNotAllowed = -25308;  ///< the keyring is locked and cannot be unlocked
}  // namespace KeychainStatus

/// When an item may be read. The one value in use: once the user has unlocked the keyring after
/// logging in, and never copied to another device.
enum class KeychainAccessibility { afterFirstUnlockThisDeviceOnly };

/// Service and account: what identifies one item.
struct KeychainQuery {
    std::string service;
    std::string account;
    bool operator==(const KeychainQuery&) const = default;
};

/// One generic-password item with its data and the attributes set when it was created.
struct KeychainItem {
    std::string service;
    std::string account;
    std::string data;  ///< bytes
    std::string label;
    KeychainAccessibility accessibility = KeychainAccessibility::afterFirstUnlockThisDeviceOnly;
    bool operator==(const KeychainItem&) const = default;
};

/// The answer of a read: the status, and the item when it is `success`.
struct KeychainReadResult {
    int32_t status = KeychainStatus::itemNotFound;
    std::optional<KeychainItem> item;
};

class Keychain {
public:
    virtual ~Keychain() = default;

    /// The one item that matches, with its data.
    virtual KeychainReadResult copyMatching(const KeychainQuery& query) = 0;
    /// Replaces the data of every matching item; label and accessibility stay as they were.
    /// `itemNotFound` when nothing matches (nothing is added then).
    virtual int32_t update(const KeychainQuery& query, const std::string& data) = 0;
    /// Adds the item. When one with the same service and account exists already, a backend
    /// either answers `duplicateItem` or (the Secret Service) replaces that item.
    virtual int32_t add(const KeychainItem& item) = 0;
    /// Deletes every matching item; `itemNotFound` when nothing matches.
    virtual int32_t remove(const KeychainQuery& query) = 0;
};

}  // namespace daxel
