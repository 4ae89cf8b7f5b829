#include "DaxelPlatform/Keychain/InMemoryKeychain.hpp"

namespace daxel {

std::optional<int32_t> InMemoryKeychain::enter(Operation operation) {
    const auto index = static_cast<std::size_t>(operation);
    ++calls_[index];
    if (failures_[index] != KeychainStatus::success) return failures_[index];
    return std::nullopt;
}

KeychainReadResult InMemoryKeychain::copyMatching(const KeychainQuery& query) {
    std::lock_guard lock(mutex_);
    if (auto failure = enter(Operation::copyMatching)) return {*failure, std::nullopt};
    auto found = items_.find({query.service, query.account});
    if (found == items_.end()) return {KeychainStatus::itemNotFound, std::nullopt};
    return {KeychainStatus::success, found->second};
}

int32_t InMemoryKeychain::update(const KeychainQuery& query, const std::string& data) {
    std::lock_guard lock(mutex_);
    if (auto failure = enter(Operation::update)) return *failure;
    auto found = items_.find({query.service, query.account});
    if (found == items_.end()) return KeychainStatus::itemNotFound;
    found->second.data = data;
    return KeychainStatus::success;
}

int32_t InMemoryKeychain::add(const KeychainItem& item) {
    std::lock_guard lock(mutex_);
    if (auto failure = enter(Operation::add)) return *failure;
    auto [where, added] = items_.try_emplace({item.service, item.account}, item);
    (void)where;
    return added ? KeychainStatus::success : KeychainStatus::duplicateItem;
}

int32_t InMemoryKeychain::remove(const KeychainQuery& query) {
    std::lock_guard lock(mutex_);
    if (auto failure = enter(Operation::remove)) return *failure;
    return items_.erase({query.service, query.account}) > 0 ? KeychainStatus::success : KeychainStatus::itemNotFound;
}

void InMemoryKeychain::setFailure(Operation operation, int32_t status) {
    std::lock_guard lock(mutex_);
    failures_[static_cast<std::size_t>(operation)] = status;
}

std::size_t InMemoryKeychain::calls(Operation operation) const {
    std::lock_guard lock(mutex_);
    return calls_[static_cast<std::size_t>(operation)];
}

std::optional<KeychainItem> InMemoryKeychain::item(const KeychainQuery& query) const {
    std::lock_guard lock(mutex_);
    auto found = items_.find({query.service, query.account});
    if (found == items_.end()) return std::nullopt;
    return found->second;
}

std::size_t InMemoryKeychain::itemCount() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

}  // namespace daxel
