#pragma once
// Stand-in for the reminder engine until the dashboard is built: it starts nothing.

#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

namespace daxel::ui {

class ReminderEngine {
public:
    ReminderEngine(const DaxelServices&, const std::shared_ptr<AppStatusModel>&) {}
    void start() {}
};

}  // namespace daxel::ui
