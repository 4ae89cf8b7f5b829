#pragma once
// A bounded map that forgets its least recently used entry when a write overflows it.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

namespace daxel {

template <class Key, class Value, class Hash = std::hash<Key>>
class LRUCache {
public:
    explicit LRUCache(int64_t capacity) : capacity_(capacity) {}

    /// The value, marked as just used; none when the key is absent.
    std::optional<Value> value(const Key& key) {
        auto it = storage_.find(key);
        if (it == storage_.end()) return std::nullopt;
        it->second.second = ++tick_;
        return it->second.first;
    }

    /// Stores the value as just used; then drops the least recently used entry when there are
    /// more than the capacity.
    void set(Value value, const Key& key) {
        storage_.insert_or_assign(key, std::pair<Value, uint64_t>(std::move(value), ++tick_));
        if (static_cast<int64_t>(storage_.size()) <= capacity_) return;
        auto oldest = storage_.begin();
        for (auto it = storage_.begin(); it != storage_.end(); ++it)
            if (it->second.second < oldest->second.second) oldest = it;
        storage_.erase(oldest);
    }

    /// Forgets every entry; the use counter and capacity stay.
    void removeAll() { storage_.clear(); }

    std::size_t size() const noexcept { return storage_.size(); }
    int64_t capacity() const noexcept { return capacity_; }
    uint64_t tick() const noexcept { return tick_; }

private:
    std::unordered_map<Key, std::pair<Value, uint64_t>, Hash> storage_;
    uint64_t tick_ = 0;
    int64_t capacity_;
};

}  // namespace daxel
