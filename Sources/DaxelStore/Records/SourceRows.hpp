#pragma once
// Rows of `source_records`: the stored evidence. The functions run inside the caller's access.

#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel::SourceRows {

/// The columns every statement that reads whole records selects, in this order.
inline constexpr std::string_view columnList =
    "id, kind, captured_at, last_seen_at, seen_count, app_bundle_id, app_name, window_title, url,\n"
    "document_path, text, content_hash, redaction_count, extraction_state, extraction_attempts,\n"
    "extracted_at, extractor_version, metadata_json";

/// The column list with every column prefixed by `alias` and a dot.
std::string columns(std::string_view alias);

/// Inserts the record with its normalised host; a seen count below 1 is stored as 1.
void insert(const SourceRecord& record, Database& db);
/// The records of the given ids in the order of the list (an id given twice comes twice), ids
/// without a row left out; slices of 500.
std::vector<SourceRecord> fetch(const std::vector<std::string>& ids, Database& db);
/// One row selected with `columnList` (under any alias).
SourceRecord decode(const Row& row);

}  // namespace daxel::SourceRows
