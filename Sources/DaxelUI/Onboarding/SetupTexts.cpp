#include "DaxelUI/Onboarding/SetupTexts.hpp"

namespace daxel::ui::SetupTexts {

namespace {

std::string greetingName(const AccountUser& account) {
    if (account.firstName && !account.firstName->empty()) return *account.firstName;
    // The display name's first word: split at spaces, empty pieces skipped.
    const std::string name = account.displayName();
    const auto begin = name.find_first_not_of(' ');
    if (begin == std::string::npos) return {};
    return name.substr(begin, name.find(' ', begin) - begin);
}

}  // namespace

std::string permissionTitle(const std::optional<AccountUser>& account) {
    std::string title = "You're in";
    if (account) {
        if (auto name = greetingName(*account); !name.empty()) title += ", " + name;
    }
    return title + ".";
}

}  // namespace daxel::ui::SetupTexts
