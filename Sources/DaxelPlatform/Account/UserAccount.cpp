#include "DaxelPlatform/Account/UserAccount.hpp"

#include "DaxelCore/Support/Text.hpp"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace daxel::platform {

std::optional<std::string> fullNameFromGecos(std::string_view gecos) {
    if (const auto comma = gecos.find(','); comma != std::string_view::npos) gecos = gecos.substr(0, comma);
    return Text::trimmedNonEmpty(std::string(gecos));
}

std::optional<std::string> fullUserName() {
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_gecos)
        return std::nullopt;
    return fullNameFromGecos(found->pw_gecos);
}

}  // namespace daxel::platform
