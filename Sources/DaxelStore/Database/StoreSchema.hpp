#pragma once
// The file format of the memory database: the statements of the migrations, the list of
// data tables and the migrator that applies them.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelStore/Database/DatabaseMigrator.hpp"

namespace daxel {

namespace DaxelStoreModule {
/// The identifier of the latest migration: required by a read-only open.
inline constexpr std::string_view schemaVersion = "v7_full_text_pending";
/// The latest migration that changed the exported tables, written into export manifests: an
/// export of this version stays readable by versions that know only that one.
inline constexpr std::string_view recordsVersion = "v3_voice";
}  // namespace DaxelStoreModule

namespace StoreSchema {

/// The migration identifiers in registration order.
inline constexpr std::array<std::string_view, 7> allMigrations = {
    "v1_initial",        "v2_conversations",         "v3_voice", "v4_embedding_queue",
    "v5_sighting_spans", "v6_embedding_queue_fills", "v7_full_text_pending"};

/// The sixteen ordinary tables, in dependency order (deletions run in reverse).
inline constexpr std::array<std::string_view, 16> dataTables = {
    "source_records",  "nodes",         "node_aliases",           "edges",
    "memories",        "memory_subjects", "memory_revisions",     "evidence_refs",
    "style_profiles",  "embeddings",    "outbound_transmissions", "extraction_runs",
    "conversations",   "chat_messages", "chat_message_sources",   "authored_samples",
};

const std::vector<std::string>& evidenceLayer();
const std::vector<std::string>& knowledgeLayer();
const std::vector<std::string>& styleAndVectors();
const std::vector<std::string>& operations();
/// evidenceLayer, knowledgeLayer, styleAndVectors and operations joined in that order.
const std::vector<std::string>& v1Statements();
const std::vector<std::string>& v2Statements();
const std::vector<std::string>& v3Statements();
/// The embedding queue: every target that lacks a vector for a model the store has started to
/// embed with, kept in step by triggers on the target tables and on `embeddings`, ordered the
/// way the pending work is served.
const std::vector<std::string>& v4Statements();
/// The sighting spans: an interval index over the records seen again after their capture, from
/// the capture to the last sighting in Unix seconds, kept by triggers on `source_records`. A
/// date question finds the records whose span covers its end through it instead of walking
/// every newer record; the index's coordinates are rounded outwards, so it may name a few
/// records more, never fewer.
const std::vector<std::string>& v5Statements();
/// The embedding queue's fills: a model whose queue is still being filled has a row per kind of
/// target here, holding the last row id of the kind's table already taken into the queue. The
/// fill runs in short slices on the writer's turn; until its last slice, the model's pending
/// work is read by the scan, and the triggers keep whatever the fill has taken in step.
const std::vector<std::string>& v6Statements();
/// The full-text changes still owed to the Xapian index of sources and memories: a row per
/// inserted, deleted or re-worded record (kind 0 a source, 1 a memory), numbered in the order
/// of the changes and never reusing a number, written by triggers in the changing write. The
/// writer applies them to the index on the same turn and deletes them once the index has
/// committed them. The migration lists every stored row, so an older file gets its index.
const std::vector<std::string>& v7Statements();

/// Adds to the queue every target that lacks a vector for a queued model; `modelCondition` is
/// a condition on the queued models (alias m), e.g. "m.model_id = ?" or "1".
std::vector<std::string> embeddingQueueFill(const std::string& modelCondition);

/// One kind of target as the queue's fill walks it: its target type and its table.
struct QueueFillKind {
    std::string_view type;
    std::string_view table;
};
/// The kinds in the order a fill takes them.
const std::vector<QueueFillKind>& queueFillKinds();
/// Adds to model ?1's queue the targets of `kind` whose row id lies in (?2, ?3] and that lack
/// a vector for it.
std::string embeddingQueueFillRange(const QueueFillKind& kind);

/// A migrator with the migrations registered in order.
const DatabaseMigrator& migrator();

}  // namespace StoreSchema
}  // namespace daxel
