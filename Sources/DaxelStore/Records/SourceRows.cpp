#include "DaxelStore/Records/SourceRows.hpp"

#include <algorithm>
#include <unordered_map>

#include "DaxelCore/Support/URLComponents.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Records/EvidenceTable.hpp"

namespace daxel::SourceRows {

std::string columns(std::string_view alias) { return prefixedColumns(columnList, alias); }

void insert(const SourceRecord& r, Database& db) {
    static const std::string sql = "INSERT INTO source_records (" + std::string(columnList) +
                                   ", url_host)\nVALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    db.execute(sql, {r.id, r.kind, r.capturedAt, r.lastSeenAt, std::max<int64_t>(r.seenCount, 1), r.app.bundleID,
                     r.app.name, r.windowTitle, r.url, r.documentPath, r.text, r.contentHash, r.redactionCount,
                     r.extractionState, r.extractionAttempts, r.extractedAt, r.extractorVersion,
                     JSONColumn::encode(r.metadata), HostNormalizer::host(r.url)});
}

SourceRecord decode(const Row& row) {
    SourceRecord r;
    r.id = TypedID<SourceRecord>(row.text("id"));
    r.kind = decodeRaw<SourceKind>(row.textView("kind"));
    r.capturedAt = row.date("captured_at");
    r.lastSeenAt = row.date("last_seen_at");
    r.seenCount = row.int64("seen_count");
    r.app = AppIdentity{row.optionalText("app_bundle_id"), row.text("app_name"), std::nullopt};
    r.windowTitle = row.optionalText("window_title");
    if (auto url = row.optionalText("url"); url && URLComponents::parse(*url)) r.url = std::move(url);
    r.documentPath = row.optionalText("document_path");
    r.text = row.text("text");
    r.contentHash = row.text("content_hash");
    r.redactionCount = row.int64("redaction_count");
    r.extractionState = decodeRaw<ExtractionState>(row.textView("extraction_state"));
    r.extractionAttempts = row.int64("extraction_attempts");
    r.extractedAt = row.optionalDate("extracted_at");
    r.extractorVersion = row.optionalText("extractor_version");
    r.metadata = JSONColumn::decode<std::map<std::string, std::string>>(row.textView("metadata_json"));
    return r;
}

std::vector<SourceRecord> fetch(const std::vector<std::string>& ids, Database& db) {
    std::unordered_map<std::string, SourceRecord> found;
    for (auto slice : chunked(ids, 500)) {
        db.forEachRow("SELECT " + std::string(columnList) + " FROM source_records WHERE id IN (" +
                          placeholders(slice.size()) + ")",
                      argumentsOf(slice), [&](const Row& row) {
                          SourceRecord r = decode(row);
                          std::string key = r.id.rawValue;
                          found.insert_or_assign(std::move(key), std::move(r));
                      });
    }
    std::vector<SourceRecord> out;
    for (const auto& id : ids)
        if (auto it = found.find(id); it != found.end()) out.push_back(it->second);
    return out;
}

}  // namespace daxel::SourceRows
