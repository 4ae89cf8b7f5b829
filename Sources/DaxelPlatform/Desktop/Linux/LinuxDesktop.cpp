#include "DaxelPlatform/Desktop/Linux/LinuxDesktop.hpp"

#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelPlatform/Desktop/Linux/ProcessState.hpp"
#include "DaxelPlatform/Desktop/Linux/SessionServices.hpp"
#include "DaxelPlatform/Desktop/Linux/X11Keyboard.hpp"
#include "DaxelPlatform/Desktop/Linux/X11Session.hpp"
#include "DaxelPlatform/HotKeys/KeyTable.hpp"
#include "DaxelPlatform/UserDefaults/UserDefaults.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <ctime>
#include <fstream>
#include <sstream>

namespace daxel::desktop {

using namespace linux_desktop;

struct LinuxDesktop::Parts {
    std::shared_ptr<AtspiAccessibility> accessibility;
    std::unique_ptr<SessionServices> services;
    std::unique_ptr<X11Session> x11;
    std::unique_ptr<X11Keyboard> keyboard;
};

namespace {

/// The application behind a window of process `processID`.
RunningApplication applicationOf(int32_t processID, const WindowClues& clues) {
    RunningApplication app;
    app.processID = processID;
    if (processID == static_cast<int32_t>(::getpid())) {
        app.bundleID = std::string(LinuxDesktop::ownBundleID);
        app.localizedName = std::string(LinuxDesktop::ownName);
        return app;
    }
    auto identity = resolveIdentity(clues, applicationFolders());
    app.bundleID = identity.bundleID;
    app.localizedName = identity.name;
    return app;
}

}  // namespace

std::filesystem::path LinuxDesktop::defaultPreferencesFile() { return JSONFileUserDefaults::standardFile(); }

LinuxDesktop::LinuxDesktop(std::filesystem::path preferencesFile)
    : preferencesFile_(std::move(preferencesFile)), parts_(std::make_unique<Parts>()) {
    parts_->accessibility = AtspiAccessibility::start();
    namespace WN = WorkspaceNotification;
    namespace DN = DistributedNotification;
    parts_->services = std::make_unique<SessionServices>(SessionServices::Callbacks{
        [this](bool sleeping) { post(NotificationCentre::workspace, sleeping ? WN::willSleep : WN::didWake); },
        [this](bool locked) {
            post(NotificationCentre::workspace, locked ? WN::sessionDidResignActive : WN::sessionDidBecomeActive);
        },
        [this](bool active) {
            post(NotificationCentre::distributed, active ? DN::screenIsLocked : DN::screenIsUnlocked);
        },
    });
    parts_->x11 = X11Session::open(X11Session::Callbacks{
        [this] { activeWindowChanged(); },
        [this] { post(NotificationCentre::workspace, WN::activeSpaceDidChange); },
        [this] { screensChanged(); },
        [this] { scrolled(); },
        [this](uint32_t button) { buttonPressed(button); },
        [this](uint32_t keycode) { keyPressed(keycode); },
        [this](int32_t pid, bool moved, bool resized) { parts_->accessibility->windowChanged(pid, moved, resized); },
    });
    if (parts_->x11) {
        auto [x, y] = parts_->x11->primaryOrigin();
        parts_->accessibility->setScreenOrigin(x, y);
        parts_->keyboard = X11Keyboard::open();
    }
    if (auto front = frontmostApplication()) lastActivePid_ = front->processID;
}

LinuxDesktop::~LinuxDesktop() {
    // The watchers go first, so no callback reaches a half-destroyed desktop.
    parts_->keyboard.reset();
    parts_->x11.reset();
    parts_->services.reset();
    parts_->accessibility.reset();
}

std::vector<AtspiAccessibility::TextRequest> LinuxDesktop::textRequests() const {
    return parts_->accessibility->textRequests();
}

bool LinuxDesktop::hasDisplay() const { return parts_->x11 != nullptr; }

bool LinuxDesktop::isProcessTrusted() { return parts_->services->isAccessibilityEnabled(); }

void LinuxDesktop::promptForTrust() { parts_->services->enableAccessibility(); }

ElementHandle LinuxDesktop::systemWideElement() { return parts_->accessibility->systemWideElement(); }

ElementHandle LinuxDesktop::applicationElement(int32_t processID) {
    return parts_->accessibility->applicationElement(processID);
}

CopyResult LinuxDesktop::copyAttributeValue(const ElementHandle& element, std::string_view attribute) {
    return parts_->accessibility->copyAttributeValue(element, attribute);
}

CopyValuesResult LinuxDesktop::copyAttributeValues(const ElementHandle& element, std::string_view attribute,
                                                   int64_t index, int64_t maxCount) {
    return parts_->accessibility->copyAttributeValues(element, attribute, index, maxCount);
}

Status LinuxDesktop::setAttributeValue(const ElementHandle& element, std::string_view attribute, bool value) {
    return parts_->accessibility->setAttributeValue(element, attribute, value);
}

Status LinuxDesktop::setMessagingTimeout(const ElementHandle& element, float seconds) {
    return parts_->accessibility->setMessagingTimeout(element, seconds);
}

ObserverResult LinuxDesktop::createObserver(int32_t processID, AccessibilityCallback callback) {
    return parts_->accessibility->createObserver(processID, std::move(callback));
}

std::optional<RunningApplication> LinuxDesktop::frontmostApplication() {
    if (!parts_->x11) return std::nullopt;
    auto active = parts_->x11->activeWindow();
    if (!active || !active->processID) return std::nullopt;
    return applicationOf(*active->processID, active->clues);
}

std::vector<RunningApplication> LinuxDesktop::runningApplications() {
    std::vector<RunningApplication> out;
    if (!parts_->x11) return out;
    // One application per process owning a client window, in the order of its first window; it
    // is regular when one of its windows is a normal one shown in the task bar, and its identity
    // comes from that window (else its first).
    struct Owner {
        WindowClues clues;
        bool regular = false;
        std::size_t order = 0;
    };
    std::map<int32_t, Owner> owners;
    const auto windows = parts_->x11->clientWindows();
    for (const auto& w : windows) {
        if (!w.processID || *w.processID <= 0) continue;
        const bool regular = w.isNormal && !w.skipsTaskbar;
        auto [it, added] = owners.try_emplace(*w.processID);
        if (added) it->second.order = owners.size();
        if (added || (regular && !it->second.regular)) it->second.clues = parts_->x11->clues(w.window, w.processID);
        it->second.regular = it->second.regular || regular;
    }
    std::vector<std::pair<std::size_t, int32_t>> order;
    for (const auto& [pid, owner] : owners) order.emplace_back(owner.order, pid);
    std::sort(order.begin(), order.end());
    for (const auto& [index, pid] : order) {
        const auto& owner = owners[pid];
        auto app = applicationOf(pid, owner.clues);
        app.activationPolicy = owner.regular ? ActivationPolicy::regular : ActivationPolicy::accessory;
        out.push_back(std::move(app));
    }
    return out;
}

void LinuxDesktop::activeWindowChanged() {
    auto active = parts_->x11 ? parts_->x11->activeWindow() : std::nullopt;
    const std::optional<int32_t> pid = active ? active->processID : std::nullopt;
    {
        std::lock_guard lock(mutex_);
        if (pid == lastActivePid_) return;
        lastActivePid_ = pid;
    }
    // The identity, which may read every desktop entry, only once the application has changed.
    if (pid)
        post(NotificationCentre::workspace, WorkspaceNotification::didActivateApplication,
             applicationOf(*pid, active->clues));
}

void LinuxDesktop::screensChanged() {
    if (parts_->x11) {
        auto [x, y] = parts_->x11->primaryOrigin();
        parts_->accessibility->setScreenOrigin(x, y);
    }
    post(NotificationCentre::application, ApplicationNotification::didChangeScreenParameters);
}

void LinuxDesktop::scrolled() {
    std::vector<std::shared_ptr<std::function<void()>>> handlers;
    {
        std::lock_guard lock(mutex_);
        for (auto& [token, handler] : scrollMonitors_) handlers.push_back(handler);
    }
    for (auto& handler : handlers)
        runOnMain([handler] { (*handler)(); });
}

MonitorToken LinuxDesktop::addScrollMonitor(std::function<void()> handler) {
    if (!parts_->x11 || !handler) return 0;
    std::lock_guard lock(mutex_);
    const MonitorToken token = nextMonitor_++;
    scrollMonitors_[token] = std::make_shared<std::function<void()>>(std::move(handler));
    return token;
}

void LinuxDesktop::removeScrollMonitor(MonitorToken token) {
    std::lock_guard lock(mutex_);
    scrollMonitors_.erase(token);
}

void LinuxDesktop::buttonPressed(uint32_t button) {
    std::vector<std::shared_ptr<std::function<void(MouseButton)>>> handlers;
    {
        std::lock_guard lock(mutex_);
        for (auto& [token, handler] : mouseDownMonitors_) handlers.push_back(handler);
    }
    if (handlers.empty() || !parts_->x11) return;
    // Our own windows (the button, the popover) are not another application.
    if (parts_->x11->processUnderPointer() == static_cast<int32_t>(::getpid())) return;
    const MouseButton which = button == 3 ? MouseButton::right : MouseButton::left;
    for (auto& handler : handlers)
        runOnMain([handler, which] { (*handler)(which); });
}

void LinuxDesktop::keyPressed(uint32_t keycode) {
    std::vector<std::shared_ptr<std::function<void(uint16_t)>>> handlers;
    {
        std::lock_guard lock(mutex_);
        for (auto& [token, handler] : keyDownMonitors_) handlers.push_back(handler);
    }
    if (handlers.empty() || !parts_->x11 || keycode < KeyTable::xKeycodeOffset) return;
    const auto focused = parts_->x11->focusedProcess();
    if (!focused || *focused == static_cast<int32_t>(::getpid())) return;
    const auto key = KeyTable::byEvdevCode(keycode - KeyTable::xKeycodeOffset);
    if (!key) return;
    const uint16_t code = key->macCode;
    for (auto& handler : handlers)
        runOnMain([handler, code] { (*handler)(code); });
}

MonitorToken LinuxDesktop::addMouseDownMonitor(std::function<void(MouseButton)> handler) {
    if (!parts_->x11 || !handler) return 0;
    std::lock_guard lock(mutex_);
    const MonitorToken token = nextMonitor_++;
    mouseDownMonitors_[token] = std::make_shared<std::function<void(MouseButton)>>(std::move(handler));
    return token;
}

void LinuxDesktop::removeMouseDownMonitor(MonitorToken token) {
    std::lock_guard lock(mutex_);
    mouseDownMonitors_.erase(token);
}

MonitorToken LinuxDesktop::addKeyDownMonitor(std::function<void(uint16_t)> handler) {
    if (!parts_->x11 || !handler) return 0;
    std::lock_guard lock(mutex_);
    const MonitorToken token = nextMonitor_++;
    keyDownMonitors_[token] = std::make_shared<std::function<void(uint16_t)>>(std::move(handler));
    return token;
}

void LinuxDesktop::removeKeyDownMonitor(MonitorToken token) {
    std::lock_guard lock(mutex_);
    keyDownMonitors_.erase(token);
}

DisplayListResult LinuxDesktop::activeDisplays() {
    if (!parts_->x11) return {Status::failure, {}};
    DisplayListResult result{Status::success, {}};
    for (const auto& m : parts_->x11->monitors()) result.bounds.push_back(RawValue::Rect{m.x, m.y, m.width, m.height});
    return result;
}

double LinuxDesktop::systemUptime() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void LinuxDesktop::runOnMain(std::function<void()> work) { parts_->accessibility->post(std::move(work)); }

SettableResult LinuxDesktop::isAttributeSettable(const ElementHandle& element, std::string_view attribute) {
    return parts_->accessibility->isAttributeSettable(element, attribute);
}

CopyResult LinuxDesktop::copyParameterizedAttributeValue(const ElementHandle& element, std::string_view attribute,
                                                         const RawValue& parameter) {
    return parts_->accessibility->copyParameterizedAttributeValue(element, attribute, parameter);
}

NotificationToken LinuxDesktop::addObserver(NotificationCentre centre, std::string_view name,
                                            NotificationHandler handler) {
    std::lock_guard lock(mutex_);
    const NotificationToken token = nextToken_++;
    centreObservers_[token] = std::make_shared<CentreObserver>(CentreObserver{centre, std::string(name), std::move(handler)});
    return token;
}

void LinuxDesktop::removeObserver(NotificationCentre, NotificationToken token) {
    std::lock_guard lock(mutex_);
    centreObservers_.erase(token);
}

void LinuxDesktop::post(NotificationCentre centre, std::string_view name, std::optional<RunningApplication> app) {
    std::vector<std::shared_ptr<CentreObserver>> targets;
    {
        std::lock_guard lock(mutex_);
        for (auto& [token, observer] : centreObservers_)
            if (observer->centre == centre && observer->name == name) targets.push_back(observer);
    }
    Notification notification{std::string(name), std::move(app)};
    for (auto& observer : targets) observer->handler(notification);
}

bool LinuxDesktop::fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool LinuxDesktop::isLowPowerModeEnabled() { return parts_->services->isPowerSaver(); }

std::optional<bool> LinuxDesktop::boolPreference(std::string_view key) {
    std::lock_guard lock(preferencesMutex_);
    return JSONFileUserDefaults(preferencesFile_).boolean(key);
}

void LinuxDesktop::setBoolPreference(std::string_view key, bool value) {
    std::lock_guard lock(preferencesMutex_);
    JSONFileUserDefaults(preferencesFile_).setValue(key, JSONValue(value));
}

ProcessResult LinuxDesktop::processID(const ElementHandle& element) { return parts_->accessibility->processID(element); }

std::optional<RunningApplication> LinuxDesktop::runningApplication(int32_t processID) {
    if (!isProcessRunning(processID)) return std::nullopt;
    WindowClues clues;
    if (parts_->x11)
        if (auto window = parts_->x11->topmostWindow(processID)) clues = parts_->x11->clues(*window, processID);
    return applicationOf(processID, clues);
}

Status LinuxDesktop::setStringValue(const ElementHandle& element, std::string_view attribute, std::string_view text) {
    return parts_->accessibility->setStringValue(element, attribute, text);
}

Status LinuxDesktop::setRangeValue(const ElementHandle& element, std::string_view attribute, TextRangeValue range) {
    return parts_->accessibility->setRangeValue(element, attribute, range);
}

bool LinuxDesktop::requestActivation(int32_t processID) {
    return parts_->x11 && isProcessRunning(processID) && parts_->x11->activate(processID);
}

std::optional<uint16_t> LinuxDesktop::keyCodeTyping(std::string_view character) {
    return parts_->keyboard ? parts_->keyboard->keyCodeTyping(character) : std::nullopt;
}

bool LinuxDesktop::canPostKeys() { return parts_->keyboard != nullptr; }

Status LinuxDesktop::postChord(const KeyChord& chord) {
    if (!parts_->keyboard) return Status::failure;
    const auto key = chord.keyCode ? chord.keyCode : parts_->keyboard->keyCodeTyping(chord.key);
    if (!key) return Status::failure;
    // The chord's modifier bits are the keyboard's own.
    return parts_->keyboard->postChord(chord.modifiers, *key) ? Status::success : Status::failure;
}

}  // namespace daxel::desktop
