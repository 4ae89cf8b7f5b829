#pragma once
// Stand-in for the reminder engine until the dashboard is built: it starts nothing; the main window shows it as a
// placeholder section.

#include "DaxelUI/MainWindow/Window/SectionPlaceholder.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

namespace daxel::ui {

class ReminderEngine final : public SectionPlaceholder {
public:
    ReminderEngine(const DaxelServices&, const std::shared_ptr<AppStatusModel>&) : SectionPlaceholder("Reminders") {}
    void start() {}
};

}  // namespace daxel::ui
