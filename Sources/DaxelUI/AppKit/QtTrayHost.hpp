#pragma once
// The tray item over QSystemTrayIcon: a StatusNotifierItem on D-Bus where the desktop runs a
// watcher, else an XEmbed icon.

#include "DaxelUI/AppKit/TrayHost.hpp"

#include <memory>

namespace daxel::ui {

class QtTrayHost final : public TrayHost {
public:
    /// Made on the GUI thread; the item shows once it has a button.
    QtTrayHost();
    ~QtTrayHost() override;

    bool isAvailable() const override;
    void setButton(const TrayButton& button) override;
    void setClickHandler(ClickHandler handler) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace daxel::ui
