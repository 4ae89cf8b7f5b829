#include "DaxelUI/MainWindow/Navigation/MainWindowVocabulary.hpp"

namespace daxel::ui {

namespace {

struct SectionWords {
    std::string_view title;
    std::string_view symbol;
    MainWindowSectionGroup group;
};

// In the order of MainWindowSection.
constexpr SectionWords sectionWords[] = {
    {"Dashboard", "square.grid.2x2", MainWindowSectionGroup::overview},
    {"Agent Chat", "bubble.left.and.text.bubble.right", MainWindowSectionGroup::overview},
    {"Memory", "brain", MainWindowSectionGroup::knowledge},
    {"Graph", "point.3.connected.trianglepath.dotted", MainWindowSectionGroup::knowledge},
    {"Activity", "clock.arrow.circlepath", MainWindowSectionGroup::knowledge},
    {"Writing", "text.quote", MainWindowSectionGroup::knowledge},
    {"About you", "person.text.rectangle", MainWindowSectionGroup::knowledge},
    {"Wiki", "book", MainWindowSectionGroup::knowledge},
    {"Rader Ivadev", "character.cursor.ibeam", MainWindowSectionGroup::control},
    {"Privacy & Data", "hand.raised", MainWindowSectionGroup::control},
    {"Settings", "gearshape", MainWindowSectionGroup::control},
};

struct PaneWords {
    std::string_view title;
    std::string_view symbol;
};

constexpr PaneWords settingsPaneWords[] = {
    {"General", "gearshape"},  {"Models", "cpu"},    {"Shortcuts", "keyboard"},
    {"Dictation", "mic"},      {"Appearance", "circle.lefthalf.filled"}, {"About", "info.circle"},
};

constexpr PaneWords privacyPaneWords[] = {
    {"Capture", "text.viewfinder"},
    {"Permissions", "lock.shield"},
    {"Data Flow", "arrow.up.arrow.down"},
    {"Export & Delete", "externaldrive"},
};

}  // namespace

std::string_view title(MainWindowSectionGroup group) {
    switch (group) {
        case MainWindowSectionGroup::overview: return "Daxel";
        case MainWindowSectionGroup::knowledge: return "Knowledge";
        case MainWindowSectionGroup::control: break;
    }
    return "Control";
}

std::string_view title(MainWindowSection section) { return sectionWords[static_cast<int>(section)].title; }
std::string_view symbolName(MainWindowSection section) { return sectionWords[static_cast<int>(section)].symbol; }
MainWindowSectionGroup group(MainWindowSection section) { return sectionWords[static_cast<int>(section)].group; }

NavigationDestination defaultDestination(MainWindowSection section) {
    using D = NavigationDestination;
    switch (section) {
        case MainWindowSection::dashboard: return D::dashboard();
        case MainWindowSection::chat: return D::chat();
        case MainWindowSection::memory: return D::memoryList();
        case MainWindowSection::graph: return D::graph();
        case MainWindowSection::activity: return D::activity();
        case MainWindowSection::writing: return D::writing();
        case MainWindowSection::aboutYou: return D::aboutYou();
        case MainWindowSection::wiki: return D::wiki();
        case MainWindowSection::fieldAssist: return D::fieldAssist();
        case MainWindowSection::privacy: return D::privacy(PrivacyPane::exclusions);
        case MainWindowSection::settings: break;
    }
    return D::settings(SettingsPane::general);
}

std::string_view title(SettingsPane pane) { return settingsPaneWords[static_cast<int>(pane)].title; }
std::string_view symbolName(SettingsPane pane) { return settingsPaneWords[static_cast<int>(pane)].symbol; }
std::string_view title(PrivacyPane pane) { return privacyPaneWords[static_cast<int>(pane)].title; }
std::string_view symbolName(PrivacyPane pane) { return privacyPaneWords[static_cast<int>(pane)].symbol; }

std::string title(const NavigationDestination& destination) {
    if (destination.as<NavigationDestination::MemoryItem>()) return "Memory";
    if (destination.as<NavigationDestination::Entity>()) return "Entity";
    if (auto* p = destination.as<NavigationDestination::Privacy>())
        return "Privacy & Data › " + std::string(title(p->pane));
    if (auto* s = destination.as<NavigationDestination::Settings>())
        return "Settings › " + std::string(title(s->pane));
    return std::string(title(destination.section()));
}

NavigationDestination destination(SettingsTab tab) {
    using D = NavigationDestination;
    switch (tab) {
        case SettingsTab::privacy: return D::privacy(PrivacyPane::permissions);
        case SettingsTab::capture: return D::privacy(PrivacyPane::exclusions);
        case SettingsTab::models: return D::settings(SettingsPane::models);
        case SettingsTab::shortcuts: return D::settings(SettingsPane::shortcuts);
        case SettingsTab::data: break;
    }
    return D::privacy(PrivacyPane::exportAndWipe);
}

std::optional<SettingsTab> settingsTab(const NavigationDestination& destination) {
    if (auto* s = destination.as<NavigationDestination::Settings>()) {
        if (s->pane == SettingsPane::models) return SettingsTab::models;
        if (s->pane == SettingsPane::shortcuts) return SettingsTab::shortcuts;
        return std::nullopt;
    }
    if (auto* p = destination.as<NavigationDestination::Privacy>()) {
        switch (p->pane) {
            case PrivacyPane::exclusions: return SettingsTab::capture;
            case PrivacyPane::permissions:
            case PrivacyPane::ledger: return SettingsTab::privacy;
            case PrivacyPane::exportAndWipe: return SettingsTab::data;
        }
    }
    return std::nullopt;
}

}  // namespace daxel::ui
