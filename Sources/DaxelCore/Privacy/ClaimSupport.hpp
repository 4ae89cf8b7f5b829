#pragma once
// Whether something a language model extracted from the user's evidence is really backed by
// it: a memory statement (a claim), or the name of an entity. Words are compared after folding
// case, typographic quotes and dashes, white space and diacritics, with a short common-prefix
// rule between words.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "DaxelCore/Models/Memory/NodeKind.hpp"
#include "DaxelCore/Models/Memory/Provenance.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Privacy/FoldedText.hpp"
#include "DaxelCore/Support/Hashing.hpp"

namespace daxel::ClaimSupport {

/// Characters taken on each side of a cited excerpt.
inline constexpr std::size_t windowRadius = 240;
/// The share of a claim's content tokens that the windows must contain.
inline constexpr double minimumContainment = 0.6;

/// The node kinds whose names may be supported like claims: events, decisions, commitments,
/// preferences and topics.
const std::set<NodeKind>& descriptiveKinds();
/// The 83 lower-case English words that never count as content tokens.
const std::set<std::string, std::less<>>& stopwords();

/// One number of a text: the written forms under which it may occur in evidence.
struct NumberToken {
    std::set<std::string> forms;
    /// A four-digit year from 1900 to 2099.
    bool isYear = false;
    bool operator==(const NumberToken&) const = default;
};
DAXEL_HASHABLE(NumberToken, forms, isYear)

/// The folded records of a batch, each folded once and shared by the checks of all its
/// candidates. Read-only once made, so it may be shared between threads.
class FoldedSources {
public:
    explicit FoldedSources(const SourceRecordMap& sources);

    struct Folded {
        FoldedText haystack;           ///< title and text
        std::optional<FoldedText> title;  ///< present when the record has a non-empty title
    };
    const Folded* find(const TypedID<SourceRecord>& id) const;
    bool empty() const noexcept { return folded_.empty(); }

private:
    std::unordered_map<TypedID<SourceRecord>, Folded> folded_;
};

/// From each referenced record, the folded text around the first occurrence of the folded
/// excerpt, `radius` characters on each side, and each record's folded title once (after its
/// first window). References without a record, an excerpt or an occurrence add nothing.
std::vector<std::string> windows(const std::vector<EvidenceRef>& refs, const SourceRecordMap& sources,
                                 std::size_t radius = windowRadius);
std::vector<std::string> windows(const std::vector<EvidenceRef>& refs, const FoldedSources& sources,
                                 std::size_t radius = windowRadius);

/// A claim is supported when one of its content tokens matches the quotes, at least
/// `containment` of them match the windows, and each of its numbers other than a year occurs
/// in the windows in some written form.
bool supports(std::string_view claim, const std::vector<std::string>& quotes, const std::vector<std::string>& windows,
              double containment = minimumContainment);

/// True when some name occurs word for word in the texts.
bool mentions(const std::vector<std::string>& names, const std::vector<std::string>& texts);

/// True when some name is mentioned in the windows or, for a descriptive kind, fully supported
/// by the quotes and windows.
bool names(const std::vector<std::string>& names, std::optional<NodeKind> kind, const std::vector<std::string>& quotes,
           const std::vector<std::string>& windows);

/// The folded, diacritic-free maximal runs of letters and numbers, in order, repeats kept.
std::vector<std::string> words(std::string_view text);
/// The words without one-character words (unless numeric), stop words and repeats.
std::vector<std::string> contentTokens(std::string_view text);
/// The text without the commas and full stops that separate groups of three digits.
std::string removingThousandsSeparators(std::string_view text);
/// One token for each word that holds a numeric character, in word order.
std::vector<NumberToken> numberForms(std::string_view text);

}  // namespace daxel::ClaimSupport
