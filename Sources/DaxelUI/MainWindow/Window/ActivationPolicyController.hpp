#pragma once
// Regular while an ordinary window is open, an accessory otherwise. Windows report by name when
// they are about to show and when they have closed; the first to show makes the application
// regular at once, closing the last makes it an accessory on a later main-actor turn unless a
// window has shown up in between. Main actor only.

#include "DaxelUI/MainWindow/Shared/WeakSelf.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace daxel::ui {

enum class ActivationPolicy { regular, accessory, prohibited };

class ApplicationActivating {
public:
    virtual ~ApplicationActivating() = default;
    virtual ActivationPolicy currentActivationPolicy() const = 0;
    /// The result is advisory.
    virtual bool setActivationPolicy(ActivationPolicy policy) = 0;
    virtual void activate() = 0;
};

/// The running application. On Linux the policy is this process's own record (there is no Dock);
/// activating raises and focuses the application's most recently shown visible window.
class SystemApplication final : public ApplicationActivating {
public:
    ActivationPolicy currentActivationPolicy() const override;
    bool setActivationPolicy(ActivationPolicy policy) override;
    void activate() override;
};

class ActivationPolicyController {
public:
    using Work = std::function<void()>;
    /// Runs work on a later turn of the main actor.
    using Schedule = std::function<void(Work)>;

    /// The default schedule posts to the Qt event loop of the GUI thread.
    static Schedule nextMainTurn();

    explicit ActivationPolicyController(std::shared_ptr<ApplicationActivating> app = std::make_shared<SystemApplication>(),
                                        Schedule schedule = nextMainTurn());
    ~ActivationPolicyController();

    void windowWillShow(const std::string& name);
    void windowDidClose(const std::string& name);

    bool isRegular() const { return app_->currentActivationPolicy() == ActivationPolicy::regular; }
    const std::set<std::string>& registeredWindows() const { return openWindows; }

    std::set<std::string> openWindows;
    int64_t pendingDemotion = 0;
    /// True after a promotion to regular, false after a demotion to accessory.
    std::function<void(bool)> onPolicyChange;

private:
    std::shared_ptr<ApplicationActivating> app_;
    Schedule schedule_;
    WeakSelf<ActivationPolicyController> self_{this};
};

}  // namespace daxel::ui
