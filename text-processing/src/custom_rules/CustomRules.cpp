#include "custom_rules/CustomRules.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DaxelCore/Support/Text.hpp"

namespace textnorm::custom_rules {

namespace {

struct Rule {
    std::string key;
    std::string written;
};

struct TransparentHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The rules in insertion order, with an index from key to position (keys are unique, so the
// first rule with a key is the only one). `size` mirrors the list's length for lookups that can
// tell without lower-casing that nothing will match; it changes only under the exclusive lock.
struct Store {
    std::shared_mutex lock;
    std::vector<Rule> rules;
    std::unordered_map<std::string, std::size_t, TransparentHash, std::equal_to<>> index;
    std::atomic<std::size_t> size{0};
};

Store& store() {
    // Made once, under the once-guard of a local static, and kept for the life of the process.
    static Store* const instance = new Store();
    return *instance;
}

}  // namespace

void add_rule(std::string_view spoken, std::string_view written) {
    std::string key = daxel::Text::lowercased(spoken);
    std::string copy(written);
    Store& s = store();
    std::unique_lock lock(s.lock);
    if (const auto found = s.index.find(std::string_view(key)); found != s.index.end()) {
        s.rules[found->second].written = std::move(copy);
        return;
    }
    s.rules.push_back({std::move(key), std::move(copy)});
    try {
        s.index.emplace(s.rules.back().key, s.rules.size() - 1);
    } catch (...) {
        s.rules.pop_back();
        throw;
    }
    s.size.store(s.rules.size(), std::memory_order_release);
}

bool remove_rule(std::string_view spoken) {
    const std::string key = daxel::Text::lowercased(spoken);
    Store& s = store();
    std::unique_lock lock(s.lock);
    if (!s.index.contains(std::string_view(key))) return false;
    // The rules after it move up one place: the new list and its index are built aside and
    // swapped in together, so a failed allocation leaves the store as it was.
    std::vector<Rule> kept;
    kept.reserve(s.rules.size() - 1);
    for (const Rule& rule : s.rules)
        if (rule.key != key) kept.push_back(rule);
    decltype(s.index) index;
    for (std::size_t i = 0; i < kept.size(); ++i) index.emplace(kept[i].key, i);
    s.rules.swap(kept);
    s.index.swap(index);
    s.size.store(s.rules.size(), std::memory_order_release);
    return true;
}

void clear_rules() {
    Store& s = store();
    std::unique_lock lock(s.lock);
    s.rules.clear();
    s.index.clear();
    s.size.store(0, std::memory_order_release);
}

std::size_t rule_count() {
    Store& s = store();
    std::shared_lock lock(s.lock);
    return s.rules.size();
}

std::optional<std::string> parse(std::string_view text) {
    Store& s = store();
    if (s.size.load(std::memory_order_acquire) == 0) return std::nullopt;
    const std::string lowered = daxel::Text::lowercased(text);
    const std::string_view key = daxel::Text::trimmingWhiteSpace(lowered);
    std::shared_lock lock(s.lock);
    const auto found = s.index.find(key);
    if (found == s.index.end()) return std::nullopt;
    return s.rules[found->second].written;
}

}  // namespace textnorm::custom_rules
