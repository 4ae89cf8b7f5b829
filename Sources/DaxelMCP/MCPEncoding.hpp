#pragma once
// Memory records as the tools return them: flat objects with snake_case keys, every key
// present (null for a missing value), dates in UTC whole seconds, confidences and scores to
// four decimals, long captured text cut at whole characters with "…".

#include <cstdint>

#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelCore/Models/Memory/Retrieval.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel::MCPEncoding {

/// Multiplied by 10000, rounded half away from zero, divided by 10000.
double rounded(double value);
/// The optional text, or null.
JSONValue textOrNull(const std::optional<std::string>& text);
/// The optional date written by MCPDates::format, or null.
JSONValue dateOrNull(const std::optional<Date>& date);
/// {"source_id", "excerpt"} per reference, in order.
JSONValue evidence(const std::vector<EvidenceRef>& refs);

/// The whole record with its text cut to `maxCharacters` user-perceived characters.
JSONValue source(const SourceRecord& record, int64_t maxCharacters);
/// A citation: id, captured_at, app (the name), window_title, url.
JSONValue sourceReference(const SourceRecord& record);
JSONValue node(const Node& node);
JSONValue memory(const Memory& memory);
JSONValue provenance(const Provenance& provenance);
JSONValue retrievedItem(const RetrievedItem& item);

}  // namespace daxel::MCPEncoding
