// The vector side of the store: the write shapes that keep the vector cache current, the
// matrix load, and the nearest-neighbour search over the shared matrix.

#include <algorithm>
#include <chrono>
#include <set>
#include <unordered_set>

#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/Search/FilterSQL.hpp"
#include "DaxelStore/Vectors/EmbeddingTexts.hpp"
#include "DaxelStore/Vectors/VectorChangeLog.hpp"
#include "DaxelStore/Vectors/VectorMath.hpp"

namespace daxel {

// MARK: - Write shapes

void SQLiteMemoryStore::invalidatingWrite(const std::function<void(Database&)>& body) {
    refuseIfReadOnly();
    std::vector<VectorChange> changes;
    mappingStoreErrors([&] {
        writer_->write([&](Database& db) {
            db.executeScript(VectorChangeLog::script);
            body(db);
            changes = VectorChangeLog::drain(db, true);
        });
    });
    if (!changes.empty()) vectorCache_->apply(VectorCacheUpdate::rows(std::move(changes)));
}

void SQLiteMemoryStore::resettingWrite(const std::function<void(Database&)>& body) {
    try {
        refuseIfReadOnly();
        mappingStoreErrors([&] {
            writer_->write([&](Database& db) {
                body(db);
                VectorChangeLog::drain(db, false);
            });
        });
    } catch (...) {
        vectorCache_->apply(VectorCacheUpdate::reset());
        throw;
    }
    vectorCache_->apply(VectorCacheUpdate::reset());
}

// MARK: - Matrix

namespace {
/// Puts the rows in ascending order of (type text, identifier text), moving each row once along
/// the cycles of the permutation, so no second copy of the matrix is made.
void sortRows(std::vector<SearchTarget>& targets, std::vector<float>& values, size_t d) {
    auto typeText = [](const SearchTarget& t) { return enumText(t.kind()); };
    std::vector<size_t> order(targets.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (auto c = typeText(targets[a]).compare(typeText(targets[b])); c != 0) return c < 0;
        if (auto c = targets[a].rawID().compare(targets[b].rawID()); c != 0) return c < 0;
        return a < b;
    });
    std::vector<float> row(d);
    std::vector<bool> placed(order.size(), false);
    for (size_t start = 0; start < order.size(); ++start) {
        if (placed[start] || order[start] == start) continue;
        // Destination i takes the row now at order[i].
        SearchTarget heldTarget = std::move(targets[start]);
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(start * d), d, row.begin());
        size_t i = start;
        while (order[i] != start) {
            const size_t from = order[i];
            targets[i] = std::move(targets[from]);
            std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(from * d), d,
                        values.begin() + static_cast<std::ptrdiff_t>(i * d));
            placed[i] = true;
            i = from;
        }
        targets[i] = std::move(heldTarget);
        std::copy_n(row.begin(), d, values.begin() + static_cast<std::ptrdiff_t>(i * d));
        placed[i] = true;
    }
}
}  // namespace

VectorMatrix SQLiteMemoryStore::loadMatrix(const std::string& modelID, Database& db) {
    auto dimensions = db.fetchInt64(
        "SELECT dimensions FROM embeddings WHERE model_id = ? AND dimensions > 0\n"
        "GROUP BY dimensions ORDER BY COUNT(*) DESC, dimensions DESC LIMIT 1",
        {modelID});
    if (!dimensions) return VectorMatrix();
    const int64_t d = *dimensions;
    const auto count =
        db.fetchInt64("SELECT COUNT(*) FROM embeddings WHERE model_id = ? AND dimensions = ?", {modelID, d}).value_or(0);
    std::vector<SearchTarget> targets;
    std::vector<float> values;
    targets.reserve(static_cast<size_t>(count));
    values.reserve(static_cast<size_t>(count) * static_cast<size_t>(d));
    // Rows are read in table order and put in the order of target type and identifier text
    // (the statement's ORDER BY target_type, target_id, byte-wise) in memory afterwards:
    // letting SQLite sort would carry every vector through its sorter.
    db.forEachRow("SELECT target_type, target_id, vector FROM embeddings WHERE model_id = ? AND dimensions = ?",
                  {modelID, d}, [&](const Row& row) {
                      auto kind = parseEnum<SearchTargetKind>(row.textView(0));
                      if (!kind) return;
                      if (!VectorMath::appendDecoded(row.blobView(2), d, values)) return;
                      targets.push_back(SearchTarget::make(*kind, row.text(1)));
                  });
    sortRows(targets, values, static_cast<size_t>(d));
    return VectorMatrix(std::move(targets), d, std::move(values));
}

std::shared_ptr<SharedVectorMatrix> SQLiteMemoryStore::vectorMatrix(const std::string& modelID) {
    auto start = vectorCache_->beginLoad(modelID);
    if (start.matrix) return start.matrix;
    std::optional<VectorMatrix> loaded;
    std::exception_ptr failure;
    try {
        loaded = writer_->read([&](Database& db) { return loadMatrix(modelID, db); });
    } catch (...) {
        failure = std::current_exception();
    }
    if (auto matrix = vectorCache_->finishLoad(std::move(loaded), modelID, start.generation)) return matrix;
    throw mapStoreError(failure);
}

// MARK: - Embedding rows

void SQLiteMemoryStore::upsertEmbeddings(const std::vector<EmbeddingRecord>& records) {
    if (records.empty()) return;
    // The models whose queue still has a fill to run after this write: only they take the
    // writer again (once a queue is complete, a vector write is one write).
    std::set<std::string> filling;
    writeInvalidatingVectors([&](Database& db) {
        filling.clear();
        std::set<std::string> models;
        for (const auto& r : records)
            if (!r.modelID.empty()) models.insert(r.modelID);
        for (const auto& modelID : models) {
            EmbeddingTexts::startQueue(modelID, db);
            if (EmbeddingTexts::isFilling(modelID, db)) filling.insert(modelID);
        }
        for (const auto& r : records) {
            if (r.modelID.empty()) continue;
            std::vector<float> vector = VectorMath::normalized(r.vector).value_or(std::vector<float>{});
            auto text = EmbeddingTexts::currentText(r.target, db);
            if (!text || ContentFingerprint::hash(*text) != r.contentHash) continue;
            db.execute(
                "INSERT INTO embeddings (target_type, target_id, model_id, dimensions, vector, content_hash, updated_at)\n"
                "VALUES (?, ?, ?, ?, ?, ?, ?)\n"
                "ON CONFLICT(target_type, target_id, model_id) DO UPDATE SET\n"
                "  dimensions = excluded.dimensions, vector = excluded.vector,\n"
                "  content_hash = excluded.content_hash, updated_at = excluded.updated_at",
                {r.target.kind(), r.target.rawID(), r.modelID, static_cast<int64_t>(vector.size()),
                 DatabaseBlob(VectorMath::encode(vector)), r.contentHash, r.updatedAt});
        }
    });
    for (const auto& modelID : filling) fillEmbeddingQueue(modelID);
}

namespace {
/// Rows the first slice of a queue fill takes in; each later slice doubles or halves it so
/// that a slice holds the writer for about `kQueueFillSliceTarget`, however large the store.
constexpr int64_t kQueueFillFirstSliceRows = 1000;
constexpr int64_t kQueueFillSliceMinimumRows = 100;
constexpr int64_t kQueueFillSliceMaximumRows = 16000;
constexpr auto kQueueFillSliceTarget = std::chrono::milliseconds(10);
/// Rows the fill takes in between two checkpoints beside the writer (a few MB of log).
constexpr int64_t kQueueFillRowsPerCheckpoint = 20000;
}  // namespace

void SQLiteMemoryStore::fillEmbeddingQueue(const std::string& modelID) {
    // Each slice is a write of its own, so a capture waits for one slice at most. The slices'
    // commits leave the log to checkpoints beside the writer, as a purge does: a checkpoint
    // on a commit would copy and sync the log's pages while the writer waits.
    int64_t rows = kQueueFillFirstSliceRows;
    int64_t rowsSinceCheckpoint = 0;
    bool checkpointsHeld = false;
    const auto release = [&] {
        if (!checkpointsHeld) return;
        writer_->checkpointBesideWriter();
        if (!logHeldForPurge()) resumeAutomaticCheckpoints();
    };
    try {
        for (;;) {
            const auto began = std::chrono::steady_clock::now();
            const bool more = write([&](Database& db) {
                if (!checkpointsHeld) {
                    db.setAutomaticCheckpoints(false);
                    checkpointsHeld = true;
                }
                return EmbeddingTexts::fillQueue(modelID, rows, db);
            });
            if (!more) break;
            const auto took = std::chrono::steady_clock::now() - began;
            rowsSinceCheckpoint += rows;
            if (took > 2 * kQueueFillSliceTarget) rows = std::max(kQueueFillSliceMinimumRows, rows / 2);
            else if (took < kQueueFillSliceTarget / 2) rows = std::min(kQueueFillSliceMaximumRows, rows * 2);
            if (rowsSinceCheckpoint >= kQueueFillRowsPerCheckpoint) {
                writer_->checkpointBesideWriter();
                rowsSinceCheckpoint = 0;
            }
            // Slices that follow each other without a pause never let the log start again by
            // itself: a long one is started again between them.
            writer_->keepLogBounded();
        }
    } catch (...) {
        release();
        throw;
    }
    release();
}

std::vector<EmbeddingWorkItem> SQLiteMemoryStore::itemsNeedingEmbedding(const std::string& modelID,
                                                                        const std::set<SearchTargetKind>& kinds,
                                                                        int64_t limit) {
    if (limit <= 0 || kinds.empty()) return {};
    return read([&](Database& db) {
        std::vector<EmbeddingWorkItem> out;
        for (SearchTargetKind kind : {SearchTargetKind::memory, SearchTargetKind::node, SearchTargetKind::source}) {
            if (!kinds.count(kind) || static_cast<int64_t>(out.size()) >= limit) continue;
            auto items = EmbeddingTexts::pending(kind, modelID, limit - static_cast<int64_t>(out.size()), db);
            out.insert(out.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
        }
        return out;
    });
}

void SQLiteMemoryStore::deleteEmbeddings(const std::string& modelID) {
    writeResettingVectors([&](Database& db) {
        // The model's queue goes first, so the deleted rows do not put every target back on it.
        EmbeddingTexts::stopQueue(modelID, db);
        db.execute("DELETE FROM embeddings WHERE model_id = ?", {modelID});
    });
}

// MARK: - Nearest neighbours

std::set<SearchTarget> SQLiteMemoryStore::targetsPassing(const SearchFilters& filters,
                                                         const std::vector<SearchTarget>& targets, Database& db) {
    struct Kind {
        SearchTargetKind kind;
        const char* alias;
        const char* table;
    };
    static constexpr Kind kinds[] = {{SearchTargetKind::source, "s", "source_records"},
                                     {SearchTargetKind::memory, "m", "memories"},
                                     {SearchTargetKind::node, "n", "nodes"}};
    std::set<SearchTarget> passing;
    for (const Kind& k : kinds) {
        std::vector<std::string> ids;
        for (const auto& t : targets)
            if (t.kind() == k.kind) ids.push_back(t.rawID());
        if (ids.empty() || !filters.targetKinds.count(k.kind)) continue;
        std::optional<FilterSQL> filter;
        switch (k.kind) {
            case SearchTargetKind::source: filter = FilterSQL::sources(k.alias, filters); break;
            case SearchTargetKind::memory: filter = FilterSQL::memories(k.alias, filters); break;
            case SearchTargetKind::node: filter = FilterSQL::nodes(k.alias, filters); break;
        }
        if (!filter) continue;
        const std::string a = k.alias;
        StatementArguments args = argumentsOf(ids);
        args.insert(args.end(), filter->arguments.begin(), filter->arguments.end());
        db.forEachRow("SELECT " + a + ".id FROM " + k.table + " " + a + " WHERE " + a + ".id IN (" +
                          placeholders(ids.size()) + ")" + filter->andClauses(),
                      args, [&](const Row& row) { passing.insert(SearchTarget::make(k.kind, row.text(0))); });
    }
    return passing;
}

std::vector<VectorHit> SQLiteMemoryStore::nearestNeighbors(const VectorQuery& query) {
    if (query.limit <= 0) return {};
    auto q = VectorMath::normalized(query.vector);
    if (!q) return {};
    auto shared = vectorMatrix(query.modelID);

    const size_t limit = static_cast<size_t>(query.limit);
    const size_t batchSize = std::max<size_t>(2 * limit, 64);
    bool wanted[3] = {};
    for (SearchTargetKind k : query.filters.targetKinds) wanted[static_cast<size_t>(k)] = true;

    struct Candidate {
        float similarity;
        size_t row;
    };
    std::vector<Candidate> candidates;
    std::vector<float> scores;
    size_t position = 0;
    std::optional<uint64_t> scoredVersion;
    // Targets already handed to the database; only consulted when the matrix changed between
    // two batches and had to be scored again.
    std::unordered_set<SearchTarget> examined;

    std::vector<VectorHit> hits;
    while (hits.size() < limit) {
        std::vector<VectorHit> batch;
        shared->read([&](const VectorMatrix& m, uint64_t version) {
            if (scoredVersion != version) {
                candidates.clear();
                position = 0;
                scoredVersion = version;
                if (m.dimensions != static_cast<int64_t>(q->size()) || m.count() == 0) return;
                scores.resize(m.count());
                candidates.reserve(m.count());
                VectorMath::scoreRows(m.values, m.count(), q->size(), *q, scores);
                for (size_t i = 0; i < m.count(); ++i) {
                    const float score = scores[i];
                    if (!(score >= query.minimumSimilarity) || !wanted[static_cast<size_t>(m.targets[i].kind())]) continue;
                    if (!examined.empty() && examined.count(m.targets[i])) continue;
                    candidates.push_back({std::min(score, 1.0f), i});
                }
            }
            if (position >= candidates.size()) return;
            // Higher similarity first, then the lower identifier text, then row order.
            auto better = [&](const Candidate& a, const Candidate& b) {
                if (a.similarity != b.similarity) return a.similarity > b.similarity;
                const std::string& ia = m.targets[a.row].rawID();
                const std::string& ib = m.targets[b.row].rawID();
                if (ia != ib) return ia < ib;
                return a.row < b.row;
            };
            const size_t take = std::min(batchSize, candidates.size() - position);
            auto first = candidates.begin() + static_cast<std::ptrdiff_t>(position);
            std::partial_sort(first, first + static_cast<std::ptrdiff_t>(take), candidates.end(), better);
            for (size_t i = position; i < position + take; ++i)
                batch.push_back(VectorHit{m.targets[candidates[i].row], candidates[i].similarity});
            position += take;
        });
        if (batch.empty()) break;

        std::vector<SearchTarget> targets;
        targets.reserve(batch.size());
        for (const auto& h : batch) targets.push_back(h.target);
        auto passing = read([&](Database& db) { return targetsPassing(query.filters, targets, db); });
        for (auto& h : batch) {
            examined.insert(h.target);
            if (hits.size() < limit && passing.count(h.target)) hits.push_back(std::move(h));
        }
    }
    return hits;
}

}  // namespace daxel
