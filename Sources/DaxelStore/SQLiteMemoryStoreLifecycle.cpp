// The whole-store operations: wipe, the figures about the database, export and import.

#include "DaxelStore/Database/FileProtection.hpp"
#include "DaxelStore/Database/StoreSchema.hpp"
#include "DaxelStore/Export/DataExport.hpp"
#include "DaxelStore/Export/DataImport.hpp"
#include "DaxelStore/Records/DerivedRows.hpp"
#include "DaxelStore/Search/FullTextIndex.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel {

namespace {

/// Runs a file step, reporting a file system failure as a storage error that names the path.
template <class F>
auto fileStep(F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const std::filesystem::filesystem_error& e) {
        throw DaxelError::storage(describeFailure(e));
    }
}

/// How long an import's next part waits for the log to start again: the index, taking in the
/// parts before, reads without a pause until the import waits.
constexpr auto kImportLogPatience = std::chrono::seconds(60);
/// The pages of each turn in which an import merges FTS5's segments between its parts: a few
/// megabytes of log, a fraction of a part's.
constexpr int64_t kImportMergePages = 1024;

/// Read from the covering index source_records_extraction.
constexpr const char* pendingExtractionSQL = "SELECT COUNT(*) FROM source_records WHERE extraction_state = 'pending'";

}  // namespace

void SQLiteMemoryStore::wipeAll() {
    // A commit of the index's own thread under way ends before the write takes the shards.
    const auto claim = fullText_ ? fullText_->claimShards() : FullTextIndex::ShardsClaim();
    writeResettingVectors([this](Database& db) {
        for (auto table = StoreSchema::dataTables.rbegin(); table != StoreSchema::dataTables.rend(); ++table)
            db.execute("DELETE FROM " + std::string(*table));
        // The Xapian index goes whole, with the changes the deletions listed. When another
        // store keeps it, the listed removals stay for that writer to apply (and purge), and the
        // list's numbering goes on where that writer expects it.
        const bool kept = fullText_->kept();
        if (kept) {
            db.execute("DELETE FROM full_text_pending");
            fullText_->wipe();
        }
        for (const char* fts : {"source_records_fts", "memories_fts", "chat_messages_fts"})
            db.execute("INSERT INTO " + std::string(fts) + "(" + fts + ") VALUES ('delete-all')");
        db.execute("DELETE FROM nodes_fts");
        FTSPurge::purge({FTSPurge::Index::nodes}, db);
        if (db.tableExists("sqlite_sequence"))
            db.execute(kept ? "DELETE FROM sqlite_sequence" : "DELETE FROM sqlite_sequence WHERE name <> 'full_text_pending'");
        // With every target gone each queue is complete (and row numbers start again, so an
        // unfinished fill's position would skip the new rows).
        db.execute("DELETE FROM embedding_queue_fills");
    });
    mappingStoreErrors([&] {
        writer_->writeWithoutTransaction([](Database& db) {
            db.execute("VACUUM");
            if (db.isReadOnly()) return;
            if (db.fetchText("PRAGMA journal_mode") == "wal") db.checkpoint(CheckpointMode::truncate);
        });
    });
    // The readers' open shards are the removed ones: closed now, not at their next search.
    writer_->dropReaderAttachments();
}

int64_t SQLiteMemoryStore::pendingExtractionCount() {
    return read([](Database& db) { return db.fetchInt64(pendingExtractionSQL).value_or(0); });
}

StoreStatistics SQLiteMemoryStore::statistics() {
    return read([](Database& db) {
        auto number = [&](const char* sql) { return db.fetchInt64(sql).value_or(0); };
        StoreStatistics s;
        const int64_t pageCount = number("PRAGMA page_count");
        s.databaseBytes = pageCount * number("PRAGMA page_size");
        s.sourceCount = number("SELECT COUNT(*) FROM source_records");
        s.pendingExtractionCount = number(pendingExtractionSQL);
        s.nodeCount = number("SELECT COUNT(*) FROM nodes");
        s.edgeCount = number("SELECT COUNT(*) FROM edges");
        s.memoryCount = number("SELECT COUNT(*) FROM memories");
        s.embeddingCount = number("SELECT COUNT(*) FROM embeddings WHERE dimensions > 0");
        s.oldestSourceAt = db.fetchOne("SELECT MIN(captured_at) FROM source_records", {},
                                       [](const Row& row) { return row.optionalDate(0); })
                               .value_or(std::nullopt);
        return s;
    });
}

ExportManifest SQLiteMemoryStore::exportAll(const std::filesystem::path& folder) {
    // Deleted text the indexes still hold must be gone before anything is copied out.
    if (deletionCheckpointPending()) checkpointAfterDeletion();
    const Date now = clock_->now();
    const std::filesystem::path target = fileStep([&] { return DataExport::createExportFolder(folder); });
    ExportManifest manifest;
    manifest.exportedAt = now;
    manifest.directory = DataExport::folderURL(target);
    manifest.files = read([&](Database& db) { return fileStep([&] { return DataExport::write(target, db); }); });
    manifest.schemaVersion = std::string(DaxelStoreModule::recordsVersion);
    fileStep([&] { DataExport::writeManifest(manifest, target); });
    return manifest;
}

void SQLiteMemoryStore::importAll(const std::filesystem::path& folder) {
    // Each part is a write of its own: captures go on between them, and the log a part leaves is
    // started again before the next one (a 5,000-row part writes tens of megabytes into it). The
    // next part waits for that, up to `kImportLogPatience`, rather than make the log longer.
    //
    // Inserts leave the merging of FTS5's segments to the merge worker, which waits for quiet
    // writes; parts that follow one another without a pause would let a level of segments grow
    // to the sixteen at which FTS5 merges the whole level inside the insert that adds the last
    // one (at a million rows, a transaction of some 200 MB: several parts' log at once, past the
    // log's bound). The import merges them itself after each part, in turns of a few megabytes
    // with the log kept bounded between them, so that a part writes little more than its rows.
    DataImport::restore(folder, [&](const std::function<void(Database&)>& part) {
        writeResettingVectors(part);
        writer_->keepLogBoundedWaiting(kImportLogPatience);
        try {
            while (mergeFullTextTurn(kImportMergePages)) writer_->keepLogBoundedWaiting(kImportLogPatience);
        } catch (const DaxelError&) {
            // A full disk or a busy file: the next part meets it as well, or the merge worker
            // merges later.
        }
    });
}

}  // namespace daxel
