#include "DaxelUI/Views/Daxel/ReminderAlertAdapter.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/Reminders/ReminderEngine.hpp"
#include "DaxelUI/Views/Daxel/AlertPillText.hpp"

#include <unicode/calendar.h>
#include <unicode/timezone.h>

namespace daxel::ui {

namespace {
constexpr double tenMinutes = 600;
constexpr double oneHour = 3600;
}  // namespace

ReminderAlertAdapter::ReminderAlertAdapter(std::shared_ptr<ReminderEngine> engine, std::string locale,
                                           std::string timeZone, QObject* parent)
    : QObject(parent),
      engine_(std::move(engine)),
      locale_(std::move(locale)),
      timeZone_(std::move(timeZone)),
      watchActive_(engine_->active.observe([this](const auto&) { Q_EMIT changed(); })),
      watchWaiting_(engine_->waiting.observe([this](const auto&) { Q_EMIT changed(); })) {}

bool ReminderAlertAdapter::hasActive() const { return engine_->active->has_value(); }

QString ReminderAlertAdapter::heading() const {
    if (!hasActive()) return {};
    return displayQString(AlertPillText::heading((*engine_->active)->dueAt, engine_->clock->now(), locale_, timeZone_));
}

QString ReminderAlertAdapter::title() const {
    return hasActive() ? QString::fromStdString((*engine_->active)->title) : QString();
}

int ReminderAlertAdapter::waitingCount() const { return static_cast<int>(engine_->waiting->size()); }

QStringList ReminderAlertAdapter::snoozeTitles() const {
    return {displayQString("In 10 minutes"), displayQString("In 1 hour"), displayQString("Tomorrow morning")};
}

double ReminderAlertAdapter::snoozeSeconds(int choice) const {
    if (choice == 0) return tenMinutes;
    if (choice == 1) return oneHour;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        timeZone_.empty() ? icu::Calendar::createInstance(status)
                          : icu::Calendar::createInstance(
                                icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone_)), status));
    const Date now = engine_->clock->now();
    if (U_FAILURE(status) || !calendar) return 86'400;
    return AlertPillText::untilTomorrowMorning(now, *calendar);
}

void ReminderAlertAdapter::done() {
    if (const auto item = *engine_->active) engine_->complete(*item);
}

void ReminderAlertAdapter::snooze(int choice) {
    if (choice < 0 || choice > 2) return;
    if (const auto item = *engine_->active) engine_->snooze(*item, snoozeSeconds(choice));
}

void ReminderAlertAdapter::dismiss() {
    if (engine_->active->has_value()) engine_->dismissActive();
}

}  // namespace daxel::ui
