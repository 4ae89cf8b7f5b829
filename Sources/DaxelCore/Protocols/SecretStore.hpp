#pragma once
// The secrets (provider keys, tokens), stored by account name.

#include <optional>
#include <string>

namespace daxel {

/// Synchronous; every operation may be called from any thread. Failures are thrown as
/// DaxelError.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    /// The secret stored under the account name, or none.
    virtual std::optional<std::string> secret(const std::string& account) = 0;
    /// Stores the secret under the account name, replacing one stored before.
    virtual void setSecret(const std::string& secret, const std::string& account) = 0;
    virtual void deleteSecret(const std::string& account) = 0;
};

}  // namespace daxel
