#pragma once
// Texts of the setup window that depend on the model's state.

#include "DaxelCore/Account/AccountUser.hpp"

#include <optional>
#include <string>

namespace daxel::ui::SetupTexts {

/// "You're in", then ", " and the first name (or the display name's first word) when there is
/// an account, then ".".
std::string permissionTitle(const std::optional<AccountUser>& account);

inline constexpr const char* accessibilityNote =
    "You can continue now, but nothing is learned until Accessibility is allowed.";
inline constexpr const char* unavailable = "Sign-in isn't available in this build.";

}  // namespace daxel::ui::SetupTexts
