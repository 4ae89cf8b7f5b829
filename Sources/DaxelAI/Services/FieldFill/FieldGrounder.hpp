#pragma once
// The pure text functions of a field fill: word splitting and whole-word containment under the
// locale-free fold, typed candidates read from a text, the web-address key, and the grounding
// check that decides whether a proposed value is supported by a fill's numbered evidence.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "DaxelAI/Services/FieldFill/FieldQueryBuilder.hpp"

namespace daxel {

class FieldEvidence;

namespace FieldGrounder {

/// Companies and employers spoken of in a text; matched ignoring letter case.
inline constexpr std::string_view organizationCue =
    "\\b(works? (at|for)|employer|company|inc|ltd|llc|gmbh|corp|labs|technologies|pvt)\\b";

/// The typed-candidate patterns, exactly as stored.
inline constexpr std::string_view emailPattern = "[A-Za-z0-9._%+\\-]+@[A-Za-z0-9\\-]+(\\.[A-Za-z0-9\\-]+)*\\.[A-Za-z]{2,}";
inline constexpr std::string_view phonePattern = "\\+?[\\d(][\\d\\s().\\-]{5,}\\d";
inline constexpr std::string_view urlPattern =
    "(https?://[^\\s<>\"']+|www\\.[^\\s<>\"']+|\\b[a-z0-9\\-]+\\.(com|io|ai|co|org|net|dev|app|me|in|uk|de|so|xyz)(/"
    "[^\\s<>\"']*)?\\b)";
inline constexpr std::string_view postalPattern =
    "\\b(\\d{5}(-\\d{4})?|\\d{6}|\\d{3} \\d{3}|[A-Z]{1,2}\\d[A-Z\\d]? ?\\d[A-Z]{2}|[A-Z]\\d[A-Z] ?\\d[A-Z]\\d)\\b";
inline constexpr std::string_view streetPattern =
    "(?i)\\b\\d{1,5}[A-Za-z]?,?\\s+(\\w+\\s+){0,4}(street|st|road|rd|avenue|ave|lane|ln|boulevard|blvd|drive|dr|way|"
    "court|ct|place|pl|terrace|marg|nagar|layout|cross|main|square|sq)\\b";

/// The folded text split into maximal runs of letters and numbers.
std::vector<std::string> words(std::string_view text);
/// Whether the phrase's words occur as a run of whole words, in order, in the text.
bool containsWords(std::string_view phrase, std::string_view text);
/// Every typed candidate of the kind in the text, in order; names and companies have none.
std::vector<std::string> candidates(FieldFactKind kind, std::string_view text);
/// A web address without scheme, "www." and trailing slashes, lowercased.
std::string urlKey(std::string_view value);
/// Whether the text speaks of a company or an employer.
bool mentionsOrganization(std::string_view text);
/// The number of characters of the text that are numbers.
std::size_t digitCount(std::string_view text);
/// The characters of the text that are numbers, in order.
std::string digits(std::string_view text);

struct Verdict {
    bool isGrounded = false;
    /// The evidence numbers of the texts that support the value, in evidence order.
    std::vector<int64_t> numbers;
    /// What the evidence does not support.
    std::vector<std::string> unsupported;
    bool operator==(const Verdict&) const = default;
};

/// Checks the value against the evidence by the plan's grounding; `context` texts count as
/// evidence in numbers and prose modes only.
Verdict check(std::string_view value, const FieldQueryPlan& plan, const FieldEvidence& evidence,
              const std::vector<std::string>& context);
/// Whether the text contains the value, compared as the input type asks.
bool contains(std::string_view value, std::string_view text, FieldInputType type);
/// The number tokens of the text, thousands separators removed.
std::vector<std::string> numberTokens(std::string_view text);
/// The token without leading zeros ("0" for a run of zeros).
std::string canonicalNumber(std::string_view token);
std::vector<std::string> unsupportedNumbers(std::string_view value, std::string_view corpus, bool allowMonthNumbers,
                                            bool ignoreSingleDigits);
std::vector<std::string> unsupportedNames(std::string_view value, std::string_view corpus);
/// Words written with a capital letter that are never names, lowercase.
const std::unordered_set<std::string>& commonCapitalized();

/// The same checks over word lists already made, so one corpus is split once.
bool containsWords(const std::vector<std::string>& phraseWords, std::string_view joinedTextWords);
/// " " + the words joined by single spaces + " ".
std::string spaced(const std::vector<std::string>& words);

}  // namespace FieldGrounder
}  // namespace daxel
