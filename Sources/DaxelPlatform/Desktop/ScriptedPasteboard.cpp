#include "DaxelPlatform/Desktop/ScriptedPasteboard.hpp"

namespace daxel::desktop {

void ScriptedPasteboard::setContents(std::vector<PasteboardItem> items) {
    std::lock_guard lock(mutex_);
    items_ = std::move(items);
    unreadable_.clear();
    ++changeCount_;
}

void ScriptedPasteboard::makeUnreadable(std::size_t item, const std::string& type) {
    std::lock_guard lock(mutex_);
    unreadable_.insert({item, type});
}

void ScriptedPasteboard::afterNextWrite(std::function<void(ScriptedPasteboard&)> action) {
    std::lock_guard lock(mutex_);
    afterNextWrite_ = std::move(action);
}

std::optional<std::string> ScriptedPasteboard::plainText() const {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    for (const auto& r : items_.front())
        if (r.type == PasteboardType::plainText && !unreadable_.count({0, r.type})) return r.data;
    return std::nullopt;
}

std::vector<PasteboardItem> ScriptedPasteboard::contents() const {
    std::lock_guard lock(mutex_);
    return items_;
}

ScriptedPasteboard::Counters ScriptedPasteboard::counters() const {
    std::lock_guard lock(mutex_);
    return counters_;
}

int64_t ScriptedPasteboard::changeCount() {
    std::lock_guard lock(mutex_);
    return changeCount_;
}

std::size_t ScriptedPasteboard::itemCount() {
    std::lock_guard lock(mutex_);
    return items_.size();
}

std::vector<std::string> ScriptedPasteboard::types(std::size_t item) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    if (item < items_.size())
        for (const auto& r : items_[item]) out.push_back(r.type);
    return out;
}

std::optional<std::string> ScriptedPasteboard::data(std::size_t item, const std::string& type) {
    std::lock_guard lock(mutex_);
    ++counters_.reads;
    if (item >= items_.size() || unreadable_.count({item, type})) return std::nullopt;
    for (const auto& r : items_[item])
        if (r.type == type) return r.data;
    return std::nullopt;
}

int64_t ScriptedPasteboard::replaceContents(const std::vector<PasteboardItem>& items) {
    std::function<void(ScriptedPasteboard&)> after;
    int64_t count = 0;
    {
        std::lock_guard lock(mutex_);
        items_ = items;
        unreadable_.clear();
        count = ++changeCount_;
        ++counters_.writes;
        after = std::exchange(afterNextWrite_, nullptr);
    }
    if (after) after(*this);
    return count;
}

}  // namespace daxel::desktop
