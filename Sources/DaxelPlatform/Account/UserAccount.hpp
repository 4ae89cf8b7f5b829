#pragma once
// The logged-in user's account as the system's user database has it.

#include <optional>
#include <string>
#include <string_view>

namespace daxel::platform {

/// The full name of the logged-in user's account: the account database's GECOS field up to its
/// first comma, trimmed; none when that is empty or the account cannot be read.
std::optional<std::string> fullUserName();

/// The full name a GECOS field holds: the text before its first comma, trimmed; none when empty.
std::optional<std::string> fullNameFromGecos(std::string_view gecos);

}  // namespace daxel::platform
