#pragma once
// Desktop notification bubbles through the freedesktop Notifications interface on the session
// bus (org.freedesktop.Notifications), and a scripted stand-in for tests.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace daxel::platform {

struct NotificationRequest {
    std::string summary;
    std::string body;
    /// Pairs of action key and label, in order.
    std::vector<std::pair<std::string, std::string>> actions;
    bool critical = false;
    /// Asks the server to play no sound of its own.
    bool suppressSound = false;
    /// Milliseconds; 0 never expires, -1 leaves it to the server.
    int32_t expireTimeout = -1;
    /// The bubble this one replaces; 0 for a new one.
    uint32_t replacesID = 0;
    bool operator==(const NotificationRequest&) const = default;
};

/// Why a bubble went, as the server reports it.
enum class NotificationClosed : uint32_t { expired = 1, dismissedByUser = 2, closedByCall = 3, undefined = 4 };

class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    /// The server's capabilities ("actions", "body", ...); empty without a server.
    virtual std::vector<std::string> capabilities() = 0;
    /// The shown bubble's id; 0 when nothing could be shown.
    virtual uint32_t notify(const NotificationRequest& request) = 0;
    virtual void close(uint32_t id) = 0;

    using ActionHandler = std::function<void(uint32_t id, const std::string& action)>;
    using ClosedHandler = std::function<void(uint32_t id, NotificationClosed reason)>;

    /// Who is told of a chosen action and of a closed bubble, on a thread of the backend's own;
    /// empty handlers tell nobody. Safe while signals arrive.
    void setHandlers(ActionHandler onAction, ClosedHandler onClosed) {
        std::lock_guard lock(handlersMutex_);
        onAction_ = std::move(onAction);
        onClosed_ = std::move(onClosed);
    }

    /// What the server reports, handed to the handlers (the backends and tests call these).
    void actionInvoked(uint32_t id, const std::string& action) {
        std::unique_lock lock(handlersMutex_);
        auto handler = onAction_;
        lock.unlock();
        if (handler) handler(id, action);
    }
    void notificationClosed(uint32_t id, NotificationClosed reason) {
        std::unique_lock lock(handlersMutex_);
        auto handler = onClosed_;
        lock.unlock();
        if (handler) handler(id, reason);
    }

private:
    std::mutex handlersMutex_;
    ActionHandler onAction_;
    ClosedHandler onClosed_;
};

/// The session bus's notification server through GDBus. Signals arrive on a thread of its own.
class FreedesktopNotifications final : public DesktopNotifications {
public:
    FreedesktopNotifications();
    ~FreedesktopNotifications() override;
    FreedesktopNotifications(const FreedesktopNotifications&) = delete;
    FreedesktopNotifications& operator=(const FreedesktopNotifications&) = delete;

    std::vector<std::string> capabilities() override;
    uint32_t notify(const NotificationRequest& request) override;
    void close(uint32_t id) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

/// Remembers what it was asked; the test plays the server's signals through the callbacks.
class ScriptedNotifications final : public DesktopNotifications {
public:
    explicit ScriptedNotifications(std::vector<std::string> capabilities = {"body", "actions"})
        : capabilities_(std::move(capabilities)) {}
    std::vector<std::string> capabilities() override { return capabilities_; }
    uint32_t notify(const NotificationRequest& request) override {
        std::lock_guard lock(mutex_);
        shown_.push_back(request);
        return request.replacesID != 0 ? request.replacesID : ++lastID_;
    }
    void close(uint32_t id) override {
        std::lock_guard lock(mutex_);
        closed_.push_back(id);
    }
    std::vector<NotificationRequest> shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    std::vector<uint32_t> closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

private:
    std::vector<std::string> capabilities_;
    mutable std::mutex mutex_;
    std::vector<NotificationRequest> shown_;
    std::vector<uint32_t> closed_;
    uint32_t lastID_ = 0;
};

}  // namespace daxel::platform
