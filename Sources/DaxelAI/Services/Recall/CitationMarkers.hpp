#pragma once
// The citation markers a model writes into an answer: a number or a comma-separated list of
// numbers in square brackets, such as [3] or [1, 4]. Read them, and clean an answer of numbers
// that point to no evidence.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::CitationMarkers {

/// Every number inside a citation marker ("[3]", "[1, 4]"), without repeats, in order of first
/// appearance.
std::vector<int64_t> numbers(std::string_view text);
/// The text with the numbers outside `valid` removed from its markers; a marker left without
/// numbers is deleted with the space before it. No marker of the result names a number outside
/// `valid`, not even one that such a deletion forms from the text around it, and a marker deleted
/// from inside a bracketed list leaves no empty element of it behind ("[[9], 9]" goes whole).
std::string removingInvalid(std::string_view text, const std::set<int64_t>& valid);

}  // namespace daxel::CitationMarkers
