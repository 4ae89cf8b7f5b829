#include "DaxelCore/Account/AccountUser.hpp"

#include "DaxelCore/Support/Text.hpp"

namespace daxel {

std::string AccountUser::displayName() const {
    std::string name;
    for (const auto* part : {&firstName, &lastName}) {
        if (!*part) continue;
        auto trimmed = Text::trimmingSpacesAndTabs(**part);
        if (trimmed.empty()) continue;
        if (!name.empty()) name += ' ';
        name += trimmed;
    }
    return name.empty() ? email : name;
}

AccountError::AccountError(Kind kind, std::string payload) : kind_(kind), payload_(std::move(payload)) {
    switch (kind) {
        case Kind::weakInput:
        case Kind::server: message_ = payload_; break;
        case Kind::invalidCredentials: message_ = "That email and password don't match."; break;
        case Kind::emailNotVerified: message_ = "Check your inbox and confirm your email first, then sign in."; break;
        case Kind::emailTaken: message_ = "There's already an account with that email. Try signing in."; break;
        case Kind::googleExpired: message_ = "The Google sign-in took too long. Try again."; break;
        case Kind::cancelled: message_ = "Sign-in was cancelled."; break;
        case Kind::offline: message_ = "Couldn't reach Daxel. Check your connection and try again."; break;
    }
}

}  // namespace daxel
