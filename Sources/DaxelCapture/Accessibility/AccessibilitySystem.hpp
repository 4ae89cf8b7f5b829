#pragma once
// The capture engine's view of the operating system: trust for accessibility and its prompt, the
// frontmost application, application elements, workspace and session events, one application's
// change notifications and the low-power flag. SystemAccessibility answers it over the desktop
// layer; AXNotificationObserver turns one application's accessibility observer into a stream.

#include "DaxelCapture/Accessibility/AccessibilityElement.hpp"
#include "DaxelCapture/Accessibility/SystemAccessibilityElement.hpp"
#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Support/AsyncStream.hpp"

#include <functional>
#include <mutex>

namespace daxel {

struct FrontmostApplication {
    AppIdentity identity;
    int32_t processID = 0;
    /// The application shows its whole tree only once AXManualAccessibility is set.
    bool needsManualAccessibility = false;
    bool operator==(const FrontmostApplication&) const = default;
};

struct SystemActivityEvent {
    enum class Kind { applicationActivated, willSleep, didWake, screenLocked, screenUnlocked };
    Kind kind = Kind::applicationActivated;
    int32_t processID = 0;  ///< of applicationActivated

    static SystemActivityEvent applicationActivated(int32_t pid) { return {Kind::applicationActivated, pid}; }
    static SystemActivityEvent willSleep() { return {Kind::willSleep, 0}; }
    static SystemActivityEvent didWake() { return {Kind::didWake, 0}; }
    static SystemActivityEvent screenLocked() { return {Kind::screenLocked, 0}; }
    static SystemActivityEvent screenUnlocked() { return {Kind::screenUnlocked, 0}; }
    bool operator==(const SystemActivityEvent&) const = default;
};

enum class AXChangeKind {
    focusedWindowChanged,
    focusedElementChanged,
    mainWindowChanged,
    titleChanged,
    valueChanged,
    windowCreated,
    loadComplete,
};
DAXEL_ENUM(AXChangeKind, (focusedWindowChanged, "AXFocusedWindowChanged"),
           (focusedElementChanged, "AXFocusedUIElementChanged"), (mainWindowChanged, "AXMainWindowChanged"),
           (titleChanged, "AXTitleChanged"), (valueChanged, "AXValueChanged"), (windowCreated, "AXWindowCreated"),
           (loadComplete, "AXLoadComplete"))

class AccessibilitySystem {
public:
    virtual ~AccessibilitySystem() = default;
    virtual bool isProcessTrusted() = 0;
    /// Asks the user for trust and records that it asked.
    virtual void promptForTrust() = 0;
    virtual bool hasPromptedForTrust() = 0;
    virtual std::optional<FrontmostApplication> frontmostApplication() = 0;
    virtual AXElementPointer applicationElement(int32_t processID) = 0;
    /// A new stream with its own registrations; they end with the stream.
    virtual AsyncStream<SystemActivityEvent> systemEvents() = 0;
    /// None when the application cannot be observed.
    virtual std::optional<AsyncStream<AXChangeKind>> changeEvents(int32_t processID) = 0;
    virtual bool isLowPowerModeEnabled() = 0;
    /// Receives the identity of an element of the application that may read differently from now
    /// on (its text, name, role or children changed, or it went away); an empty identity for an
    /// element that cannot be named.
    using ElementChangeHandler = std::function<void(const std::string& identity)>;
    /// `changeEvents(processID)`, with `elementChanged` called while the stream lasts;
    /// `reportsElements` tells whether it will be (the system and the application can tell).
    virtual std::optional<AsyncStream<AXChangeKind>> changeEventsWithElements(int32_t processID,
                                                                              ElementChangeHandler elementChanged,
                                                                              bool& reportsElements) {
        (void)elementChanged;
        reportsElements = false;
        return changeEvents(processID);
    }
};

/// One application's accessibility observer feeding a stream of change kinds.
class AXNotificationObserver {
public:
    /// Keeps the stream's producer end for the callbacks; the observer keeps it alive until
    /// invalidation.
    struct ContinuationBox {
        AsyncStream<AXChangeKind>::Continuation continuation;
    };

    /// None when no observer can be made or the application accepts none of the notifications.
    /// With `elementChanged`, the same observer also reports changed elements, when the
    /// application accepts that (`reportsElements()`).
    static std::shared_ptr<AXNotificationObserver> make(
        desktop::Desktop& desktop, int32_t processID, AsyncStream<AXChangeKind>::Continuation continuation,
        std::function<void(const std::string& identity)> elementChanged = {});
    ~AXNotificationObserver();
    /// Unregisters everything, stops delivery and finishes the stream; a second call does nothing.
    void invalidate();

    const std::vector<std::string>& registered() const { return registered_; }
    bool reportsElements() const { return reportsElements_; }

private:
    AXNotificationObserver() = default;

    std::shared_ptr<desktop::AccessibilityObserver> observer_;
    desktop::ElementHandle application_;
    std::vector<std::string> registered_;
    bool reportsElements_ = false;
    std::mutex mutex_;
    std::shared_ptr<ContinuationBox> box_;  // guarded by mutex_; present until invalidate()
};

class SystemAccessibility final : public AccessibilitySystem {
public:
    static constexpr float messagingTimeout = 0.4f;
    static constexpr std::string_view promptedDefaultsKey = "DaxelCapture.didPromptForAccessibility";

    /// Sets the process-wide messaging timeout on the system-wide element.
    explicit SystemAccessibility(std::shared_ptr<desktop::Desktop> desktop);

    bool isProcessTrusted() override;
    void promptForTrust() override;
    bool hasPromptedForTrust() override;
    std::optional<FrontmostApplication> frontmostApplication() override;
    AXElementPointer applicationElement(int32_t processID) override;
    AsyncStream<SystemActivityEvent> systemEvents() override;
    std::optional<AsyncStream<AXChangeKind>> changeEvents(int32_t processID) override;
    bool isLowPowerModeEnabled() override;
    std::optional<AsyncStream<AXChangeKind>> changeEventsWithElements(int32_t processID,
                                                                      ElementChangeHandler elementChanged,
                                                                      bool& reportsElements) override;
    /// The desktop layer it reads.
    const std::shared_ptr<desktop::Desktop>& desktop() const { return desktop_; }

private:
    bool isElectron(const desktop::RunningApplication& app);
    std::shared_ptr<desktop::Desktop> desktop_;
};

}  // namespace daxel
