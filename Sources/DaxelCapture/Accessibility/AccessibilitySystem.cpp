#include "DaxelCapture/Accessibility/AccessibilitySystem.hpp"

#include "DaxelCapture/Reading/BrowserCatalog.hpp"

namespace daxel {

// MARK: AXNotificationObserver

std::shared_ptr<AXNotificationObserver> AXNotificationObserver::make(
    desktop::Desktop& desktop, int32_t processID, AsyncStream<AXChangeKind>::Continuation continuation,
    std::function<void(const std::string& identity)> elementChanged) {
    auto box = std::make_shared<ContinuationBox>(ContinuationBox{std::move(continuation)});
    std::weak_ptr<ContinuationBox> weakBox = box;
    // The callback reaches the stream through the box alone, never through the observer object.
    auto created = desktop.createObserver(
        processID, [weakBox, elementChanged](std::string_view name, const desktop::ElementHandle& element) {
            auto target = weakBox.lock();
            if (!target) return;
            if (name == desktop::AccessibilityNotification::elementChanged) {
                if (elementChanged) elementChanged(element ? element->identity() : std::string());
                return;
            }
            if (auto kind = parseEnum<AXChangeKind>(name)) target->continuation.yield(*kind);
        });
    if (created.status != desktop::Status::success || !created.observer) return nullptr;
    std::shared_ptr<AXNotificationObserver> self(new AXNotificationObserver());
    self->observer_ = std::move(created.observer);
    self->application_ = desktop.applicationElement(processID);
    for (AXChangeKind kind : allCases<AXChangeKind>()) {
        const auto status = self->observer_->addNotification(self->application_, enumText(kind));
        if (status == desktop::Status::success || status == desktop::Status::notificationAlreadyRegistered)
            self->registered_.emplace_back(enumText(kind));
    }
    if (self->registered_.empty()) return nullptr;  // the caller finishes the stream
    if (elementChanged) {
        const auto status =
            self->observer_->addNotification(self->application_, desktop::AccessibilityNotification::elementChanged);
        self->reportsElements_ =
            status == desktop::Status::success || status == desktop::Status::notificationAlreadyRegistered;
    }
    self->observer_->attach();
    self->box_ = std::move(box);
    return self;
}

AXNotificationObserver::~AXNotificationObserver() { invalidate(); }

void AXNotificationObserver::invalidate() {
    std::shared_ptr<ContinuationBox> box;
    {
        std::lock_guard lock(mutex_);
        box = std::move(box_);
    }
    if (!box) return;
    for (const auto& name : registered_) observer_->removeNotification(application_, name);
    if (reportsElements_)
        observer_->removeNotification(application_, desktop::AccessibilityNotification::elementChanged);
    observer_->detach();
    box->continuation.finish();
}

// MARK: SystemAccessibility

SystemAccessibility::SystemAccessibility(std::shared_ptr<desktop::Desktop> desktop) : desktop_(std::move(desktop)) {
    desktop_->setMessagingTimeout(desktop_->systemWideElement(), messagingTimeout);
}

bool SystemAccessibility::isProcessTrusted() { return desktop_->isProcessTrusted(); }

void SystemAccessibility::promptForTrust() {
    desktop_->setBoolPreference(promptedDefaultsKey, true);
    desktop_->promptForTrust();
}

bool SystemAccessibility::hasPromptedForTrust() { return desktop_->boolPreference(promptedDefaultsKey).value_or(false); }

bool SystemAccessibility::isElectron(const desktop::RunningApplication& app) {
    if (!app.bundlePath) return false;
    std::string path = *app.bundlePath;
    if (!path.empty() && path.back() != '/') path += '/';
    return desktop_->fileExists(path + "Contents/Frameworks/Electron Framework.framework");
}

std::optional<FrontmostApplication> SystemAccessibility::frontmostApplication() {
    auto app = desktop_->frontmostApplication();
    if (!app) return std::nullopt;
    FrontmostApplication front;
    front.identity.bundleID = app->bundleID;
    front.identity.name = app->localizedName ? *app->localizedName : app->bundleID ? *app->bundleID : "Unknown app";
    front.identity.processID = app->processID;
    front.processID = app->processID;
    front.needsManualAccessibility =
        BrowserCatalog::isChromium(app->bundleID) || isElectron(*app);
    return front;
}

AXElementPointer SystemAccessibility::applicationElement(int32_t processID) {
    return std::make_shared<SystemAccessibilityElement>(desktop_, desktop_->applicationElement(processID));
}

namespace {

/// The centre registrations of one system-event stream.
class NotificationTokens {
public:
    explicit NotificationTokens(std::shared_ptr<desktop::Desktop> d) : desktop_(std::move(d)) {}
    void add(desktop::NotificationCentre centre, desktop::NotificationToken token) {
        std::lock_guard lock(mutex_);
        entries_.emplace_back(centre, token);
    }
    void removeAll() {
        std::vector<std::pair<desktop::NotificationCentre, desktop::NotificationToken>> taken;
        {
            std::lock_guard lock(mutex_);
            taken.swap(entries_);
        }
        for (auto& [centre, token] : taken) desktop_->removeObserver(centre, token);
    }

private:
    std::shared_ptr<desktop::Desktop> desktop_;
    std::mutex mutex_;
    std::vector<std::pair<desktop::NotificationCentre, desktop::NotificationToken>> entries_;
};

}  // namespace

AsyncStream<SystemActivityEvent> SystemAccessibility::systemEvents() {
    using desktop::NotificationCentre;
    namespace WN = desktop::WorkspaceNotification;
    namespace DN = desktop::DistributedNotification;
    auto made = AsyncStream<SystemActivityEvent>::makeStream(BufferingPolicy::bufferingNewest(16));
    auto tokens = std::make_shared<NotificationTokens>(desktop_);
    auto continuation = made.continuation;
    tokens->add(NotificationCentre::workspace,
                desktop_->addObserver(NotificationCentre::workspace, WN::didActivateApplication,
                                      [continuation](const desktop::Notification& n) {
                                          if (n.application)
                                              continuation.yield(
                                                  SystemActivityEvent::applicationActivated(n.application->processID));
                                      }));
    const std::pair<NotificationCentre, std::pair<std::string_view, SystemActivityEvent>> fixed[] = {
        {NotificationCentre::workspace, {WN::willSleep, SystemActivityEvent::willSleep()}},
        {NotificationCentre::workspace, {WN::didWake, SystemActivityEvent::didWake()}},
        {NotificationCentre::workspace, {WN::sessionDidResignActive, SystemActivityEvent::screenLocked()}},
        {NotificationCentre::workspace, {WN::sessionDidBecomeActive, SystemActivityEvent::screenUnlocked()}},
        {NotificationCentre::distributed, {DN::screenIsLocked, SystemActivityEvent::screenLocked()}},
        {NotificationCentre::distributed, {DN::screenIsUnlocked, SystemActivityEvent::screenUnlocked()}},
    };
    for (const auto& [centre, entry] : fixed) {
        const SystemActivityEvent event = entry.second;
        tokens->add(centre, desktop_->addObserver(centre, entry.first, [continuation, event](const desktop::Notification&) {
            continuation.yield(event);
        }));
    }
    made.continuation.onTermination([tokens](StreamTermination) { tokens->removeAll(); });
    return std::move(made.stream);
}

std::optional<AsyncStream<AXChangeKind>> SystemAccessibility::changeEvents(int32_t processID) {
    bool reportsElements = false;
    return changeEventsWithElements(processID, {}, reportsElements);
}

bool SystemAccessibility::isLowPowerModeEnabled() { return desktop_->isLowPowerModeEnabled(); }

std::optional<AsyncStream<AXChangeKind>> SystemAccessibility::changeEventsWithElements(int32_t processID,
                                                                                       ElementChangeHandler elementChanged,
                                                                           bool& reportsElements) {
    reportsElements = false;
    auto made = AsyncStream<AXChangeKind>::makeStream(BufferingPolicy::bufferingNewest(32));
    auto observer = AXNotificationObserver::make(*desktop_, processID, made.continuation, std::move(elementChanged));
    if (!observer) {
        made.continuation.finish();
        return std::nullopt;
    }
    reportsElements = observer->reportsElements();
    made.continuation.onTermination([observer](StreamTermination) { observer->invalidate(); });
    return std::move(made.stream);
}

}  // namespace daxel
