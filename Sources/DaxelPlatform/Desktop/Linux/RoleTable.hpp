#pragma once
// One table from AT-SPI roles to the role names the capture engine and the text inserter compare
// against: the role, the subrole and the role description an element reports.

#include <optional>
#include <string>
#include <string_view>

namespace daxel::desktop::linux_desktop {

/// What decides an element's role besides its AT-SPI role.
struct RoleFacts {
    int atspiRole = 0;            ///< an AtspiRole value
    std::string_view roleName;    ///< the unlocalised AT-SPI role name ("push button")
    bool multiLine = false;       ///< the MULTI_LINE state
    bool editable = false;        ///< the EDITABLE state
    bool isLeaf = false;          ///< no children
    bool hasTextOrName = false;   ///< a name or text contents
    std::optional<std::string> inputType;  ///< the "text-input-type" object attribute
};

struct MappedRole {
    std::string role;
    std::optional<std::string> subrole;
    std::string roleDescription;
    bool operator==(const MappedRole&) const = default;
};

MappedRole mapRole(const RoleFacts& facts);

/// Which facts beyond the AT-SPI role decide the mapping of a role, so a reader asks no more.
struct RoleNeeds {
    bool states = false;     ///< multiLine, editable and the input type
    bool leafFacts = false;  ///< isLeaf and hasTextOrName
};
RoleNeeds roleNeeds(int atspiRole);

/// Whether the role is one of the password text's: such an element is never read.
bool isPasswordRole(int atspiRole);

}  // namespace daxel::desktop::linux_desktop
