#include "DaxelUI/MainWindow/Views/WindowMenuButtonItems.hpp"

#include "DaxelUI/MainWindow/Navigation/MainWindowVocabulary.hpp"

#include <algorithm>

namespace daxel::ui::DaxelWindowMenuButton {

std::vector<MainWindowSection> menuItems(const std::vector<MainWindowSection>& sections) {
    static constexpr MainWindowSection offered[] = {MainWindowSection::dashboard, MainWindowSection::chat,
                                                    MainWindowSection::memory, MainWindowSection::graph,
                                                    MainWindowSection::settings};
    std::vector<MainWindowSection> out;
    for (auto s : offered)
        if (std::find(sections.begin(), sections.end(), s) != sections.end()) out.push_back(s);
    return out;
}

WindowRequest clickRequest() { return WindowRequest::mainWindow(NavigationDestination::dashboard()); }

WindowRequest request(MainWindowSection section) { return WindowRequest::mainWindow(defaultDestination(section)); }

}  // namespace daxel::ui::DaxelWindowMenuButton
