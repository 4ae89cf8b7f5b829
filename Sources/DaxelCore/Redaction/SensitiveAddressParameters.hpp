#pragma once
// The address parameters whose values are secrets, and the bare placeholder that takes the place
// of a removed value inside an address. They belong to the URL sanitizer and are shared with the
// redaction catalogue, which builds its address-parameter rule from the names.

#include <set>
#include <string>
#include <string_view>

namespace daxel::URLSanitizer {

/// Replaces every removed value in an address; bare, so the address stays valid.
inline constexpr std::string_view placeholder = "REDACTED";

/// The 32 sensitive parameter names, all lower case; built once on first use.
const std::set<std::string, std::less<>>& sensitiveQueryNames();

/// True when the name, lower-cased, is one of `sensitiveQueryNames()`.
bool isSensitiveQueryName(std::string_view name);

}  // namespace daxel::URLSanitizer
