// The source record operations of the store: intake with content-hash de-duplication, the
// extraction queue and its bookkeeping, look-ups and the activity listing.

#include <set>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Records/EvidenceTable.hpp"
#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/Search/FTSQuery.hpp"

namespace daxel {

namespace {
const std::string& selectSources() {
    static const std::string sql = "SELECT " + std::string(SourceRows::columnList) + " FROM source_records";
    return sql;
}
}  // namespace

SourceInsertResult SQLiteMemoryStore::insertSource(const SourceRecord& record) {
    if (record.contentHash.empty()) throw DaxelError::invalidInput("A source record needs a content hash.");
    requireStorableDate(record.capturedAt, "capturedAt");
    requireStorableDate(record.lastSeenAt, "lastSeenAt");
    requireStorableDate(record.extractedAt, "extractedAt");
    return write([&](Database& db) {
        auto existing = db.fetchText("SELECT id FROM source_records WHERE content_hash = ?", {record.contentHash});
        if (!existing) {
            SourceRows::insert(record, db);
            return SourceInsertResult::inserted(record.id);
        }
        db.execute("UPDATE source_records\nSET last_seen_at = MAX(last_seen_at, ?), seen_count = seen_count + 1\nWHERE id = ?",
                   {record.lastSeenAt, *existing});
        return SourceInsertResult::duplicate(TypedID<SourceRecord>(*existing));
    });
}

std::optional<SourceRecord> SQLiteMemoryStore::source(const TypedID<SourceRecord>& id) {
    auto found = read([&](Database& db) { return SourceRows::fetch({id.rawValue}, db); });
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::vector<SourceRecord> SQLiteMemoryStore::sources(const std::vector<TypedID<SourceRecord>>& ids) {
    std::vector<std::string> unique;
    std::set<std::string_view> seen;
    for (const auto& id : ids)
        if (seen.insert(id.rawValue).second) unique.push_back(id.rawValue);
    if (unique.empty()) return {};
    return read([&](Database& db) { return SourceRows::fetch(unique, db); });
}

std::optional<SourceRecord> SQLiteMemoryStore::latestSource(const std::optional<std::string>& appBundleID,
                                                            const std::optional<std::string>& windowTitle,
                                                            const std::optional<std::string>& url) {
    return read([&](Database& db) {
        return db.fetchOne(selectSources() +
                               "\nWHERE app_bundle_id IS ? AND window_title IS ? AND url IS ?\n"
                               "ORDER BY last_seen_at DESC, seq DESC LIMIT 1",
                           {appBundleID, windowTitle, url}, SourceRows::decode);
    });
}

std::vector<SourceRecord> SQLiteMemoryStore::sourcesPendingExtraction(int64_t limit, int64_t maxAttempts) {
    if (limit < 1) return {};
    return read([&](Database& db) {
        return db.fetchAll(selectSources() +
                               "\nWHERE extraction_state = 'pending'\n"
                               "   OR (extraction_state = 'failed' AND extraction_attempts < ?)\n"
                               "ORDER BY captured_at ASC, seq ASC LIMIT ?",
                           {maxAttempts, limit}, SourceRows::decode);
    });
}

void SQLiteMemoryStore::setExtractionState(ExtractionState state, const std::vector<TypedID<SourceRecord>>& ids,
                                           const std::optional<std::string>& extractorVersion, Date at) {
    if (ids.empty()) return;
    std::string assignment;
    StatementArguments values{state};
    switch (state) {
        case ExtractionState::pending: assignment = "extracted_at = NULL, extractor_version = NULL"; break;
        case ExtractionState::done:
        case ExtractionState::failed:
            assignment = "extraction_attempts = extraction_attempts + 1, extracted_at = ?, extractor_version = ?";
            values.insert(values.end(), {at, extractorVersion});
            break;
        case ExtractionState::skipped:
            assignment = "extracted_at = ?, extractor_version = ?";
            values.insert(values.end(), {at, extractorVersion});
            break;
    }
    std::vector<std::string> raw;
    raw.reserve(ids.size());
    for (const auto& id : ids) raw.push_back(id.rawValue);
    write([&](Database& db) {
        for (auto slice : chunked(raw, 500))
            db.execute("UPDATE source_records SET extraction_state = ?, " + assignment + "\nWHERE id IN (" +
                           placeholders(slice.size()) + ")",
                       argumentsOf(slice, values));
    });
}

void SQLiteMemoryStore::resetExtractionAttempts(const std::vector<TypedID<SourceRecord>>& ids) {
    if (ids.empty()) return;
    std::vector<std::string> raw;
    raw.reserve(ids.size());
    for (const auto& id : ids) raw.push_back(id.rawValue);
    write([&](Database& db) {
        for (auto slice : chunked(raw, 500))
            db.execute("UPDATE source_records SET extraction_attempts = 0\nWHERE id IN (" + placeholders(slice.size()) +
                           ")",
                       argumentsOf(slice, StatementArguments{}));
    });
}

std::vector<SourceRecord> SQLiteMemoryStore::activity(const ActivityQuery& query) {
    if (query.limit < 1) return {};
    std::vector<std::string> conditions;
    StatementArguments values;
    if (query.appBundleIDs) {
        if (query.appBundleIDs->empty()) return {};
        conditions.push_back("s.app_bundle_id IN (" + placeholders(query.appBundleIDs->size()) + ")");
        for (const auto& id : *query.appBundleIDs) values.emplace_back(id);  // a std::set: ascending
    }
    if (query.before) {
        conditions.push_back("s.last_seen_at < ?");
        values.emplace_back(*query.before);
    }
    if (query.text) {
        std::string_view trimmed = Text::trimmingWhiteSpace(*query.text);
        if (!trimmed.empty()) {
            if (auto match = FTSQuery::allTerms(trimmed, true)) {
                conditions.push_back(
                    "s.seq IN (SELECT rowid FROM source_records_fts WHERE source_records_fts MATCH ?)");
                values.emplace_back(*match);
            } else {
                std::string pattern = "%" + LikePattern::escape(trimmed) + "%";
                conditions.push_back(
                    "(s.text LIKE ? ESCAPE '\\' OR s.window_title LIKE ? ESCAPE '\\' OR s.url LIKE ? ESCAPE '\\')");
                values.insert(values.end(), {pattern, pattern, pattern});
            }
        }
    }
    const std::string head = "SELECT " + SourceRows::columns("s") + " FROM source_records s\n";
    const std::string order = "\nORDER BY s.last_seen_at DESC, s.seq DESC LIMIT ?";
    auto statement = [&](std::vector<std::string> leading, StatementArguments arguments, int64_t limit) {
        leading.insert(leading.end(), conditions.begin(), conditions.end());
        arguments.insert(arguments.end(), values.begin(), values.end());
        arguments.emplace_back(limit);
        std::string sql = head;
        for (size_t i = 0; i < leading.size(); ++i) sql += (i ? " AND " : "WHERE ") + leading[i];
        return std::pair{sql + order, arguments};
    };
    if (!query.within) {
        auto [sql, arguments] = statement({}, {}, query.limit);
        return read([&, &sql = sql, &arguments = arguments](Database& db) {
            return db.fetchAll(sql, arguments, SourceRows::decode);
        });
    }
    // The records whose sightings overlap the interval are those last seen within it and those
    // whose span covers its end. The second come first in the listing (they were seen after the
    // end), found through the span index; the first are a range of the sighting index, read only
    // as far as the limit needs. Both ends of the interval therefore bound the work.
    const Date start = query.within->start, end = query.within->end();
    const double endSeconds = end.unixSeconds();
    auto [spanSQL, spanArguments] = statement(
        {"s.seq IN (SELECT id FROM source_records_spans WHERE first_seen <= ? AND last_seen >= ?)",
         "s.last_seen_at > ?", "s.captured_at <= ?"},
        {endSeconds + 1, endSeconds - 1, end, end}, query.limit);
    return read([&, &spanSQL = spanSQL, &spanArguments = spanArguments](Database& db) {
        auto out = db.fetchAll(spanSQL, spanArguments, SourceRows::decode);
        const int64_t left = query.limit - static_cast<int64_t>(out.size());
        if (left <= 0) return out;
        auto [rangeSQL, rangeArguments] = statement(
            {"s.last_seen_at >= ? AND s.last_seen_at <= ?", "s.captured_at <= ?"}, {start, end, end}, left);
        auto within = db.fetchAll(rangeSQL, rangeArguments, SourceRows::decode);
        out.insert(out.end(), std::make_move_iterator(within.begin()), std::make_move_iterator(within.end()));
        return out;
    });
}

}  // namespace daxel
