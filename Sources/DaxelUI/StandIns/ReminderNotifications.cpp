#include "DaxelUI/StandIns/ReminderNotifications.hpp"

#include "DaxelUI/Presentation/DisplayText.hpp"

#include <algorithm>

namespace daxel::ui {

ReminderNotifications::ReminderNotifications(std::shared_ptr<ReminderEngine> engine,
                                             std::shared_ptr<platform::DesktopNotifications> server,
                                             MainActor& mainActor)
    : engine_(std::move(engine)), server_(std::move(server)), main_(mainActor) {
    if (!engine_ || !server_) return;
    const auto capabilities = server_->capabilities();
    hasServer_ = !capabilities.empty();
    hasActions_ = std::find(capabilities.begin(), capabilities.end(), "actions") != capabilities.end();
    const auto weak = std::weak_ptr(self_);
    server_->setHandlers(
        [weak, &main = main_](uint32_t id, const std::string& key) {
            main.post([weak, id, key] {
                if (auto self = weak.lock()) (*self)->action(id, key);
            });
        },
        [weak, &main = main_](uint32_t id, platform::NotificationClosed reason) {
            main.post([weak, id, reason] {
                if (auto self = weak.lock()) (*self)->closed(id, reason);
            });
        });
    activeObservation_ = engine_->active.observe([this](const auto&) { show(); });
    waitingObservation_ = engine_->waiting.observe([this](const auto&) { show(); });
    show();
}

ReminderNotifications::~ReminderNotifications() {
    if (server_) server_->setHandlers({}, {});
}

std::string ReminderNotifications::heading(const TodoItem& item, Date now, std::string_view locale,
                                           std::string_view timeZone) {
    if (!item.dueAt) return "Reminder";
    const GregorianCalendar calendar(timeZone.empty() ? TimeZone::current() : TimeZone{std::string(timeZone)});
    const bool sameDay = calendar.calendarDay(*item.dueAt) == calendar.calendarDay(now);
    return "Reminder \u00B7 " + (sameDay ? DisplayText::time(*item.dueAt, locale, timeZone)
                                         : DisplayText::date(*item.dueAt, locale, timeZone));
}

std::string ReminderNotifications::body(const TodoItem& item, std::size_t waiting) {
    if (waiting == 0) return item.title;
    return item.title + "\n+" + std::to_string(waiting) + " more";
}

void ReminderNotifications::show() {
    if (!hasServer_) return;
    const auto& active = *engine_->active;
    if (!active) {
        if (shownID_ != 0) server_->close(std::exchange(shownID_, 0));
        return;
    }
    platform::NotificationRequest request;
    request.summary = heading(*active, engine_->now());
    request.body = body(*active, engine_->waiting->size());
    if (hasActions_) request.actions = {{"done", "Done"}, {"snooze", "In 10 minutes"}, {"dismiss", "Dismiss"}};
    request.critical = true;
    request.suppressSound = true;
    request.expireTimeout = 0;
    request.replacesID = shownID_;
    shownID_ = server_->notify(request);
}

void ReminderNotifications::action(uint32_t id, const std::string& key) {
    if (id == 0 || id != shownID_ || !engine_->active->has_value()) return;
    const TodoItem item = **engine_->active;
    // Servers close a bubble whose action was chosen; the next reminder gets a bubble of its own,
    // so that closing is never taken for the user dismissing it.
    server_->close(std::exchange(shownID_, 0));
    if (key == "done") engine_->complete(item);
    else if (key == "snooze") engine_->snooze(item, snoozeSeconds);
    else if (key == "dismiss") engine_->dismissActive();
}

void ReminderNotifications::closed(uint32_t id, platform::NotificationClosed reason) {
    if (id == 0 || id != shownID_) return;
    // Only the user's own closing dismisses; an expiry or the server's closing leaves it active.
    shownID_ = 0;
    if (reason == platform::NotificationClosed::dismissedByUser && engine_->active->has_value())
        engine_->dismissActive();
}

}  // namespace daxel::ui
