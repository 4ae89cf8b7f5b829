#pragma once
// Stand-in for Rader Ivadev until its engine is built: the controller cannot be made, so Rader
// Ivadev stays off.

#include "DaxelCore/Models/MainWindow/NavigationDestination.hpp"
#include "DaxelCore/Protocols/DaxelServices.hpp"

#include <functional>
#include <memory>
#include <string>

namespace daxel::ui {

class FieldAssistController {
public:
    static std::shared_ptr<FieldAssistController> make(const DaxelServices&,
                                                       std::function<void(const WindowRequest&)> /*openWindow*/) {
        return nullptr;
    }
    std::function<void(const std::string&)> onShortcutNotice;
    void start() {}
    void stop() {}
};

}  // namespace daxel::ui
