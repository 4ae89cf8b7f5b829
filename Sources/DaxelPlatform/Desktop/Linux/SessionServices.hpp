#pragma once
// The session's D-Bus services the Linux desktop listens to, through GDBus on a thread of its
// own: logind's sleep signal and the session's lock and activity, the screen saver's active flag,
// the power profile (cached from its signals), and the accessibility bus's status switch.

#include <atomic>
#include <functional>
#include <memory>

namespace daxel::desktop::linux_desktop {

class SessionServices {
public:
    struct Callbacks {
        std::function<void(bool aboutToSleep)> prepareForSleep;
        /// The session was locked or became inactive (true), or unlocked or active again.
        std::function<void(bool locked)> sessionLocked;
        std::function<void(bool active)> screenSaverActive;
    };

    explicit SessionServices(Callbacks callbacks);
    ~SessionServices();

    /// A session bus answers (the tray and the accessibility bus need one).
    static bool sessionBusReachable();

    /// The accessibility bus answers and its status reports assistive technologies enabled.
    bool isAccessibilityEnabled();
    /// Switches the session's assistive technologies on.
    void enableAccessibility();
    /// The active power profile is "power-saver"; false without the power-profiles daemon.
    bool isPowerSaver() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace daxel::desktop::linux_desktop
