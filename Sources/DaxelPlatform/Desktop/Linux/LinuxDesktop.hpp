#pragma once
// The real desktop on Linux: accessibility through AT-SPI 2, the frontmost application and the
// root window's changes through X11, sleep, wake, lock and power through logind, the screen saver
// and the power-profiles daemon, and the preference store in a JSON file of the user's own.
//
// Trust for accessibility is the session's switch for assistive technologies: the accessibility
// bus answers and its status reports them enabled; the prompt turns that switch on. Without an X
// display (Wayland) no application is frontmost. Windows of this process report the
// application's own identifier, so nothing asks the accessibility interface about ourselves.

#include "DaxelCore/Support/DaxelPaths.hpp"
#include "DaxelPlatform/Desktop/Desktop.hpp"
#include "DaxelPlatform/Desktop/DesktopEditing.hpp"
#include "DaxelPlatform/Desktop/Linux/AtspiAccessibility.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace daxel::desktop {

class LinuxDesktop final : public Desktop, public EditableDesktop {
public:
    /// The identifier and name windows of this process report.
    static constexpr std::string_view ownBundleID = DaxelPaths::bundleIdentifier;
    static constexpr std::string_view ownName = "Corvanelle Daxel";

    /// The preference file: $XDG_CONFIG_HOME (else ~/.config) / "Corvanelle Daxel" / "user-defaults.json".
    static std::filesystem::path defaultPreferencesFile();

    explicit LinuxDesktop(std::filesystem::path preferencesFile = defaultPreferencesFile());
    ~LinuxDesktop() override;
    LinuxDesktop(const LinuxDesktop&) = delete;
    LinuxDesktop& operator=(const LinuxDesktop&) = delete;

    /// Requests made through the text interface so far, by every desktop of the process alive
    /// meanwhile (tests check that password fields are never among them).
    std::vector<linux_desktop::AtspiAccessibility::TextRequest> textRequests() const;
    /// Whether an X display is open.
    bool hasDisplay() const;

    bool isProcessTrusted() override;
    void promptForTrust() override;
    ElementHandle systemWideElement() override;
    ElementHandle applicationElement(int32_t processID) override;
    CopyResult copyAttributeValue(const ElementHandle& element, std::string_view attribute) override;
    CopyValuesResult copyAttributeValues(const ElementHandle& element, std::string_view attribute, int64_t index,
                                         int64_t maxCount) override;
    Status setAttributeValue(const ElementHandle& element, std::string_view attribute, bool value) override;
    Status setMessagingTimeout(const ElementHandle& element, float seconds) override;
    ObserverResult createObserver(int32_t processID, AccessibilityCallback callback) override;
    std::optional<RunningApplication> frontmostApplication() override;
    /// The processes owning a window of the window manager's client list; see the source.
    std::vector<RunningApplication> runningApplications() override;
    NotificationToken addObserver(NotificationCentre centre, std::string_view name,
                                  NotificationHandler handler) override;
    void removeObserver(NotificationCentre centre, NotificationToken token) override;
    bool fileExists(const std::string& path) override;
    bool isLowPowerModeEnabled() override;
    std::optional<bool> boolPreference(std::string_view key) override;
    void setBoolPreference(std::string_view key, bool value) override;
    SettableResult isAttributeSettable(const ElementHandle& element, std::string_view attribute) override;
    CopyResult copyParameterizedAttributeValue(const ElementHandle& element, std::string_view attribute,
                                               const RawValue& parameter) override;
    /// The accessibility thread.
    void runOnMain(std::function<void()> work) override;
    MonitorToken addScrollMonitor(std::function<void()> handler) override;
    void removeScrollMonitor(MonitorToken token) override;
    /// Raw XInput 2 presses on the root: a click counts only over a window of another process,
    /// a key only while another process holds the input focus.
    MonitorToken addMouseDownMonitor(std::function<void(MouseButton)> handler) override;
    void removeMouseDownMonitor(MonitorToken token) override;
    MonitorToken addKeyDownMonitor(std::function<void(uint16_t)> handler) override;
    void removeKeyDownMonitor(MonitorToken token) override;
    /// The RandR monitors, primary first, its corner at (0, 0).
    DisplayListResult activeDisplays() override;
    /// Seconds since boot, counting suspend.
    double systemUptime() override;

    // Writing: AT-SPI 2 edits, EWMH activation, XTest chords in the current layout.
    ProcessResult processID(const ElementHandle& element) override;
    /// None when the process is gone (or a zombie); named by its topmost window's clues.
    std::optional<RunningApplication> runningApplication(int32_t processID) override;
    Status setStringValue(const ElementHandle& element, std::string_view attribute, std::string_view text) override;
    Status setRangeValue(const ElementHandle& element, std::string_view attribute, TextRangeValue range) override;
    bool requestActivation(int32_t processID) override;
    Status postChord(const KeyChord& chord) override;
    std::optional<uint16_t> keyCodeTyping(std::string_view character) override;
    /// An open display whose server has XTest.
    bool canPostKeys() override;

    struct Parts;

private:
    void post(NotificationCentre centre, std::string_view name, std::optional<RunningApplication> app = std::nullopt);
    void activeWindowChanged();
    void screensChanged();
    void scrolled();
    void buttonPressed(uint32_t button);
    void keyPressed(uint32_t keycode);

    std::filesystem::path preferencesFile_;
    std::unique_ptr<Parts> parts_;

    std::mutex mutex_;
    struct CentreObserver {
        NotificationCentre centre;
        std::string name;
        NotificationHandler handler;
    };
    std::map<NotificationToken, std::shared_ptr<CentreObserver>> centreObservers_;
    NotificationToken nextToken_ = 1;
    std::optional<int32_t> lastActivePid_;
    std::map<MonitorToken, std::shared_ptr<std::function<void()>>> scrollMonitors_;
    std::map<MonitorToken, std::shared_ptr<std::function<void(MouseButton)>>> mouseDownMonitors_;
    std::map<MonitorToken, std::shared_ptr<std::function<void(uint16_t)>>> keyDownMonitors_;
    MonitorToken nextMonitor_ = 1;
    std::mutex preferencesMutex_;
};

}  // namespace daxel::desktop
