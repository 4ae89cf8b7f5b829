#pragma once
// The two append-and-amend logs of the memory database: the data-flow ledger of every request
// to a language-model provider, and one entry per extraction batch.

#include <string>
#include <string_view>

#include "DaxelCore/Models/Memory/ExtractionRun.hpp"
#include "DaxelCore/Models/Transmission/OutboundTransmission.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel {

namespace TransmissionPreview {
/// The most UTF-8 bytes of a stored preview.
inline constexpr size_t limitBytes = 4096;
/// The longest prefix of whole characters of at most `limit` bytes; nothing marks the cut.
std::string cap(std::string_view text, size_t limit = limitBytes);
/// A ledger text as it is stored: every secret the credential redactor finds replaced. When
/// the text cannot be checked it is not stored at all: `uncheckedMarker` stands in its place.
std::string redacted(std::string_view text);
inline constexpr std::string_view uncheckedMarker = OutboundTransmission::withheldPreview;
}  // namespace TransmissionPreview

namespace TransmissionRows {
inline constexpr std::string_view columnList =
    "id, occurred_at, provider_id, provider_name, endpoint_host, is_local, model_id, purpose, byte_count,\n"
    "       payload_preview, included_source_ids, outcome, error_description, input_tokens, output_tokens";
/// Inserts or wholly replaces the entry, its preview redacted and capped and its error redacted.
void upsert(const OutboundTransmission& entry, Database& db);
OutboundTransmission decode(const Row& row);
}  // namespace TransmissionRows

namespace ExtractionRunRows {
inline constexpr std::string_view columnList =
    "id, started_at, finished_at, model_id, extractor_version, source_ids_json, accepted_entities,\n"
    "       accepted_edges, accepted_memories, rejected_count, status, error";
void upsert(const ExtractionRun& run, Database& db);
ExtractionRun decode(const Row& row);
}  // namespace ExtractionRunRows

}  // namespace daxel
