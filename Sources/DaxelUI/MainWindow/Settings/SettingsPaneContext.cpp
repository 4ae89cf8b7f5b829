#include "DaxelUI/MainWindow/Settings/SettingsPaneContext.hpp"

#include "DaxelPlatform/Desktop/Linux/ApplicationIdentity.hpp"
#include "DaxelPlatform/Desktop/Linux/LinuxWorkspace.hpp"
#include "DaxelUI/Lifecycle/AccessibilityPermission.hpp"
#include "DaxelUI/Lifecycle/InputMonitoringPermission.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QPalette>

namespace daxel::ui {

SettingsPaneContext SettingsPaneContext::system() {
    return {
        std::make_shared<desktop::linux_desktop::LinuxWorkspace>(),
        {[] { return InputMonitoringPermission::isGranted(); }, [] { InputMonitoringPermission::request(); }},
        [] {
            return std::make_unique<SystemAppearance>([] {
                return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
            });
        },
        [](const std::string& url) { return openSystemSettingsURL(url); },
        {},
        [](const std::string& bundleID) {
            using namespace desktop::linux_desktop;
            return localizedApplicationName(bundleID, applicationFolders(), messagesLocale());
        },
        std::make_shared<QtFolderChooser>(),
        [](const std::string& text) {
            if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(QString::fromStdString(text));
        },
    };
}

}  // namespace daxel::ui
