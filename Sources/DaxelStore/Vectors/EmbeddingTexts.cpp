#include "DaxelStore/Vectors/EmbeddingTexts.hpp"

#include <algorithm>
#include <limits>

#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelStore/Database/StoreSchema.hpp"
#include "DaxelStore/Records/NodeRows.hpp"

namespace daxel::EmbeddingTexts {

namespace {
EmbeddingWorkItem item(SearchTarget target, std::string text) {
    std::string hash = ContentFingerprint::hash(text);
    return EmbeddingWorkItem{std::move(target), std::move(text), std::move(hash)};
}
std::string nodeText(const Node& n) { return NodeRows::embeddingText(n.name, n.aliases, n.summary); }
}  // namespace

std::string sourceText(const std::optional<std::string>& windowTitle, std::string_view text) {
    std::string out;
    if (windowTitle && !windowTitle->empty()) out = *windowTitle + "\n";
    out.append(Text::graphemePrefix(text, sourceCharacterLimit));
    return out;
}

std::optional<std::string> currentText(const SearchTarget& target, Database& db) {
    switch (target.kind()) {
        case SearchTargetKind::memory:
            return db.fetchText("SELECT statement FROM memories WHERE id = ?", {target.rawID()});
        case SearchTargetKind::node:
            if (auto n = NodeRows::fetchOne(target.rawID(), db)) return nodeText(*n);
            return std::nullopt;
        case SearchTargetKind::source:
            return db.fetchOne("SELECT window_title, text FROM source_records WHERE id = ?", {target.rawID()},
                               [](const Row& r) { return sourceText(r.optionalText(0), r.textView(1)); });
    }
    return std::nullopt;
}

bool isQueued(const std::string& modelID, Database& db) {
    return db.fetchInt64("SELECT 1 FROM embedding_queue_models m WHERE m.model_id = ?1 AND NOT EXISTS "
                         "(SELECT 1 FROM embedding_queue_fills f WHERE f.model_id = ?1)",
                         {modelID})
        .has_value();
}

void startQueue(const std::string& modelID, Database& db) {
    if (modelID.empty() ||
        db.fetchInt64("SELECT 1 FROM embedding_queue_models WHERE model_id = ?", {modelID}).has_value())
        return;
    // From here on the triggers keep the model's queue in step with every change; the fill
    // takes in the rows that were there before, a slice at a time.
    db.execute("INSERT INTO embedding_queue_models (model_id) VALUES (?)", {modelID});
    for (const auto& kind : StoreSchema::queueFillKinds())
        db.execute("INSERT INTO embedding_queue_fills (model_id, target_type, filled_through) VALUES (?, ?, ?)",
                   {modelID, std::string(kind.type), std::numeric_limits<int64_t>::min()});
}

bool isFilling(const std::string& modelID, Database& db) {
    return db.fetchInt64("SELECT 1 FROM embedding_queue_fills WHERE model_id = ? LIMIT 1", {modelID}).has_value();
}

bool fillQueue(const std::string& modelID, int64_t rows, Database& db) {
    for (const auto& kind : StoreSchema::queueFillKinds()) {
        auto through = db.fetchInt64("SELECT filled_through FROM embedding_queue_fills WHERE model_id = ? AND target_type = ?",
                                     {modelID, std::string(kind.type)});
        if (!through) continue;
        const std::string table(kind.table);
        auto upTo = db.fetchInt64("SELECT max(rowid) FROM (SELECT rowid FROM " + table +
                                      " WHERE rowid > ? ORDER BY rowid LIMIT ?)",
                                  {*through, std::max<int64_t>(rows, 1)});
        if (!upTo) {
            db.execute("DELETE FROM embedding_queue_fills WHERE model_id = ? AND target_type = ?",
                       {modelID, std::string(kind.type)});
            continue;
        }
        db.execute(StoreSchema::embeddingQueueFillRange(kind), {modelID, *through, *upTo});
        db.execute("UPDATE embedding_queue_fills SET filled_through = ? WHERE model_id = ? AND target_type = ?",
                   {*upTo, modelID, std::string(kind.type)});
        return true;
    }
    return false;
}

void stopQueue(const std::string& modelID, Database& db) {
    db.execute("DELETE FROM embedding_queue_fills WHERE model_id = ?", {modelID});
    db.execute("DELETE FROM embedding_queue WHERE model_id = ?", {modelID});
    db.execute("DELETE FROM embedding_queue_models WHERE model_id = ?", {modelID});
}

std::vector<EmbeddingWorkItem> pending(SearchTargetKind kind, const std::string& modelID, int64_t limit, Database& db) {
    // A queued model reads the head of its queue, which holds exactly the targets the scan
    // below would find, in the same order; the scan serves models not queued yet.
    const bool queued = isQueued(modelID, db);
    const std::string type = std::string(enumText(kind));
    auto from = [&](const char* table) {
        return queued ? std::string(" FROM embedding_queue q CROSS JOIN ") + table +
                            " t ON t.id = q.target_id WHERE q.model_id = ? AND q.target_type = '" + type + "'"
                      : std::string(" FROM ") + table + " t WHERE ";
    };
    // Equal times fall back to the newest row (the identifier for nodes), so a limit always
    // cuts the same way.
    const std::string condition =
        "NOT EXISTS (SELECT 1 FROM embeddings e\n"
        "            WHERE e.target_type = '" + type + "' AND e.target_id = t.id AND e.model_id = ?)";
    const std::string queueOrder = " ORDER BY q.sort_time DESC, q.sort_seq DESC, q.sort_id LIMIT ?";
    const StatementArguments args{modelID, limit};
    switch (kind) {
        case SearchTargetKind::memory:
            return db.fetchAll("SELECT t.id, t.statement" + from("memories") +
                                   (queued ? queueOrder
                                           : "t.status = 'active' AND " + condition +
                                                 " ORDER BY t.updated_at DESC, t.seq DESC LIMIT ?"),
                               args, [](const Row& r) {
                                   return item(SearchTarget::memory(TypedID<Memory>(r.text(0))), r.text(1));
                               });
        case SearchTargetKind::node: {
            auto ids = db.fetchTexts(
                "SELECT t.id" + from("nodes") +
                    (queued ? queueOrder : condition + " ORDER BY t.updated_at DESC, t.id LIMIT ?"),
                args);
            std::vector<EmbeddingWorkItem> out;
            for (const auto& n : NodeRows::fetch(ids, db)) out.push_back(item(SearchTarget::node(n.id), nodeText(n)));
            return out;
        }
        case SearchTargetKind::source:
            return db.fetchAll("SELECT t.id, t.window_title, t.text" + from("source_records") +
                                   (queued ? queueOrder : condition + " ORDER BY t.last_seen_at DESC, t.seq DESC LIMIT ?"),
                               args, [](const Row& r) {
                                   return item(SearchTarget::source(TypedID<SourceRecord>(r.text(0))),
                                               sourceText(r.optionalText(1), r.textView(2)));
                               });
    }
    return {};
}

}  // namespace daxel::EmbeddingTexts
