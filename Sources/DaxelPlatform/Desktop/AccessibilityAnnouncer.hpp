#pragma once
// Spoken announcements for assistive technology: a text and its priority (90 and above is
// assertive, below is polite). The desktop's screen reader hears them; tests record them.

#include <mutex>
#include <string>
#include <vector>

namespace daxel::desktop {

class AccessibilityAnnouncer {
public:
    virtual ~AccessibilityAnnouncer() = default;
    /// Posts the announcement; nothing for an empty text.
    virtual void announce(const std::string& text, int priority) = 0;

    static bool isAssertive(int priority) { return priority >= 90; }
};

/// Keeps every announcement.
class RecordingAnnouncer final : public AccessibilityAnnouncer {
public:
    struct Announcement {
        std::string text;
        int priority = 0;
        bool operator==(const Announcement&) const = default;
    };
    void announce(const std::string& text, int priority) override {
        if (text.empty()) return;
        std::lock_guard lock(mutex_);
        announcements_.push_back({text, priority});
    }
    std::vector<Announcement> announcements() const {
        std::lock_guard lock(mutex_);
        return announcements_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Announcement> announcements_;
};

}  // namespace daxel::desktop
