#include "DaxelCore/Models/Runtime/DropReason.hpp"

namespace daxel {

std::string_view DropReason::counterKey() const {
    static constexpr std::string_view keys[] = {"sensitive_app", "user_excluded_app", "user_excluded_host",
                                                "sensitive_host", "secure_field",      "private_browsing",
                                                "empty"};
    return keys[value.index()];
}

std::string_view DropReason::screenPhrase() const {
    switch (value.index()) {
        case 4: return "a password field is focused";
        case 5: return "the window is private browsing";
        case 6: return "the window exposes no readable text";
        default: return "the app or site is excluded";
    }
}

}  // namespace daxel
