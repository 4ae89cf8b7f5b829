#include "DaxelPipeline/Intake/ContextKey.hpp"

#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

/// Just after the counter whose opening bracket is the `open`-th character, or none.
std::optional<std::size_t> counterEnd(const std::vector<std::string_view>& chars, std::size_t open) {
    const std::string_view closing = chars[open] == "(" ? ")" : "]";
    std::size_t at = open + 1, digits = 0;
    while (at < chars.size() && chars[at].size() == 1 && chars[at][0] >= '0' && chars[at][0] <= '9') ++at, ++digits;
    if (at >= chars.size() || digits < 1 || digits > 5) return std::nullopt;
    if (chars[at] == "+" && ++at >= chars.size()) return std::nullopt;
    if (chars[at] != closing) return std::nullopt;
    return at + 1;
}

}  // namespace

ContextKey::ContextKey(const AppIdentity& identity, const std::optional<std::string>& windowTitle,
                       const std::optional<std::string>& address)
    : app(identity.bundleID ? *identity.bundleID : identity.name),
      title(stableTitle(windowTitle.value_or(""))),
      url(address ? ContentFingerprint::canonicalURLString(*address) : "") {}

std::string ContextKey::stableTitle(std::string_view title) {
    const std::vector<std::string_view> chars = Text::graphemes(title);
    std::string kept;
    for (std::size_t i = 0; i < chars.size();) {
        if (chars[i] == "(" || chars[i] == "[")
            if (auto end = counterEnd(chars, i)) {
                i = *end;
                continue;
            }
        if (chars[i] != "\u2022" && chars[i] != "\u25CF") kept += chars[i];
        ++i;
    }
    return ContentFingerprint::normalize(kept);
}

}  // namespace daxel
