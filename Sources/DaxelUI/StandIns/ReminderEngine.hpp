#pragma once
// Stand-in for the reminder engine until the dashboard is built: it starts nothing and nothing is
// ever due in the application; the main window shows it as a placeholder section. The panel's
// side of it is real: the alerted reminder, the ones queued behind it, and taking one off the
// pill. What the to-do store would be told is kept in the lists below.

#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Todo/TodoItem.hpp"
#include "DaxelUI/MainWindow/Window/SectionPlaceholder.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace daxel::ui {

class ReminderEngine final : public SectionPlaceholder {
public:
    ReminderEngine(const DaxelServices& services, const std::shared_ptr<AppStatusModel>&)
        : SectionPlaceholder("Reminders"), clock(services.clock) {}
    void start() {}

    Observed<std::optional<TodoItem>> active;
    Observed<std::vector<TodoItem>> waiting;
    std::shared_ptr<const WallClock> clock;
    /// Called after the alerted reminder changed.
    std::function<void()> onChange;

    void complete(const TodoItem& item) {
        completed.push_back(item);
        takeOff(item);
    }
    void snooze(const TodoItem& item, double seconds) {
        snoozed.emplace_back(item, seconds);
        takeOff(item);
    }
    void dismissActive() {
        if (!active->has_value()) return;
        dismissed.push_back(**active);
        showNext();
        changed();
    }

    std::vector<TodoItem> completed;
    std::vector<std::pair<TodoItem, double>> snoozed;
    std::vector<TodoItem> dismissed;

private:
    void takeOff(const TodoItem& item) {
        if (active->has_value() && (*active)->id == item.id) {
            showNext();
        } else {
            auto rest = *waiting;
            std::erase_if(rest, [&](const TodoItem& t) { return t.id == item.id; });
            waiting.set(std::move(rest));
        }
        changed();
    }
    void showNext() {
        auto rest = *waiting;
        if (rest.empty()) {
            active.set(std::nullopt);
            return;
        }
        active.set(rest.front());
        rest.erase(rest.begin());
        waiting.set(std::move(rest));
    }
    void changed() {
        if (onChange) onChange();
    }
};

}  // namespace daxel::ui
