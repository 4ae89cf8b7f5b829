#include "DaxelPlatform/Desktop/Linux/RoleTable.hpp"

#include <atspi/atspi.h>

#include <unordered_map>

namespace daxel::desktop::linux_desktop {

namespace {

/// Roles whose meaning has one name whatever the element's state.
const std::unordered_map<int, std::string_view>& fixedRoles() {
    static const std::unordered_map<int, std::string_view> table = {
        {ATSPI_ROLE_APPLICATION, "AXApplication"},
        {ATSPI_ROLE_FRAME, "AXWindow"},
        {ATSPI_ROLE_WINDOW, "AXWindow"},
        {ATSPI_ROLE_DIALOG, "AXWindow"},
        {ATSPI_ROLE_DOCUMENT_WEB, "AXWebArea"},
        {ATSPI_ROLE_HEADING, "AXHeading"},
        {ATSPI_ROLE_LINK, "AXLink"},
        {ATSPI_ROLE_PUSH_BUTTON, "AXButton"},
        {ATSPI_ROLE_TOGGLE_BUTTON, "AXButton"},
        {ATSPI_ROLE_PUSH_BUTTON_MENU, "AXMenuButton"},
        {ATSPI_ROLE_COMBO_BOX, "AXComboBox"},
        {ATSPI_ROLE_CHECK_BOX, "AXCheckBox"},
        {ATSPI_ROLE_RADIO_BUTTON, "AXRadioButton"},
        {ATSPI_ROLE_MENU_BAR, "AXMenuBar"},
        {ATSPI_ROLE_MENU, "AXMenu"},
        {ATSPI_ROLE_MENU_ITEM, "AXMenuItem"},
        {ATSPI_ROLE_CHECK_MENU_ITEM, "AXMenuItem"},
        {ATSPI_ROLE_RADIO_MENU_ITEM, "AXMenuItem"},
        {ATSPI_ROLE_TEAROFF_MENU_ITEM, "AXMenuItem"},
        {ATSPI_ROLE_SCROLL_BAR, "AXScrollBar"},
        {ATSPI_ROLE_IMAGE, "AXImage"},
        {ATSPI_ROLE_ICON, "AXImage"},
        {ATSPI_ROLE_TOOL_BAR, "AXToolbar"},
        {ATSPI_ROLE_TABLE, "AXTable"},
        {ATSPI_ROLE_TREE, "AXOutline"},
        {ATSPI_ROLE_TREE_TABLE, "AXOutline"},
        {ATSPI_ROLE_LIST, "AXList"},
        {ATSPI_ROLE_LIST_BOX, "AXList"},
        {ATSPI_ROLE_SEPARATOR, "AXSplitter"},
        {ATSPI_ROLE_SLIDER, "AXSlider"},
        {ATSPI_ROLE_SPIN_BUTTON, "AXIncrementor"},
        {ATSPI_ROLE_LABEL, "AXStaticText"},
        {ATSPI_ROLE_STATIC, "AXStaticText"},
    };
    return table;
}

}  // namespace

bool isPasswordRole(int atspiRole) { return atspiRole == ATSPI_ROLE_PASSWORD_TEXT; }

RoleNeeds roleNeeds(int atspiRole) {
    switch (atspiRole) {
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_TERMINAL:
    case ATSPI_ROLE_FORM:
        return {false, false};
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_EDITBAR:
        return {true, true};
    case ATSPI_ROLE_COMBO_BOX:
        return {true, false};
    default:
        return {false, !fixedRoles().count(atspiRole)};
    }
}

MappedRole mapRole(const RoleFacts& facts) {
    MappedRole mapped;
    mapped.roleDescription = std::string(facts.roleName);
    if (facts.inputType && !facts.inputType->empty())
        mapped.roleDescription = *facts.inputType + " " + mapped.roleDescription;
    const bool search = facts.inputType && *facts.inputType == "search";
    switch (facts.atspiRole) {
    case ATSPI_ROLE_PASSWORD_TEXT:
        // As the desktop of this design reports password fields.
        mapped.role = "AXTextField";
        mapped.subrole = "AXSecureTextField";
        return mapped;
    case ATSPI_ROLE_TERMINAL:
        mapped.role = "AXTextArea";
        mapped.subrole = "AXTerminal";
        return mapped;
    case ATSPI_ROLE_FORM:
        mapped.role = "AXGroup";
        mapped.subrole = "AXLandmarkForm";
        return mapped;
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_EDITBAR:
        if (facts.atspiRole == ATSPI_ROLE_ENTRY || facts.editable) {
            mapped.role = facts.multiLine ? "AXTextArea" : "AXTextField";
            if (search) mapped.subrole = "AXSearchField";
            return mapped;
        }
        break;
    default:
        if (auto found = fixedRoles().find(facts.atspiRole); found != fixedRoles().end()) {
            mapped.role = std::string(found->second);
            if (search && facts.atspiRole == ATSPI_ROLE_COMBO_BOX) mapped.subrole = "AXSearchField";
            return mapped;
        }
    }
    mapped.role = facts.isLeaf && facts.hasTextOrName ? "AXStaticText" : "AXGroup";
    return mapped;
}

}  // namespace daxel::desktop::linux_desktop
