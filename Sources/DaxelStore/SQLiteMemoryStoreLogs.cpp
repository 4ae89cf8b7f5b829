// The transmission ledger and the extraction-run log of the store.

#include "DaxelStore/Records/OperationLogs.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel {

void SQLiteMemoryStore::recordTransmission(const OutboundTransmission& entry) {
    write([&](Database& db) { TransmissionRows::upsert(entry, db); });
}

std::vector<OutboundTransmission> SQLiteMemoryStore::transmissions(int64_t limit, const std::optional<Date>& before) {
    if (limit < 1) return {};
    std::string sql = "SELECT " + std::string(TransmissionRows::columnList) + "\nFROM outbound_transmissions";
    StatementArguments args;
    if (before) {
        sql += " WHERE occurred_at < ?";
        args.emplace_back(*before);
    }
    sql += " ORDER BY occurred_at DESC, id LIMIT ?";
    args.emplace_back(limit);
    return read([&](Database& db) { return db.fetchAll(sql, args, TransmissionRows::decode); });
}

void SQLiteMemoryStore::recordExtractionRun(const ExtractionRun& run) {
    write([&](Database& db) { ExtractionRunRows::upsert(run, db); });
}

std::vector<ExtractionRun> SQLiteMemoryStore::extractionRuns(int64_t limit) {
    if (limit < 1) return {};
    return read([&](Database& db) {
        return db.fetchAll("SELECT " + std::string(ExtractionRunRows::columnList) +
                               "\nFROM extraction_runs ORDER BY started_at DESC, id LIMIT ?",
                           {limit}, ExtractionRunRows::decode);
    });
}

}  // namespace daxel
