#pragma once
// A keychain kept in memory, for tests and demonstrations: the same identity (service and
// account), the same statuses and the same update and add rules as the platform keychain, and
// failures a test can script per operation. Thread-safe.

#include <array>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "DaxelPlatform/Keychain/Keychain.hpp"

namespace daxel {

class InMemoryKeychain final : public Keychain {
public:
    enum class Operation { copyMatching, update, add, remove };

    KeychainReadResult copyMatching(const KeychainQuery& query) override;
    int32_t update(const KeychainQuery& query, const std::string& data) override;
    int32_t add(const KeychainItem& item) override;
    int32_t remove(const KeychainQuery& query) override;

    /// From now on every call of `operation` answers `status` and changes nothing;
    /// `KeychainStatus::success` ends the scripted failure.
    void setFailure(Operation operation, int32_t status);
    /// How many calls of `operation` have been made.
    std::size_t calls(Operation operation) const;
    /// The stored item, read without counting a call or applying a scripted failure.
    std::optional<KeychainItem> item(const KeychainQuery& query) const;
    std::size_t itemCount() const;

private:
    using Key = std::pair<std::string, std::string>;
    /// Counts the call; the scripted status when there is one.
    std::optional<int32_t> enter(Operation operation);

    mutable std::mutex mutex_;
    std::map<Key, KeychainItem> items_;
    std::array<int32_t, 4> failures_{};
    std::array<std::size_t, 4> calls_{};
};

}  // namespace daxel
