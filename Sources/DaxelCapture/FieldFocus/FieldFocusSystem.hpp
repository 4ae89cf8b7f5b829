#pragma once
// What the field tracker needs of the operating system: trust for accessibility, the frontmost
// application, application elements, a stream of workspace events, one application's
// accessibility notifications (application-wide ones, plus those of one watched field), and the
// frames of the active screens. No decision about fields is taken here.

#include "DaxelCapture/Accessibility/AccessibilitySystem.hpp"
#include "DaxelCapture/FieldFocus/FieldAccessibilityElement.hpp"
#include "DaxelCore/Support/AsyncStream.hpp"

#include <array>

namespace daxel {

enum class FieldAXNotification {
    focusedElementChanged,
    focusedWindowChanged,
    mainWindowChanged,
    windowMoved,
    windowResized,
    windowMiniaturized,
    titleChanged,
    applicationHidden,
    valueChanged,
    selectedTextChanged,
    moved,
    resized,
    elementDestroyed,
};
DAXEL_ENUM(FieldAXNotification, (focusedElementChanged, "AXFocusedUIElementChanged"),
           (focusedWindowChanged, "AXFocusedWindowChanged"), (mainWindowChanged, "AXMainWindowChanged"),
           (windowMoved, "AXWindowMoved"), (windowResized, "AXWindowResized"),
           (windowMiniaturized, "AXWindowMiniaturized"), (titleChanged, "AXTitleChanged"),
           (applicationHidden, "AXApplicationHidden"), (valueChanged, "AXValueChanged"),
           (selectedTextChanged, "AXSelectedTextChanged"), (moved, "AXMoved"), (resized, "AXResized"),
           (elementDestroyed, "AXUIElementDestroyed"))

namespace FieldAXNotifications {
/// Registered on the application element.
inline constexpr std::array<FieldAXNotification, 8> applicationLevel = {
    FieldAXNotification::focusedElementChanged, FieldAXNotification::focusedWindowChanged,
    FieldAXNotification::mainWindowChanged,     FieldAXNotification::windowMoved,
    FieldAXNotification::windowResized,         FieldAXNotification::windowMiniaturized,
    FieldAXNotification::titleChanged,          FieldAXNotification::applicationHidden};
/// Registered on the one watched field element.
inline constexpr std::array<FieldAXNotification, 5> elementLevel = {
    FieldAXNotification::valueChanged, FieldAXNotification::selectedTextChanged, FieldAXNotification::moved,
    FieldAXNotification::resized, FieldAXNotification::elementDestroyed};
}  // namespace FieldAXNotifications

/// A system-wide event, equal by case and payload.
struct FieldWorkspaceEvent {
    enum class Kind {
        applicationActivated,
        activeSpaceChanged,
        screensChanged,
        scrolled,
        willSleep,
        didWake,
        screenLocked,
        screenUnlocked,
    };
    Kind kind = Kind::applicationActivated;
    int32_t processID = 0;  ///< of applicationActivated; 0 otherwise

    static FieldWorkspaceEvent applicationActivated(int32_t pid) { return {Kind::applicationActivated, pid}; }
    static FieldWorkspaceEvent activeSpaceChanged() { return {Kind::activeSpaceChanged, 0}; }
    static FieldWorkspaceEvent screensChanged() { return {Kind::screensChanged, 0}; }
    static FieldWorkspaceEvent scrolled() { return {Kind::scrolled, 0}; }
    static FieldWorkspaceEvent willSleep() { return {Kind::willSleep, 0}; }
    static FieldWorkspaceEvent didWake() { return {Kind::didWake, 0}; }
    static FieldWorkspaceEvent screenLocked() { return {Kind::screenLocked, 0}; }
    static FieldWorkspaceEvent screenUnlocked() { return {Kind::screenUnlocked, 0}; }
    bool operator==(const FieldWorkspaceEvent&) const = default;
};
DAXEL_HASHABLE(FieldWorkspaceEvent, kind, processID)

/// One application's accessibility notifications, live until cancelled.
class FieldNotificationSubscription {
public:
    virtual ~FieldNotificationSubscription() = default;
    /// The notifications (newest 64 kept); one consumer. Finished once the subscription ends.
    virtual AsyncStream<FieldAXNotification>& notifications() = 0;
    /// From now on the element-level notifications of this field (none: of no field).
    virtual void watch(const FieldElementPointer& element) = 0;
    /// Ends the subscription; a second call does nothing.
    virtual void cancel() = 0;
};

class FieldFocusSystem {
public:
    virtual ~FieldFocusSystem() = default;
    virtual bool isProcessTrusted() = 0;
    virtual std::optional<FrontmostApplication> frontmostApplication() = 0;
    virtual AXElementPointer applicationElement(int32_t processID) = 0;
    /// A new stream (newest 32 kept) with its own registrations; they end with the stream.
    virtual AsyncStream<FieldWorkspaceEvent> workspaceEvents() = 0;
    /// None when the application cannot be observed.
    virtual std::shared_ptr<FieldNotificationSubscription> subscribe(int32_t processID) = 0;
    /// The active screens in global screen points; empty when the display list cannot be read.
    virtual std::vector<ScreenRect> screenFrames() = 0;
};

}  // namespace daxel
