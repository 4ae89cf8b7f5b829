#pragma once
// Stand-in until the main window shell is built: switches the application to the regular policy
// while a main or chat window is open and back to accessory on the next main-actor turn after the
// last one closed.

#include "DaxelUI/StandIns/ApplicationActivating.hpp"

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace daxel::ui {

class ActivationPolicyController {
public:
    using Schedule = std::function<void(std::function<void()>)>;

    ActivationPolicyController(std::shared_ptr<ApplicationActivating> app, Schedule schedule)
        : app_(std::move(app)), schedule_(std::move(schedule)) {}

    void windowWillShow(const std::string& name) {
        openWindows.insert(name);
        if (!app_->isRegular()) {
            app_->setRegular(true);
            if (onPolicyChange) onPolicyChange(true);
        }
        app_->activate();
    }

    void windowDidClose(const std::string& name) {
        openWindows.erase(name);
        if (!openWindows.empty()) return;
        const int ticket = ++pendingDemotion;
        schedule_([this, ticket] {
            if (ticket != pendingDemotion || !openWindows.empty() || !app_->isRegular()) return;
            app_->setRegular(false);
            if (onPolicyChange) onPolicyChange(false);
        });
    }

    std::set<std::string> openWindows;
    int pendingDemotion = 0;
    std::function<void(bool)> onPolicyChange;

private:
    std::shared_ptr<ApplicationActivating> app_;
    Schedule schedule_;
};

}  // namespace daxel::ui
