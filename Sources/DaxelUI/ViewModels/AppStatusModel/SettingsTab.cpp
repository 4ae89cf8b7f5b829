#include "DaxelUI/ViewModels/AppStatusModel/SettingsTab.hpp"

namespace daxel::ui::SettingsTabs {

namespace {

struct Row {
    std::string_view raw, title, symbol;
};

constexpr Row rows[] = {
    {"privacy", "Privacy", "hand.raised"}, {"capture", "Capture", "text.viewfinder"}, {"models", "Models", "cpu"},
    {"shortcuts", "Shortcuts", "keyboard"}, {"data", "Data", "externaldrive"},
};

const Row& row(SettingsTab tab) { return rows[static_cast<int>(tab)]; }

}  // namespace

std::string_view rawValue(SettingsTab tab) { return row(tab).raw; }
std::string_view title(SettingsTab tab) { return row(tab).title; }
std::string_view symbolName(SettingsTab tab) { return row(tab).symbol; }

std::optional<SettingsTab> fromRawValue(std::string_view raw) {
    for (auto tab : allCases)
        if (row(tab).raw == raw) return tab;
    return std::nullopt;
}

}  // namespace daxel::ui::SettingsTabs
