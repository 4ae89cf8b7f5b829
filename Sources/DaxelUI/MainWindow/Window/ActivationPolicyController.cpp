#include "DaxelUI/MainWindow/Window/ActivationPolicyController.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QWindow>

namespace daxel::ui {

namespace {
ActivationPolicy recordedPolicy = ActivationPolicy::accessory;
}

ActivationPolicy SystemApplication::currentActivationPolicy() const { return recordedPolicy; }

bool SystemApplication::setActivationPolicy(ActivationPolicy policy) {
    recordedPolicy = policy;
    return true;
}

void SystemApplication::activate() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QWindow* target = QGuiApplication::focusWindow();
    if (!target) {
        const auto windows = QGuiApplication::topLevelWindows();
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            if ((*it)->isVisible()) {
                target = *it;
                break;
            }
    }
    if (!target) return;
    target->raise();
    target->requestActivate();
}

ActivationPolicyController::Schedule ActivationPolicyController::nextMainTurn() {
    return [](Work work) {
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    };
}

ActivationPolicyController::ActivationPolicyController(std::shared_ptr<ApplicationActivating> app, Schedule schedule)
    : app_(std::move(app)), schedule_(std::move(schedule)) {}

ActivationPolicyController::~ActivationPolicyController() = default;

void ActivationPolicyController::windowWillShow(const std::string& name) {
    openWindows.insert(name);
    ++pendingDemotion;
    if (app_->currentActivationPolicy() != ActivationPolicy::regular) {
        app_->setActivationPolicy(ActivationPolicy::regular);
        if (onPolicyChange) onPolicyChange(true);
    }
    app_->activate();
}

void ActivationPolicyController::windowDidClose(const std::string& name) {
    if (openWindows.erase(name) == 0) return;
    if (!openWindows.empty()) return;
    const int64_t generation = ++pendingDemotion;
    schedule_([weak = self_.handle(), generation] {
        ActivationPolicyController* controller = weak.get();
        if (!controller) return;
        ActivationPolicyController& self = *controller;
        if (self.pendingDemotion != generation || !self.openWindows.empty()) return;
        if (self.app_->currentActivationPolicy() != ActivationPolicy::accessory) {
            self.app_->setActivationPolicy(ActivationPolicy::accessory);
            if (self.onPolicyChange) self.onPolicyChange(false);
        }
    });
}

}  // namespace daxel::ui
