#pragma once
// When two pieces of captured text count as the same content: the one text normalisation all
// comparisons share, the content hash of a text and of an evidence record, the canonical form of
// a web address, word shingles hashed with 64-bit FNV-1a and their Jaccard similarity.
//
// Everything here is a pure function; the hashes are stored with evidence records, so their
// inputs and encodings never change between calls or runs.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace daxel::ContentFingerprint {

/// Query parameters that carry tracking only; the canonical address drops them (compared on the
/// lower-cased name).
inline constexpr std::array<std::string_view, 8> ignoredQueryParameters = {
    "utm_source", "utm_medium", "utm_campaign", "utm_term", "utm_content", "gclid", "fbclid", "mc_eid",
};

/// Between the fields of the record hash: U+001F, the unit separator.
inline constexpr std::string_view recordFieldSeparator = "\x1F";

/// The text lower-cased (full mapping, independent of the locale), split into words at white
/// space and joined with single spaces. White space only gives the empty text.
std::string normalize(std::string_view text);

/// SHA-256 of the normalised text, 64 lower-case hexadecimal digits.
std::string hash(std::string_view text);

/// The content hash of an evidence record: SHA-256 of the bundle identifier as given, the
/// normalised window title, the canonical address and the normalised text, joined by the unit
/// separator. An absent value hashes like an empty one.
std::string hash(std::string_view text, std::optional<std::string_view> appBundleID,
                 std::optional<std::string_view> windowTitle, std::optional<std::string_view> url);

/// The address without its fragment and tracking parameters and with its host in lower case;
/// everything else stays as written. An address that cannot be split (or joined back) comes
/// back unchanged.
std::string canonicalURLString(std::string_view address);

/// 64-bit FNV-1a of the UTF-8 bytes.
std::uint64_t fnv1a(std::string_view text);

/// FNV-1a of every run of `size` consecutive words of the normalised text; a text with fewer
/// words gives one element (all of them), an empty text none. Sizes below 1 count as 1.
std::unordered_set<std::uint64_t> shingles(std::string_view text, std::int64_t size);

/// Jaccard index of the two texts' shingle sets: 1 when both are empty, 0 when only one is.
double similarity(std::string_view a, std::string_view b, std::int64_t shingleSize);

/// True when the similarity with shingles of three words is strictly below the threshold.
bool isMeaningfulChange(std::string_view from, std::string_view to, double threshold);

}  // namespace daxel::ContentFingerprint
