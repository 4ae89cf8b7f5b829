#pragma once
// Where a model's quote stands in a record's text, for the offsets of an evidence reference.

#include <optional>
#include <string_view>

#include "DaxelCore/Models/Memory/Provenance.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"

namespace daxel::QuoteLocation {

/// The reference to `record` with `quote` as its excerpt and, when the quote is not empty and
/// occurs in the record's text (letter case ignored), the UTF-16 offset and length of its first
/// occurrence.
EvidenceRef reference(const SourceRecord& record, std::string_view quote);

}  // namespace daxel::QuoteLocation
