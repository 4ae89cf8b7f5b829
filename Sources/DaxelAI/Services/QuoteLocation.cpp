#include "DaxelAI/Services/QuoteLocation.hpp"

#include "DaxelCore/Support/Regex.hpp"

namespace daxel::QuoteLocation {

EvidenceRef reference(const SourceRecord& record, std::string_view quote) {
    EvidenceRef ref{record.id, std::string(quote)};
    if (quote.empty()) return ref;
    try {
        const Regex literal(Regex::escapedPattern(quote), RegexFlags::caseInsensitive);
        if (const auto match = literal.firstMatch(record.text); match && match->range()) {
            ref.utf16Offset = static_cast<int64_t>(match->range()->location);
            ref.utf16Length = static_cast<int64_t>(match->range()->length);
        }
    } catch (const RegexError&) {
        // A search that runs into the matcher's limits leaves the position unknown.
    }
    return ref;
}

}  // namespace daxel::QuoteLocation
