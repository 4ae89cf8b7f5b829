#pragma once
// Citation markers in a message's text ("[2]", "[1, 3]") count from 1 into the message's
// citations; when citations are dropped the markers are rewritten to the positions that remain.

#include <map>
#include <string>
#include <string_view>

namespace daxel::CitationRenumbering {

/// Every marker's numbers mapped through `map` (old position to new), unmapped numbers and
/// repeats dropped, written "[a, b]"; a marker left empty is removed with one space before it.
/// Brackets holding anything but one- to three-digit numbers and commas are left as written.
std::string apply(const std::map<int, int>& map, std::string_view text);

}  // namespace daxel::CitationRenumbering
