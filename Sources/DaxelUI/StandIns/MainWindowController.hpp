#pragma once
// Stand-in for the main window until the main window shell is built: a placeholder window that
// names the destination it shows. Registered with the activation-policy controller while open.
// GUI thread only.

#include "DaxelUI/StandIns/ActivationPolicyController.hpp"
#include "DaxelUI/StandIns/MainWindowAvailability.hpp"
#include "DaxelUI/StandIns/MainWindowEmbeds.hpp"

#include <QWidget>

#include <memory>

namespace daxel::ui {

class MainWindowController {
public:
    MainWindowController(MainWindowEmbeds embeds, MainWindowAvailability availability,
                         ActivationPolicyController& activation);
    ~MainWindowController();

    void show(const NavigationDestination& destination);
    /// The destination shown last (dashboard before the first show).
    const NavigationDestination& destination() const { return destination_; }
    QWidget* window() const { return window_.get(); }
    bool isKey() const;
    void close();

    void setEmbeds(MainWindowEmbeds embeds) { embeds_ = std::move(embeds); }
    void updateAvailability(const MainWindowAvailability& availability) { availability_ = availability; }
    const MainWindowAvailability& availability() const { return availability_; }

private:
    MainWindowEmbeds embeds_;
    MainWindowAvailability availability_;
    ActivationPolicyController& activation_;
    NavigationDestination destination_ = NavigationDestination::dashboard();
    std::unique_ptr<QWidget> window_;
};

}  // namespace daxel::ui
