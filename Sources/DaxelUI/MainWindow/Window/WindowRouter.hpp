#pragma once
// Turns every window request of the application into the one window that can serve it: the
// stand-alone chat window and the field chat when they can be opened, otherwise the main window
// at the nearest destination that exists. Main actor only.

#include "DaxelUI/MainWindow/Window/MainWindowEmbeds.hpp"

#include <memory>

namespace daxel::ui {

class MainWindowPresenting {
public:
    virtual ~MainWindowPresenting() = default;
    virtual void show(const NavigationDestination& destination) = 0;
};

class WindowRouter {
public:
    WindowRouter(std::shared_ptr<MainWindowPresenting> mainWindow, DaxelServices services, MainWindowEmbeds embeds);

    void handle(const WindowRequest& request);

    /// Replaced by the application whenever its embedded builders change.
    MainWindowEmbeds embeds;
    /// Computed afresh on every use.
    MainWindowAvailability availability() const { return embeds.availability(services_); }

private:
    std::shared_ptr<MainWindowPresenting> mainWindow_;
    DaxelServices services_;
};

}  // namespace daxel::ui
