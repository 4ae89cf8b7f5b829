#pragma once
// The desktop as the capture engine and the field tracker see it: process trust for accessibility,
// the accessibility elements of running applications with their raw attribute values, observers of
// accessibility notifications, the workspace's and the session's notifications, the frontmost
// application and a few facts about the machine (files, low power, a small preference store).
//
// Every call answers with a status code instead of throwing, the way the accessibility interface
// of a desktop does; the capture module turns codes and raw values into its own rules. A backend
// answers from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace daxel::desktop {

/// Status codes of accessibility requests.
enum class Status : int32_t {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidElement = -25202,
    cannotComplete = -25204,  ///< the application did not answer within the messaging timeout
    attributeUnsupported = -25205,
    apiDisabled = -25211,  ///< the accessibility interface is off or gone
    notificationUnsupported = -25207,
    notificationAlreadyRegistered = -25209,
    noValue = -25212,
};

/// A backend's reference to one accessibility element. Two references may name the same element.
class ElementReference {
public:
    virtual ~ElementReference() = default;
    virtual bool isEqual(const ElementReference& other) const = 0;
    /// A text that names the element whichever handle reaches it (equal elements, equal texts);
    /// empty when the backend cannot tell.
    virtual std::string identity() const { return {}; }
};
using ElementHandle = std::shared_ptr<const ElementReference>;

/// Whether two handles name the same element (two empty handles are equal).
inline bool sameElement(const ElementHandle& a, const ElementHandle& b) {
    if (!a || !b) return !a && !b;
    return a == b || a->isEqual(*b);
}

/// An attribute value as the application hands it over, before any conversion.
struct RawValue {
    struct String {
        std::string text;
    };
    /// Styled text; only its characters matter here.
    struct AttributedString {
        std::string text;
    };
    /// An address object, in its absolute string form.
    struct URL {
        std::string absoluteString;
    };
    struct Boolean {
        bool value = false;
    };
    struct Number {
        double value = 0;
    };
    struct Element {
        ElementHandle handle;
    };
    /// Geometry and range values: a point, a size and a rectangle in screen points, a range of
    /// text positions. Each is only ever read as exactly its own type.
    struct Point {
        double x = 0, y = 0;
    };
    struct Size {
        double width = 0, height = 0;
    };
    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
    };
    struct Range {
        int64_t location = 0, length = 0;
    };
    using Value = std::variant<String, AttributedString, URL, Boolean, Number, Element, Point, Size, Rect, Range>;
    Value value;
};

struct CopyResult {
    Status status = Status::noValue;
    std::optional<RawValue> value;  ///< set only on success
};

struct CopyValuesResult {
    Status status = Status::noValue;
    std::vector<RawValue> values;  ///< on success: at most the number asked for, from the index asked
};

/// How an application takes part in the desktop: an ordinary application with windows in the
/// task bar, one that only shows panels or menus of its own, or one that shows nothing.
enum class ActivationPolicy { regular, accessory, prohibited };

/// A running application as the workspace describes it.
struct RunningApplication {
    int32_t processID = 0;
    std::optional<std::string> bundleID;
    std::optional<std::string> localizedName;
    /// Where the application's bundle lives on disk, when it has one.
    std::optional<std::string> bundlePath;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
};

/// Notification names of the workspace centre.
namespace WorkspaceNotification {
inline constexpr std::string_view didActivateApplication = "NSWorkspaceDidActivateApplicationNotification";
inline constexpr std::string_view willSleep = "NSWorkspaceWillSleepNotification";
inline constexpr std::string_view didWake = "NSWorkspaceDidWakeNotification";
inline constexpr std::string_view sessionDidResignActive = "NSWorkspaceSessionDidResignActiveNotification";
inline constexpr std::string_view sessionDidBecomeActive = "NSWorkspaceSessionDidBecomeActiveNotification";
inline constexpr std::string_view activeSpaceDidChange = "NSWorkspaceActiveSpaceDidChangeNotification";
}  // namespace WorkspaceNotification

/// Notification names of this application's own centre.
namespace ApplicationNotification {
inline constexpr std::string_view didChangeScreenParameters = "NSApplicationDidChangeScreenParametersNotification";
}  // namespace ApplicationNotification

/// Notification names of the distributed centre.
namespace DistributedNotification {
inline constexpr std::string_view screenIsLocked = "vud.apple.screenIsLocked";
inline constexpr std::string_view screenIsUnlocked = "vud.apple.screenIsUnlocked";
}  // namespace DistributedNotification

/// One notification as a centre delivers it.
struct Notification {
    std::string name;
    /// The application the notification is about (activation), when it names a running one.
    std::optional<RunningApplication> application;
};

enum class NotificationCentre { workspace, distributed, application };

using NotificationHandler = std::function<void(const Notification&)>;
using NotificationToken = uint64_t;

/// An accessibility observer for one process; notifications reach its callback once it is
/// attached to the delivery loop.
class AccessibilityObserver {
public:
    virtual ~AccessibilityObserver() = default;
    virtual Status addNotification(const ElementHandle& element, std::string_view name) = 0;
    virtual Status removeNotification(const ElementHandle& element, std::string_view name) = 0;
    /// Starts and stops delivery to the callback.
    virtual void attach() = 0;
    virtual void detach() = 0;
};

/// Notifications of this desktop beyond the platform's own.
namespace AccessibilityNotification {
/// Registered on an application: sent with each element of it whose text, name, description,
/// role, states that decide its role, or children changed, and with each element that went away.
/// A desktop that cannot tell refuses the registration.
inline constexpr std::string_view elementChanged = "AXElementChanged";
}  // namespace AccessibilityNotification

/// Called with the notification name and the element that sent it.
using AccessibilityCallback = std::function<void(std::string_view name, const ElementHandle& element)>;

struct ObserverResult {
    Status status = Status::failure;
    std::shared_ptr<AccessibilityObserver> observer;  ///< set only on success
};

struct SettableResult {
    Status status = Status::failure;
    bool settable = false;  ///< meaningful only on success
};

/// The bounds of the active displays, in the order of the display list, in global screen points
/// (origin at the top left of the main display).
struct DisplayListResult {
    Status status = Status::failure;
    std::vector<RawValue::Rect> bounds;
};

using MonitorToken = uint64_t;

/// The mouse buttons a mouse-down monitor reports.
enum class MouseButton { left, right };

class Desktop {
public:
    virtual ~Desktop() = default;

    // Trust
    virtual bool isProcessTrusted() = 0;
    /// Asks the user to trust this process (the system decides whether a prompt shows).
    virtual void promptForTrust() = 0;

    // Elements
    virtual ElementHandle systemWideElement() = 0;
    virtual ElementHandle applicationElement(int32_t processID) = 0;
    virtual CopyResult copyAttributeValue(const ElementHandle& element, std::string_view attribute) = 0;
    /// At most `maxCount` values of a list attribute, from `index`.
    virtual CopyValuesResult copyAttributeValues(const ElementHandle& element, std::string_view attribute,
                                                 int64_t index, int64_t maxCount) = 0;
    virtual Status setAttributeValue(const ElementHandle& element, std::string_view attribute, bool value) = 0;
    /// How long one request may wait for an application; set on the system-wide element it
    /// applies to every request of the process.
    virtual Status setMessagingTimeout(const ElementHandle& element, float seconds) = 0;

    // Observers
    virtual ObserverResult createObserver(int32_t processID, AccessibilityCallback callback) = 0;

    // Workspace and session
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    /// Every running application the desktop knows of, in its own order; none when it cannot
    /// tell.
    virtual std::vector<RunningApplication> runningApplications() { return {}; }
    virtual NotificationToken addObserver(NotificationCentre centre, std::string_view name,
                                          NotificationHandler handler) = 0;
    virtual void removeObserver(NotificationCentre centre, NotificationToken token) = 0;

    // Machine
    virtual bool fileExists(const std::string& path) = 0;
    virtual bool isLowPowerModeEnabled() = 0;
    /// The preference store: Boolean values by key.
    virtual std::optional<bool> boolPreference(std::string_view key) = 0;
    virtual void setBoolPreference(std::string_view key, bool value) = 0;

    // Field focus. A backend that lacks one of these answers as if the desktop had nothing of it.

    /// Whether the attribute may be written on the element.
    virtual SettableResult isAttributeSettable(const ElementHandle&, std::string_view) {
        return {Status::attributeUnsupported, false};
    }
    /// A parameterised attribute ("AXBoundsForRange" with a range value).
    virtual CopyResult copyParameterizedAttributeValue(const ElementHandle&, std::string_view, const RawValue&) {
        return {Status::attributeUnsupported, std::nullopt};
    }
    /// Runs `work` later on the layer's one serial "main" executor, where accessibility
    /// registrations change and their notifications are delivered, in the order given.
    virtual void runOnMain(std::function<void()> work) { work(); }
    /// Calls `handler` on the main executor for every scroll-wheel event sent to another
    /// application; 0 when the desktop cannot watch them.
    virtual MonitorToken addScrollMonitor(std::function<void()>) { return 0; }
    virtual void removeScrollMonitor(MonitorToken) {}
    /// Calls `handler` on the main executor for every left or right mouse-down over a window of
    /// another process; 0 when the desktop cannot watch them.
    virtual MonitorToken addMouseDownMonitor(std::function<void(MouseButton)>) { return 0; }
    virtual void removeMouseDownMonitor(MonitorToken) {}
    /// Calls `handler` on the main executor with the (macOS) virtual key code of every key pressed
    /// while another process holds the keyboard focus; 0 when the desktop cannot watch them.
    virtual MonitorToken addKeyDownMonitor(std::function<void(uint16_t keyCode)>) { return 0; }
    virtual void removeKeyDownMonitor(MonitorToken) {}
    virtual DisplayListResult activeDisplays() { return {}; }
    /// Seconds since the machine started, counting sleep.
    virtual double systemUptime() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

}  // namespace daxel::desktop
