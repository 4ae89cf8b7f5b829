#include "DaxelCore/Privacy/SecureFieldPolicy.hpp"

#include <string>

#include "DaxelCore/Support/Text.hpp"

namespace daxel::SecureFieldPolicy {

bool isSecure(std::optional<std::string_view> role, std::optional<std::string_view> subrole,
              std::optional<std::string_view> roleDescription) {
    if (role == secureTextFieldRole || subrole == secureTextFieldRole) return true;
    if (!roleDescription) return false;
    const std::string lower = Text::lowercased(*roleDescription);
    return lower.find("secure text") != std::string::npos || lower.find("password") != std::string::npos;
}

}  // namespace daxel::SecureFieldPolicy
