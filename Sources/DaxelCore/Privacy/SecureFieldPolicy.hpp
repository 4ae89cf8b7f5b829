#pragma once
// The rule that decides from an accessibility element's role, subrole and role description
// whether it is a password field.

#include <optional>
#include <string_view>

namespace daxel::SecureFieldPolicy {

inline constexpr std::string_view secureTextFieldRole = "AXSecureTextField";

/// The role or subrole names a secure text field (exactly), or the lower-cased role
/// description contains "secure text" or "password".
bool isSecure(std::optional<std::string_view> role, std::optional<std::string_view> subrole,
              std::optional<std::string_view> roleDescription);

}  // namespace daxel::SecureFieldPolicy
