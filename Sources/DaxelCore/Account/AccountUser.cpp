#include "DaxelCore/Account/AccountUser.hpp"

#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }
/// Spaces of any width and tabs: white space other than line breaks.
bool isSpaceOrTab(char32_t c) { return Text::isWhiteSpace(c) && !isLineBreak(c); }

std::string_view trimmingSpacesAndTabs(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        size_t next = begin;
        if (!isSpaceOrTab(Text::decodeCodePoint(text, next))) break;
        begin = next;
    }
    size_t end = begin;  // one past the last code point that is kept
    for (size_t at = begin; at < text.size();) {
        if (!isSpaceOrTab(Text::decodeCodePoint(text, at))) end = at;
    }
    return text.substr(begin, end - begin);
}

}  // namespace

std::string AccountUser::displayName() const {
    std::string name;
    for (const auto* part : {&firstName, &lastName}) {
        if (!*part) continue;
        auto trimmed = trimmingSpacesAndTabs(**part);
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
