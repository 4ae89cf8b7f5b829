#include "DaxelUI/ViewModels/AppStatusModel/DaxelRouting.hpp"

namespace daxel::ui {

void DaxelRouting::open(const WindowRequest& request) {
    const auto* main = std::get_if<WindowRequest::MainWindow>(&request.value);
    if (!main) return;
    const auto& destination = main->destination;
    if (const auto* s = destination.as<NavigationDestination::Settings>()) {
        if (s->pane == SettingsPane::models) return showSettings(SettingsTab::models);
        if (s->pane == SettingsPane::shortcuts) return showSettings(SettingsTab::shortcuts);
        return;
    }
    if (const auto* p = destination.as<NavigationDestination::Privacy>()) {
        switch (p->pane) {
            case PrivacyPane::exclusions: return showSettings(SettingsTab::capture);
            case PrivacyPane::permissions:
            case PrivacyPane::ledger: return showSettings(SettingsTab::privacy);
            case PrivacyPane::exportAndWipe: return showSettings(SettingsTab::data);
        }
        return;
    }
    const auto section = destination.section();
    if (section == MainWindowSection::memory || section == MainWindowSection::activity) showMemoryExplorer();
}

std::vector<MainWindowSection> DaxelRouting::mainWindowSections() const {
    return {MainWindowSection::memory, MainWindowSection::settings};
}

}  // namespace daxel::ui
