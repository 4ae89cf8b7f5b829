#include "DaxelCore/Voice/VoicePattern.hpp"

#include "DaxelCore/Support/Regex.hpp"

namespace daxel {

VoicePattern::VoicePattern(std::string_view pattern) {
    try {
        regex_ = std::make_unique<const Regex>(pattern);
    } catch (const RegexError&) {
    }
}

VoicePattern::~VoicePattern() = default;

bool VoicePattern::found(std::string_view text) const {
    if (!regex_) return false;
    try {
        return regex_->isMatch(text);
    } catch (const RegexError&) {
        return false;
    }
}

std::size_t VoicePattern::count(std::string_view text) const {
    if (!regex_) return 0;
    try {
        return regex_->matches(text).size();
    } catch (const RegexError&) {
        return 0;
    }
}

std::string VoicePattern::removing(std::string_view text) const {
    if (!regex_) return std::string(text);
    try {
        return regex_->replacingMatches(text, "");
    } catch (const RegexError&) {
        return std::string(text);
    }
}

}  // namespace daxel
