#pragma once
// The numbered, token-budgeted evidence of one retrieval, with one header, an excerpted text and
// a citation per entry, near-duplicate texts dropped.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "DaxelCore/Models/Memory/Recall.hpp"
#include "DaxelCore/Models/Memory/Retrieval.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/Hashing.hpp"

namespace daxel {

namespace TokenEstimator {
/// Four Unicode scalars to a token, rounded up: (scalars + 3) / 4.
int64_t estimate(std::string_view text);
}  // namespace TokenEstimator

struct EvidenceEntry {
    int64_t number = 0;  ///< from 1, without gaps over the kept entries
    RetrievedItem item;
    std::string header;
    std::string text;
    std::optional<Citation> citation;
    int64_t estimatedTokens = 0;

    bool operator==(const EvidenceEntry&) const = default;
};
DAXEL_HASHABLE(EvidenceEntry, number, item, header, text, citation, estimatedTokens)

struct EvidenceBundle {
    std::vector<EvidenceEntry> entries;
    int64_t omittedCount = 0;
    int64_t estimatedTokens = 0;
    int64_t tokenBudget = 0;

    /// The entries' citations, in entry order.
    std::vector<Citation> citations() const;
    bool isEmpty() const { return entries.empty(); }
    /// "[n] header\ntext" per entry, separated by one blank line.
    std::string rendered() const;

    bool operator==(const EvidenceBundle&) const = default;
};
DAXEL_HASHABLE(EvidenceBundle, entries, omittedCount, estimatedTokens, tokenBudget)

class EvidenceBundleBuilder {
public:
    /// `timeZone` is the zone in which header times are written.
    EvidenceBundleBuilder(int64_t tokenBudget, int64_t maxEntryTokens, int64_t minEntryTokens, int64_t maxEntries,
                          TimeZone timeZone);

    EvidenceBundle build(const std::vector<RetrievedItem>& items,
                         const std::unordered_map<TypedID<SourceRecord>, SourceRecord>& sources,
                         const std::vector<std::string>& terms) const;

    int64_t tokenBudget() const { return tokenBudget_; }

private:
    std::string header(const RetrievedItem& item) const;
    static std::string entryText(const RetrievedItem& item,
                                 const std::unordered_map<TypedID<SourceRecord>, SourceRecord>& sources,
                                 const std::vector<std::string>& terms, int64_t maxCharacters);

    int64_t tokenBudget_;
    int64_t maxEntryTokens_;
    int64_t minEntryTokens_;
    int64_t maxEntries_;
    TimeZone timeZone_;
};

}  // namespace daxel
