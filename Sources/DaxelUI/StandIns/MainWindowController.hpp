#pragma once
// Stand-in for the main window's owner until the main window's views are built: a placeholder
// window that names the destination it shows, registered with the activation-policy controller
// while open. GUI thread only.

#include "DaxelUI/MainWindow/Window/ActivationPolicyController.hpp"
#include "DaxelUI/MainWindow/Window/WindowRouter.hpp"

#include <QWidget>

#include <memory>

namespace daxel::ui {

class MainWindowController final : public MainWindowPresenting {
public:
    MainWindowController(MainWindowEmbeds embeds, MainWindowAvailability availability,
                         ActivationPolicyController& activation);
    ~MainWindowController() override;

    void show(const NavigationDestination& destination) override;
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
