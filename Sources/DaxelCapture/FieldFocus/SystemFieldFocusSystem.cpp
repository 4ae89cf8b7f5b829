#include "DaxelCapture/FieldFocus/SystemFieldFocusSystem.hpp"

namespace daxel {

namespace {

bool counts(desktop::Status status) {
    return status == desktop::Status::success || status == desktop::Status::notificationAlreadyRegistered;
}

}  // namespace

// MARK: FieldAXObserver

std::shared_ptr<FieldAXObserver> FieldAXObserver::make(std::shared_ptr<desktop::Desktop> desktop, int32_t processID) {
    auto made = AsyncStream<FieldAXNotification>::makeStream(BufferingPolicy::bufferingNewest(64));
    auto box = std::make_shared<ContinuationBox>(ContinuationBox{made.continuation});
    std::weak_ptr<ContinuationBox> weakBox = box;
    auto created = desktop->createObserver(processID, [weakBox](std::string_view name, const desktop::ElementHandle&) {
        auto target = weakBox.lock();
        if (!target) return;
        if (auto notification = parseEnum<FieldAXNotification>(name)) target->continuation.yield(*notification);
    });
    if (created.status != desktop::Status::success || !created.observer) {
        made.continuation.finish();
        return nullptr;
    }
    auto application = desktop->applicationElement(processID);
    std::vector<std::string> registered;
    for (FieldAXNotification n : FieldAXNotifications::applicationLevel)
        if (counts(created.observer->addNotification(application, enumText(n)))) registered.emplace_back(enumText(n));
    if (registered.empty()) {
        made.continuation.finish();
        return nullptr;
    }
    created.observer->attach();
    std::shared_ptr<FieldAXObserver> self(new FieldAXObserver(desktop, std::move(made.stream)));
    self->observer_ = std::move(created.observer);
    self->application_ = std::move(application);
    self->appRegistered_ = std::move(registered);
    self->box_ = box;
    std::weak_ptr<FieldAXObserver> weak = self;
    made.continuation.onTermination([weak](StreamTermination) {
        if (auto observer = weak.lock()) observer->cancel();
    });
    return self;
}

void FieldAXObserver::unwatchOnMain() {
    desktop::ElementHandle old;
    std::vector<std::string> names;
    {
        std::lock_guard lock(mutex_);
        old = std::move(watched_);
        names.swap(watchedRegistered_);
        watched_.reset();
    }
    for (const auto& name : names) observer_->removeNotification(old, name);
}

void FieldAXObserver::watch(const FieldElementPointer& element) {
    desktop::ElementHandle target;
    if (auto* system = dynamic_cast<const SystemAccessibilityElement*>(element.get())) target = system->reference;
    std::weak_ptr<FieldAXObserver> weak = weak_from_this();
    onMain([weak, target] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->mutex_);
            if (!self->box_) return;
            if (target && self->watched_ && desktop::sameElement(target, self->watched_)) return;
        }
        self->unwatchOnMain();
        if (!target) return;
        std::vector<std::string> names;
        for (FieldAXNotification n : FieldAXNotifications::elementLevel)
            if (counts(self->observer_->addNotification(target, enumText(n)))) names.emplace_back(enumText(n));
        std::lock_guard lock(self->mutex_);
        self->watched_ = target;
        self->watchedRegistered_ = std::move(names);
    });
}

void FieldAXObserver::cancel() {
    // The work holds the observer so that a cancel from the owner's last reference still runs.
    auto self = shared_from_this();
    onMain([self] {
        std::shared_ptr<ContinuationBox> box;
        {
            std::lock_guard lock(self->mutex_);
            box = std::move(self->box_);
            self->box_.reset();
        }
        if (!box) return;
        self->unwatchOnMain();
        for (const auto& name : self->appRegistered_) self->observer_->removeNotification(self->application_, name);
        self->observer_->detach();
        box->continuation.finish();
    });
}

void FieldAXObserver::onMain(std::function<void()> work) {
    if (auto desktop = desktop_.lock()) desktop->runOnMain(std::move(work));
}

std::vector<std::string> FieldAXObserver::appRegistered() const {
    std::lock_guard lock(mutex_);
    return box_ ? appRegistered_ : std::vector<std::string>{};
}

std::vector<std::string> FieldAXObserver::watchedRegistered() const {
    std::lock_guard lock(mutex_);
    return watchedRegistered_;
}

// MARK: Workspace events

bool ScrollThrottle::pass(double uptime) {
    std::lock_guard lock(lock_);
    if (uptime - last_ < interval_) return false;
    last_ = uptime;
    return true;
}

void WorkspaceRegistrations::add(desktop::NotificationCentre centre, desktop::NotificationToken token) {
    std::lock_guard lock(lock_);
    entries_.emplace_back(centre, token);
}

void WorkspaceRegistrations::setMonitor(desktop::MonitorToken token) {
    bool late = false;
    {
        std::lock_guard lock(lock_);
        if (ended_)
            late = true;
        else
            monitor_ = token;
    }
    if (late) removeMonitor(token);
}

void WorkspaceRegistrations::removeAll() {
    std::vector<std::pair<desktop::NotificationCentre, desktop::NotificationToken>> entries;
    std::optional<desktop::MonitorToken> monitor;
    {
        std::lock_guard lock(lock_);
        entries.swap(entries_);
        monitor.swap(monitor_);
        ended_ = true;
    }
    auto desktop = desktop_.lock();
    if (!desktop) return;
    for (auto& [centre, token] : entries) desktop->removeObserver(centre, token);
    if (monitor) removeMonitor(*monitor);
}

void WorkspaceRegistrations::removeMonitor(desktop::MonitorToken token) {
    auto desktop = desktop_.lock();
    if (!desktop) return;
    std::weak_ptr<desktop::Desktop> weak = desktop;
    desktop->runOnMain([weak, token] {
        if (auto d = weak.lock()) d->removeScrollMonitor(token);
    });
}

// MARK: SystemFieldFocusSystem

bool SystemFieldFocusSystem::isProcessTrusted() { return accessibility->isProcessTrusted(); }

std::optional<FrontmostApplication> SystemFieldFocusSystem::frontmostApplication() {
    return accessibility->frontmostApplication();
}

AXElementPointer SystemFieldFocusSystem::applicationElement(int32_t processID) {
    return accessibility->applicationElement(processID);
}

AsyncStream<FieldWorkspaceEvent> SystemFieldFocusSystem::workspaceEvents() {
    using desktop::NotificationCentre;
    namespace WN = desktop::WorkspaceNotification;
    namespace DN = desktop::DistributedNotification;
    namespace AN = desktop::ApplicationNotification;
    const auto& desktop = accessibility->desktop();
    auto made = AsyncStream<FieldWorkspaceEvent>::makeStream(BufferingPolicy::bufferingNewest(32));
    auto registrations = std::make_shared<WorkspaceRegistrations>(desktop);
    auto continuation = made.continuation;
    registrations->add(NotificationCentre::workspace,
                       desktop->addObserver(NotificationCentre::workspace, WN::didActivateApplication,
                                            [continuation](const desktop::Notification& n) {
                                                if (n.application)
                                                    continuation.yield(FieldWorkspaceEvent::applicationActivated(
                                                        n.application->processID));
                                            }));
    const std::pair<NotificationCentre, std::pair<std::string_view, FieldWorkspaceEvent>> fixed[] = {
        {NotificationCentre::workspace, {WN::activeSpaceDidChange, FieldWorkspaceEvent::activeSpaceChanged()}},
        {NotificationCentre::workspace, {WN::willSleep, FieldWorkspaceEvent::willSleep()}},
        {NotificationCentre::workspace, {WN::didWake, FieldWorkspaceEvent::didWake()}},
        {NotificationCentre::workspace, {WN::sessionDidResignActive, FieldWorkspaceEvent::screenLocked()}},
        {NotificationCentre::workspace, {WN::sessionDidBecomeActive, FieldWorkspaceEvent::screenUnlocked()}},
        {NotificationCentre::distributed, {DN::screenIsLocked, FieldWorkspaceEvent::screenLocked()}},
        {NotificationCentre::distributed, {DN::screenIsUnlocked, FieldWorkspaceEvent::screenUnlocked()}},
        {NotificationCentre::application, {AN::didChangeScreenParameters, FieldWorkspaceEvent::screensChanged()}},
    };
    for (const auto& [centre, entry] : fixed) {
        const FieldWorkspaceEvent event = entry.second;
        registrations->add(centre, desktop->addObserver(centre, entry.first, [continuation, event](const desktop::Notification&) {
            continuation.yield(event);
        }));
    }
    auto throttle = std::make_shared<ScrollThrottle>(0.1);
    std::weak_ptr<desktop::Desktop> weakDesktop = desktop;
    desktop->runOnMain([registrations, throttle, weakDesktop, continuation] {
        auto desktop = weakDesktop.lock();
        if (!desktop) return;
        const auto token = desktop->addScrollMonitor([weakDesktop, throttle, continuation] {
            auto d = weakDesktop.lock();
            if (d && throttle->pass(d->systemUptime())) continuation.yield(FieldWorkspaceEvent::scrolled());
        });
        if (token != 0) registrations->setMonitor(token);
    });
    made.continuation.onTermination([registrations](StreamTermination) { registrations->removeAll(); });
    return std::move(made.stream);
}

std::shared_ptr<FieldNotificationSubscription> SystemFieldFocusSystem::subscribe(int32_t processID) {
    return FieldAXObserver::make(accessibility->desktop(), processID);
}

std::vector<ScreenRect> SystemFieldFocusSystem::screenFrames() {
    auto displays = accessibility->desktop()->activeDisplays();
    std::vector<ScreenRect> out;
    if (displays.status != desktop::Status::success) return out;
    for (const auto& r : displays.bounds) out.push_back({r.x, r.y, r.width, r.height});
    return out;
}

}  // namespace daxel
