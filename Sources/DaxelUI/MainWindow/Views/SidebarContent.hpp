#pragma once
// What the sidebar and its footer show, as plain values: the section rows in their groups with
// their hover help, and the account row's texts.

#include "DaxelCore/Account/AccountUser.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowAvailability.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowVocabulary.hpp"

#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

struct SidebarRow {
    MainWindowSection section;
    std::string title;
    std::string symbolName;
    /// The title, then " (⌘" and the key and ")" when the section has a key.
    std::string help;
    bool operator==(const SidebarRow&) const = default;
};

struct SidebarGroup {
    MainWindowSectionGroup group;
    /// None for the overview group.
    std::optional<std::string> header;
    std::vector<SidebarRow> rows;
    bool operator==(const SidebarGroup&) const = default;
};

namespace SidebarContent {

/// The groups in order; a group without rows is left out with its header.
std::vector<SidebarGroup> groups(const MainWindowAvailability& availability);
std::string help(MainWindowSection section);

}  // namespace SidebarContent

/// The account row of the sidebar's footer.
struct AccountRowText {
    /// The display name's first character, upper-cased; "?" without a user or a name.
    std::string initial;
    /// The display name, or "Not signed in".
    std::string name;
    /// Only when it differs from the display name.
    std::optional<std::string> email;
    std::string accessibilityLabel;

    static AccountRowText of(const std::optional<AccountUser>& user);
    bool operator==(const AccountRowText&) const = default;
};

}  // namespace daxel::ui
