#pragma once
// Stand-in for the panel's reminder alert until the panel draws it: the engine's active reminder
// as a desktop notification. Its heading is the alert pill's ("Reminder", or "Reminder · " and
// the due time, the abbreviated date on another day), its body the title and "+N more" while
// others wait, its actions Done, "In 10 minutes" and Dismiss. A new active reminder replaces
// the bubble and none closes it; the user closing it counts as Dismiss. Without the server's
// "actions" capability it only informs; without a server nothing shows. Main actor only.

#include "DaxelPlatform/Notifications/DesktopNotifications.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/Reminders/ReminderEngine.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace daxel::ui {

class ReminderNotifications {
public:
    static constexpr double snoozeSeconds = 600;

    ReminderNotifications(std::shared_ptr<ReminderEngine> engine, std::shared_ptr<platform::DesktopNotifications> server,
                          MainActor& mainActor);
    ~ReminderNotifications();
    ReminderNotifications(const ReminderNotifications&) = delete;
    ReminderNotifications& operator=(const ReminderNotifications&) = delete;

    /// "Reminder", or "Reminder · " with the due time (its abbreviated date on another day).
    static std::string heading(const TodoItem& item, Date now, std::string_view locale = {},
                               std::string_view timeZone = {});
    static std::string body(const TodoItem& item, std::size_t waiting);

    uint32_t shownID() const { return shownID_; }

private:
    void show();
    void action(uint32_t id, const std::string& key);
    void closed(uint32_t id, platform::NotificationClosed reason);

    std::shared_ptr<ReminderEngine> engine_;
    std::shared_ptr<platform::DesktopNotifications> server_;
    MainActor& main_;
    bool hasActions_ = false;
    bool hasServer_ = false;
    uint32_t shownID_ = 0;
    Observation activeObservation_, waitingObservation_;
    std::shared_ptr<ReminderNotifications*> self_ = std::make_shared<ReminderNotifications*>(this);
};

}  // namespace daxel::ui
