#pragma once
// A pasteboard in memory: typed representations, representations that cannot be read, a change
// count, and another writer that can be made to write between two calls of its user.

#include "DaxelPlatform/Desktop/Pasteboard.hpp"

#include <functional>
#include <mutex>
#include <set>

namespace daxel::desktop {

class ScriptedPasteboard final : public Pasteboard {
public:
    struct Counters {
        int64_t writes = 0;  ///< replaceContents calls
        int64_t reads = 0;   ///< data reads
    };

    /// Puts items on the pasteboard as another application would (moves the change count).
    void setContents(std::vector<PasteboardItem> items);
    /// Makes one type of one item unreadable.
    void makeUnreadable(std::size_t item, const std::string& type);
    /// Runs once, right after the next write of this pasteboard's user (replaceContents), as if
    /// another application wrote in between.
    void afterNextWrite(std::function<void(ScriptedPasteboard&)> action);
    /// The plain text of the first item, when it has one.
    std::optional<std::string> plainText() const;
    std::vector<PasteboardItem> contents() const;
    Counters counters() const;

    int64_t changeCount() override;
    std::size_t itemCount() override;
    std::vector<std::string> types(std::size_t item) override;
    std::optional<std::string> data(std::size_t item, const std::string& type) override;
    int64_t replaceContents(const std::vector<PasteboardItem>& items) override;

private:
    mutable std::mutex mutex_;
    std::vector<PasteboardItem> items_;
    std::set<std::pair<std::size_t, std::string>> unreadable_;
    int64_t changeCount_ = 0;
    std::function<void(ScriptedPasteboard&)> afterNextWrite_;
    Counters counters_;
};

}  // namespace daxel::desktop
