#pragma once
// The removals that records derived from evidence share: embeddings, nodes and memories with
// their supersession chains repaired, orphan sweeps, the user-ownership test, the ledger's
// preview scrub and the compaction of the full-text indexes. Everything runs inside the
// caller's write transaction.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/Memory/SearchFilters.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel {

namespace DerivedRows {

/// The provenance origins that mark the user's own work.
inline constexpr std::string_view userOrigins[] = {"user_edit", "user_created"};

/// An SQL condition that is true when the row's provenance origin is one of `userOrigins`. A
/// provenance text that is not valid JSON, or has no origin, counts as not user-made (and never
/// makes the statement fail), so one damaged row cannot stop a deletion.
std::string isUserOwnedSQL(std::string_view alias);

/// Deletes the embeddings of the given targets of one kind, for every model.
void deleteEmbeddings(SearchTargetKind kind, const std::vector<std::string>& ids, Database& db);
/// Deletes the nodes with their edges, aliases, subject rows, evidence, summary evidence,
/// full-text rows and embeddings; returns the number of edges removed with them.
int64_t deleteNodes(const std::vector<std::string>& ids, Database& db);
/// Deletes the memories: the memories each one superseded are re-pointed at its own successor
/// first, and predecessors left without a successor become active again.
void deleteMemories(const std::vector<std::string>& ids, Date at, Database& db);
/// Makes every listed memory that is superseded but has no successor active again, recording
/// its earlier state as a revision at `at`.
void reactivateOrphanedPredecessors(const std::vector<std::string>& ids, Date at, Database& db);
/// Removes evidence references, embeddings and node full-text rows whose owner is gone.
void sweepOrphans(Database& db);

}  // namespace DerivedRows

namespace TransmissionScrub {

/// The preview every scrubbed ledger entry shows.
inline constexpr std::string_view previewNotice =
    "[Preview removed: it quoted captured text that has since been deleted.]";

/// Replaces the preview of every ledger entry whose included sources name one of `sourceIDs`.
/// An entry whose list of included sources cannot be read is scrubbed too: it cannot be shown
/// not to quote them.
void scrub(const std::vector<std::string>& sourceIDs, Database& db);
/// Replaces the preview of every ledger entry that occurred before `cutoff`.
void scrubSentBefore(Date cutoff, Database& db);

}  // namespace TransmissionScrub

namespace FTSPurge {

enum class Index { sources, memories, nodes, chatMessages };
DAXEL_ENUM(Index, (sources, "source_records_fts"), (memories, "memories_fts"), (nodes, "nodes_fts"),
           (chatMessages, "chat_messages_fts"))

/// Runs FTS5's optimize on each index in order, which drops the entries of deleted rows from
/// the file.
void purge(const std::vector<Index>& indexes, Database& db);

/// Records, inside the caller's transaction, that the indexes owe a purge, so that a crash
/// between the deletion's commit and the purge cannot forget it. The record is one bit per
/// index in the database header's user version, written and rolled back with the transaction.
void owe(const std::vector<Index>& indexes, Database& db);
/// The indexes that owe a purge, in declared order.
std::vector<Index> owed(Database& db);
/// Clears the record of the indexes (in the caller's transaction).
void settle(const std::vector<Index>& indexes, Database& db);

/// One slice of an incremental purge of one index: FTS5's merge writing about `pages` pages.
/// `start` begins a merge of every segment into one (dropping the entries of deleted rows, as
/// optimize does); later slices continue it. False once the slice found nothing left to merge.
bool mergeSlice(Index index, int64_t pages, bool start, Database& db);

/// Makes inserts into every index leave the merging of its segments to `mergeTurn`, in the
/// store's own turns: FTS5 would otherwise go on with a merge after an insert, and a merge
/// stops only between terms, so a capture would rewrite a common word's whole list of rows
/// (hundreds of pages) inside its own transaction. The setting is stored with each index and
/// written only when it differs. A level of many new segments still merges at once inside an
/// insert, as FTS5 always does; those are a capture's own small segments (an import merges
/// between its parts, so that its own levels never grow that long).
void leaveMergingToTurns(Database& db);
/// One turn of merging the segments of one index that FTS5 would have merged after inserts (a
/// level of several segments, or a merge under way), writing about `pages` pages. False when
/// there was nothing to merge.
bool mergeTurn(Index index, int64_t pages, Database& db);

}  // namespace FTSPurge

}  // namespace daxel
