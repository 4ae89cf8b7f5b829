// What makes the tracker look again: attachment to the frontmost application's notifications,
// switching on accessibility trees that are off by default, the routing of notifications and
// workspace events, and the focus watchdog.

#include "DaxelCapture/FieldFocus/AXFieldFocusTrackerPrivate.hpp"
#include "DaxelCapture/Reading/BrowserCatalog.hpp"

#include <algorithm>

namespace daxel {

using Private = AXFieldFocusTracker::Private;
using Published = Private::Published;

// MARK: Attachment

void Private::attach(const FrontmostApplication& app) {
    if (subscribedProcessID != app.processID) {
        detach();
        subscribedProcessID = app.processID;
        if (auto made = system->subscribe(app.processID)) {
            subscription = made;
            std::weak_ptr<AXFieldFocusTracker> weak = self;
            const int32_t processID = app.processID;
            subscriptionTask = std::make_unique<Task<void>>([weak, made, processID](std::stop_token token) {
                while (auto notification = made->notifications().next(token)) {
                    auto tracker = weak.lock();
                    if (!tracker) continue;
                    Step step(*tracker->d_);
                    tracker->d_->handle(*notification, processID);
                }
            });
        }
    }
    enableWebAccessibilityIfNeeded(app);
}

void Private::detach() {
    retire(subscriptionTask);
    if (subscription) subscription->cancel();
    subscription.reset();
    subscribedProcessID.reset();
    restoreEnhancedInterface();
}

void Private::enableWebAccessibilityIfNeeded(const FrontmostApplication& app) {
    if (!app.needsManualAccessibility) return;
    const auto application = system->applicationElement(app.processID);
    if (!application) return;
    if (!manualAccessibilityRequested.contains(app.processID)) {
        manualAccessibilityRequested.insert(app.processID);
        if (application->setBool(true, AXAttribute::manualAccessibility)) {
            scheduleEvaluate(timing.manualAccessibilityRetryDelay);
            return;
        }
        enhancedFallbackProcessIDs.insert(app.processID);
    }
    if (enhancedFallbackProcessIDs.contains(app.processID) && enhancedInterfaceProcessID != app.processID) {
        const auto field = asFieldElement(application);
        if (field && field->setFieldBool(true, FieldAXAttribute::enhancedUserInterface)) {
            enhancedInterfaceProcessID = app.processID;
            scheduleEvaluate(timing.manualAccessibilityRetryDelay);
        }
    }
}

void Private::restoreEnhancedInterface() {
    if (!enhancedInterfaceProcessID) return;
    const int32_t processID = *std::exchange(enhancedInterfaceProcessID, std::nullopt);
    if (const auto field = asFieldElement(system->applicationElement(processID)))
        field->setFieldBool(false, FieldAXAttribute::enhancedUserInterface);
}

// MARK: Notifications

namespace {

template <size_t N>
bool listed(const std::array<std::string_view, N>& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

/// Browsers and their installed web apps, whose window title changes with the page.
bool titleFollowsThePage(std::string_view bundleID) {
    using namespace BrowserCatalog;
    if (listed(safariBundleIDs, bundleID) || bundleID.starts_with(safariWebAppPrefix) ||
        listed(chromiumBundleIDs, bundleID) || listed(firefoxBundleIDs, bundleID))
        return true;
    const size_t app = bundleID.find(".app.");
    return app != std::string_view::npos && listed(chromiumBundleIDs, bundleID.substr(0, app));
}

}  // namespace

void Private::handle(FieldAXNotification notification, int32_t processID) {
    if (!running || subscribedProcessID != processID || isAsleep || isLocked) return;
    using N = FieldAXNotification;
    switch (notification) {
        case N::focusedElementChanged:
        case N::focusedWindowChanged:
        case N::mainWindowChanged:
        case N::windowMiniaturized:
        case N::applicationHidden:
        case N::elementDestroyed:
            scheduleEvaluate(timing.focusDebounce);
            return;
        case N::windowMoved:
        case N::windowResized:
        case N::moved:
        case N::resized:
            resumePolling();
            checkFrameSoon();
            return;
        case N::valueChanged:
        case N::selectedTextChanged:
            resumePolling();
            scheduleUpdate();
            return;
        case N::titleChanged:
            if (tracked && tracked->descriptor.url) {
                scheduleEvaluate(timing.focusDebounce);
                return;
            }
            if (!tracked || !tracked->app.bundleID) return;
            if (titleFollowsThePage(*tracked->app.bundleID)) scheduleEvaluate(timing.focusDebounce);
            return;
    }
}

void Private::handle(const FieldWorkspaceEvent& event) {
    if (!running) return;
    using K = FieldWorkspaceEvent::Kind;
    switch (event.kind) {
        case K::applicationActivated:
            if (!tracked || tracked->processID != event.processID) {
                clearTracking();
                setPublished(Published::none());
            }
            scheduleEvaluate(timing.activationSettleDelay);
            return;
        case K::activeSpaceChanged:
            clearTracking();
            setPublished(Published::none());
            scheduleEvaluate(timing.spaceChangeSettleDelay);
            return;
        case K::screensChanged:
            resumePolling();
            scheduleEvaluate(timing.activationSettleDelay);
            return;
        case K::scrolled:
            if (tracked) {
                resumePolling();
                checkFrameSoon();
            }
            return;
        case K::willSleep:
            isAsleep = true;
            evaluate();
            return;
        case K::didWake:
            isAsleep = false;
            scheduleEvaluate(timing.activationSettleDelay);
            return;
        case K::screenLocked:
            isLocked = true;
            evaluate();
            return;
        case K::screenUnlocked:
            isLocked = false;
            scheduleEvaluate(timing.activationSettleDelay);
            return;
    }
}

// MARK: Watchdog

void Private::scheduleWatchdog(uint64_t generation, int64_t tick) {
    retire(watchdogTimer);
    watchdogTimer = after(*timing.focusWatchdogInterval, [generation, tick](Private& p) {
        Step step(p);
        if (!p.running || p.startGeneration != generation) return;
        p.watchdogTick(tick);
        if (p.running && p.startGeneration == generation) p.scheduleWatchdog(generation, tick + 1);
    });
}

void Private::watchdogTick(int64_t tick) {
    if (!running || isAsleep || isLocked || evaluateRequestedAt) return;
    if (!tracked) {
        evaluate();
        return;
    }
    if (tick % 3 != 0) return;
    const auto application = system->applicationElement(tracked->processID);
    const auto focused = application ? asFieldElement(application->element(AXAttribute::focusedUIElement)) : nullptr;
    if (focused && focused->isSameElement(*tracked->element)) return;
    evaluate();
}

}  // namespace daxel
