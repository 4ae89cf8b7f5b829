#pragma once
// Keeps only the evidence references whose excerpt really occurs in the cited record's title or
// text, after both sides are folded to one form that ignores letter case, white space and
// typographic quotes and dashes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/Memory/Provenance.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"

namespace daxel::EvidenceGrounding {

/// The least number of characters a folded excerpt needs to count as evidence.
inline constexpr std::size_t minimumExcerptLength = 8;

/// Typographic single and double quotes and en and em dashes made plain, full lower case,
/// words split on white space and joined with one space. Diacritics are kept.
std::string fold(std::string_view text);

/// True when the reference's excerpt, folded, has at least eight characters and occurs in the
/// folded title and text of the record it names.
bool isGrounded(const EvidenceRef& ref, const SourceRecordMap& sources);

/// The grounded references in their given order, duplicates kept.
std::vector<EvidenceRef> groundedRefs(const std::vector<EvidenceRef>& refs, const SourceRecordMap& sources);

}  // namespace daxel::EvidenceGrounding
