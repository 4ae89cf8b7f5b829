#pragma once
// The field focus system over the desktop layer: the process's trust, the frontmost application
// and application elements of the accessibility system, workspace events from the workspace,
// distributed and application centres and a throttled global scroll monitor, per-application
// notification subscriptions (FieldAXObserver) and the display list.

#include "DaxelCapture/FieldFocus/FieldFocusSystem.hpp"

#include <limits>
#include <mutex>

namespace daxel {

/// One process's accessibility observer: the application-level notifications on its application
/// element, and the element-level ones on at most one watched field. Watching and cancelling
/// return at once and do their work on the desktop's main executor, where notifications are
/// delivered too.
class FieldAXObserver final : public FieldNotificationSubscription,
                              public std::enable_shared_from_this<FieldAXObserver> {
public:
    /// Holds the stream's producer end; the platform callback reaches the stream through it
    /// without touching the observer.
    struct ContinuationBox {
        AsyncStream<FieldAXNotification>::Continuation continuation;
    };

    /// A live subscription, or none when no observer can be made or no notification could be
    /// registered on the application.
    static std::shared_ptr<FieldAXObserver> make(std::shared_ptr<desktop::Desktop> desktop, int32_t processID);

    AsyncStream<FieldAXNotification>& notifications() override { return notifications_; }
    void watch(const FieldElementPointer& element) override;
    void cancel() override;

    // What tests look at (read on the main executor).
    std::vector<std::string> appRegistered() const;
    std::vector<std::string> watchedRegistered() const;

private:
    FieldAXObserver(std::weak_ptr<desktop::Desktop> desktop, AsyncStream<FieldAXNotification> stream)
        : desktop_(std::move(desktop)), notifications_(std::move(stream)) {}
    void unwatchOnMain();
    void onMain(std::function<void()> work);

    // Held weakly: work queued on the desktop's main executor holds the observer.
    std::weak_ptr<desktop::Desktop> desktop_;
    // Changed only on the main executor after construction; the mutex makes the test accessors safe.
    mutable std::mutex mutex_;
    std::shared_ptr<desktop::AccessibilityObserver> observer_;
    desktop::ElementHandle application_;
    std::vector<std::string> appRegistered_;
    desktop::ElementHandle watched_;
    std::vector<std::string> watchedRegistered_;
    std::shared_ptr<ContinuationBox> box_;
    AsyncStream<FieldAXNotification> notifications_;
};

/// Lets at most one scroll event through per interval of system uptime.
class ScrollThrottle {
public:
    explicit ScrollThrottle(double interval = 0.1) : interval_(interval) {}
    /// Whether an event at this uptime passes.
    bool pass(double uptime);

private:
    std::mutex lock_;
    double interval_;
    double last_ = -std::numeric_limits<double>::infinity();
};

/// The centre observers and the scroll monitor of one workspace event stream.
class WorkspaceRegistrations {
public:
    explicit WorkspaceRegistrations(std::weak_ptr<desktop::Desktop> desktop) : desktop_(std::move(desktop)) {}
    void add(desktop::NotificationCentre centre, desktop::NotificationToken token);
    /// Keeps the monitor, or removes it at once when the stream has already ended.
    void setMonitor(desktop::MonitorToken token);
    /// Removes every observer and the monitor; the stream has ended.
    void removeAll();

private:
    void removeMonitor(desktop::MonitorToken token);

    std::weak_ptr<desktop::Desktop> desktop_;  // weakly, as above
    std::mutex lock_;
    std::vector<std::pair<desktop::NotificationCentre, desktop::NotificationToken>> entries_;
    std::optional<desktop::MonitorToken> monitor_;
    bool ended_ = false;
};

class SystemFieldFocusSystem final : public FieldFocusSystem {
public:
    explicit SystemFieldFocusSystem(std::shared_ptr<SystemAccessibility> accessibility)
        : accessibility(std::move(accessibility)) {}

    bool isProcessTrusted() override;
    std::optional<FrontmostApplication> frontmostApplication() override;
    AXElementPointer applicationElement(int32_t processID) override;
    AsyncStream<FieldWorkspaceEvent> workspaceEvents() override;
    std::shared_ptr<FieldNotificationSubscription> subscribe(int32_t processID) override;
    std::vector<ScreenRect> screenFrames() override;

    const std::shared_ptr<SystemAccessibility> accessibility;
};

}  // namespace daxel
