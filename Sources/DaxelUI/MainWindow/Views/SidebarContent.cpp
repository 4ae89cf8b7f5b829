#include "DaxelUI/MainWindow/Views/SidebarContent.hpp"

#include "DaxelCore/Support/Text.hpp"

namespace daxel::ui {

std::string SidebarContent::help(MainWindowSection section) {
    std::string text(title(section));
    if (auto key = commandKey(section)) text += " (⌘" + *key + ")";
    return text;
}

std::vector<SidebarGroup> SidebarContent::groups(const MainWindowAvailability& availability) {
    std::vector<SidebarGroup> out;
    for (auto g : allCases<MainWindowSectionGroup>()) {
        SidebarGroup entry{g, std::nullopt, {}};
        if (g != MainWindowSectionGroup::overview) entry.header = std::string(title(g));
        for (auto s : availability.sections())
            if (group(s) == g)
                entry.rows.push_back({s, std::string(title(s)), std::string(symbolName(s)), help(s)});
        if (!entry.rows.empty()) out.push_back(std::move(entry));
    }
    return out;
}

AccountRowText AccountRowText::of(const std::optional<AccountUser>& user) {
    if (!user) return {"?", "Not signed in", std::nullopt, "Not signed in"};
    const std::string name = user->displayName();
    AccountRowText row;
    row.initial = name.empty() ? "?" : Text::uppercased(Text::graphemePrefix(name, 1));
    row.name = name;
    if (user->email != name) row.email = user->email;
    row.accessibilityLabel = "Signed in as " + user->email;
    return row;
}

}  // namespace daxel::ui
