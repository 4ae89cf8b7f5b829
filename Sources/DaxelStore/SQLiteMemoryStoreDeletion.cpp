// Deleting evidence: by identifiers, by application or web host, and by age. Each chooses the
// records inside the write transaction of the cascade that removes them, and the write-ahead
// log is emptied afterwards so that no copy of the deleted pages stays in it.

#include <set>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Records/DerivedRows.hpp"
#include "DaxelStore/Records/SourceDeletion.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel {

DeletionReport SQLiteMemoryStore::deleteSources(const std::vector<TypedID<SourceRecord>>& ids) {
    std::set<std::string> distinct;
    for (const auto& id : ids) distinct.insert(id.rawValue);
    if (distinct.empty()) return {};
    const std::vector<std::string> list(distinct.begin(), distinct.end());
    const Date now = clock_->now();
    DeletionReport report = writeInvalidatingVectors([&](Database& db) { return SourceDeletion::remove(list, now, db); });
    checkpointAfterDeletion();
    return report;
}

DeletionReport SQLiteMemoryStore::deleteSourcesFrom(const std::optional<std::string>& appBundleID,
                                                    const std::optional<std::string>& host) {
    std::string bundle = appBundleID ? std::string(Text::trimmingWhiteSpace(*appBundleID)) : std::string();
    std::string site = host ? HostNormalizer::normalizeHost(Text::trimmingWhiteSpace(*host)) : std::string();
    if (bundle.empty() && site.empty())
        throw DaxelError::invalidInput("Deleting by app or host needs an app bundle id or a host.");
    std::vector<std::string> conditions;
    StatementArguments values;
    if (!bundle.empty()) {
        conditions.push_back("app_bundle_id = ?");
        values.emplace_back(bundle);
    }
    if (!site.empty()) {
        conditions.push_back("(url_host = ? OR url_host LIKE ? ESCAPE '\\')");
        values.emplace_back(site);
        std::string pattern = "%";
        pattern += LikePattern::escape(std::string(".").append(site));
        values.emplace_back(std::move(pattern));
    }
    std::string sql = "SELECT id FROM source_records WHERE ";
    for (size_t i = 0; i < conditions.size(); ++i) {
        if (i) sql += " OR ";
        sql += conditions[i];
    }
    const Date now = clock_->now();
    DeletionReport report = writeInvalidatingVectors(
        [&](Database& db) { return SourceDeletion::remove(db.fetchTexts(sql, values), now, db); });
    checkpointAfterDeletion();
    return report;
}

DeletionReport SQLiteMemoryStore::deleteSourcesCapturedBefore(Date cutoff) {
    const Date now = clock_->now();
    DeletionReport report = writeInvalidatingVectors([&](Database& db) {
        auto ids = db.fetchTexts("SELECT id FROM source_records WHERE last_seen_at < ?", {cutoff});
        TransmissionScrub::scrubSentBefore(cutoff, db);
        return SourceDeletion::remove(ids, now, db);
    });
    checkpointAfterDeletion();
    return report;
}

bool SQLiteMemoryStore::checkpointAfterDeletion() {
    if (isReadOnly_) return true;
    // The checkpoint keeps retrying through the connection's busy handler while readers still
    // use the log, up to the busy timeout; a log it cannot empty is reported, not ignored.
    try {
        writer_->checkpoint(CheckpointMode::truncate);
        deletionCheckpointPending_ = false;
        return true;
    } catch (...) {
        deletionCheckpointPending_ = true;
        return false;
    }
}

}  // namespace daxel
