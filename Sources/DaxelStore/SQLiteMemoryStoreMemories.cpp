// The memory operations of the store: validation, acyclic supersession, revisions before every
// substantive change, the memory list, deletion with chain repair and the reset that clears
// everything derived so extraction can run again.

#include <set>
#include <unordered_set>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Records/DerivedRows.hpp"
#include "DaxelStore/Records/MemoryRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel {

namespace {

Memory validated(const Memory& memory) {
    Memory out = memory;
    out.statement = std::string(Text::trimmingWhiteSpace(memory.statement));
    if (out.statement.empty()) throw DaxelError::invalidInput("A memory needs a statement.");
    if (out.supersededBy && *out.supersededBy == out.id)
        throw DaxelError::invalidInput("A memory cannot supersede itself.");
    return out;
}

bool memoryExists(const std::string& id, Database& db) {
    return db.fetchInt64("SELECT EXISTS (SELECT 1 FROM memories WHERE id = ?)", {id}).value_or(0) != 0;
}

Memory requireMemory(const std::string& id, Database& db) {
    auto found = MemoryRows::fetchOne(id, db);
    if (!found) throw DaxelError::storage("Memory " + id + " vanished during write.");
    return std::move(*found);
}

/// Whether following successors from `start` reaches `target`; an existing loop that does not
/// pass through the target ends the walk.
bool chainReaches(const std::string& start, const std::string& target, Database& db) {
    std::unordered_set<std::string> visited{start};
    std::string current = start;
    while (true) {
        if (current == target) return true;
        auto next = db.fetchText("SELECT superseded_by FROM memories WHERE id = ?", {current});
        if (!next || !visited.insert(*next).second) return false;
        current = std::move(*next);
    }
}

void requireValidSuccessor(const Memory& memory, Database& db) {
    if (!memory.supersededBy) return;
    const std::string& successor = memory.supersededBy->rawValue;
    if (!memoryExists(successor, db)) throw DaxelError::notFound("memory", successor);
    if (chainReaches(successor, memory.id.rawValue, db))
        throw DaxelError::invalidInput("Memory " + memory.id.rawValue + " would supersede itself through " + successor +
                                       ".");
}

/// Changes that a revision records; occurrence time, provenance and timestamps are not.
bool isSubstantiveChange(const Memory& from, const Memory& to) {
    return from.statement != to.statement || from.kind != to.kind ||
           !(from.confidence.rawValue() == to.confidence.rawValue()) || from.status != to.status ||
           from.supersededBy != to.supersededBy || from.subjects != to.subjects ||
           from.isUserEdited != to.isUserEdited || from.layer != to.layer;
}

/// Rewrites a stored memory as `next`, recording `stored` first when the change is substantive
/// and dropping the embedding when the statement changed.
void replaceStored(const Memory& stored, const Memory& next, Date now, Database& db) {
    if (isSubstantiveChange(stored, next)) MemoryRows::recordRevision(stored, now, db);
    requireValidSuccessor(next, db);
    MemoryRows::update(next, db);
    if (stored.statement != next.statement)
        DerivedRows::deleteEmbeddings(SearchTargetKind::memory, {next.id.rawValue}, db);
}

/// The keep rule of the reset for memories.
std::string keptMemorySQL() {
    return "is_user_edited = 1 OR status = 'retracted' OR " + DerivedRows::isUserOwnedSQL("memories");
}

template <class E>
std::vector<std::string> sortedTexts(const std::set<E>& values) {
    std::set<std::string> texts;
    for (E v : values) texts.insert(std::string(enumText(v)));
    return {texts.begin(), texts.end()};
}

}  // namespace

Memory SQLiteMemoryStore::insertMemory(const Memory& memory) {
    const Memory m = validated(memory);
    return write([&](Database& db) {
        if (memoryExists(m.id.rawValue, db))
            throw DaxelError::invalidInput("Memory " + m.id.rawValue + " already exists; use updateMemory.");
        requireValidSuccessor(m, db);
        MemoryRows::insert(m, db);
        return requireMemory(m.id.rawValue, db);
    });
}

Memory SQLiteMemoryStore::updateMemory(const Memory& memory) {
    const Memory m = validated(memory);
    const Date now = clock_->now();
    return writeInvalidatingVectors([&](Database& db) {
        auto stored = MemoryRows::fetchOne(m.id.rawValue, db);
        if (!stored) throw DaxelError::notFound("memory", m.id.rawValue);
        replaceStored(*stored, m, now, db);
        return requireMemory(m.id.rawValue, db);
    });
}

std::optional<Memory> SQLiteMemoryStore::memory(const TypedID<Memory>& id) {
    return read([&](Database& db) { return MemoryRows::fetchOne(id.rawValue, db); });
}

std::vector<Memory> SQLiteMemoryStore::memories(const std::vector<TypedID<Memory>>& ids) {
    if (ids.empty()) return {};
    std::vector<std::string> raw;
    raw.reserve(ids.size());
    for (const auto& id : ids) raw.push_back(id.rawValue);
    return read([&](Database& db) { return MemoryRows::fetch(raw, db); });
}

std::vector<Memory> SQLiteMemoryStore::memories(const MemoryQuery& query) {
    if (query.limit < 1) return {};
    std::vector<std::string> conditions;
    StatementArguments values;
    auto addSet = [&](const std::string& column, const std::vector<std::string>& texts) {
        conditions.push_back(column + " IN (" + placeholders(texts.size()) + ")");
        for (const auto& t : texts) values.emplace_back(t);
    };
    if (query.subject) {
        conditions.push_back("EXISTS (SELECT 1 FROM memory_subjects s WHERE s.memory_id = m.id AND s.node_id = ?)");
        values.emplace_back(*query.subject);
    }
    if (query.kinds) {
        if (query.kinds->empty()) return {};
        addSet("m.kind", sortedTexts(*query.kinds));
    }
    if (query.layers) {
        if (query.layers->empty()) return {};
        addSet("m.layer", sortedTexts(*query.layers));
    }
    if (!query.statuses.empty()) addSet("m.status", sortedTexts(query.statuses));
    if (query.citingSource) {
        conditions.push_back(
            "EXISTS (SELECT 1 FROM evidence_refs e\n"
            "        WHERE e.owner_type = 'memory' AND e.owner_id = m.id AND e.source_id = ?)");
        values.emplace_back(*query.citingSource);
    }
    if (query.updatedWithin) {
        conditions.push_back("m.updated_at BETWEEN ? AND ?");
        values.emplace_back(query.updatedWithin->start);
        values.emplace_back(query.updatedWithin->end());
    }
    std::string filter;
    for (size_t i = 0; i < conditions.size(); ++i) filter += (i ? " AND " : "WHERE ") + conditions[i];
    values.emplace_back(query.limit);
    values.emplace_back(std::max<int64_t>(query.offset, 0));
    const std::string sql = "SELECT " + MemoryRows::columns("m") + " FROM memories m " + filter +
                            "\nORDER BY m.updated_at DESC, m.seq DESC LIMIT ? OFFSET ?";
    return read([&](Database& db) { return MemoryRows::fetchAll(sql, values, db); });
}

Memory SQLiteMemoryStore::supersede(const TypedID<Memory>& old, const Memory& replacement) {
    if (old == replacement.id) throw DaxelError::invalidInput("A memory cannot supersede itself.");
    const Memory n = validated(replacement);
    const Date now = clock_->now();
    return writeInvalidatingVectors([&](Database& db) {
        auto previous = MemoryRows::fetchOne(old.rawValue, db);
        if (!previous) throw DaxelError::notFound("memory", old.rawValue);
        if (chainReaches(n.id.rawValue, old.rawValue, db) ||
            (n.supersededBy && chainReaches(n.supersededBy->rawValue, old.rawValue, db)))
            throw DaxelError::invalidInput("Superseding " + old.rawValue + " with " + n.id.rawValue +
                                           " would create a cycle.");
        if (auto stored = MemoryRows::fetchOne(n.id.rawValue, db)) {
            replaceStored(*stored, n, now, db);
        } else {
            requireValidSuccessor(n, db);
            MemoryRows::insert(n, db);
        }
        MemoryRows::recordRevision(*previous, now, db);
        previous->status = MemoryStatus::superseded;
        previous->supersededBy = n.id;
        previous->updatedAt = std::max(previous->updatedAt, now);
        MemoryRows::update(*previous, db);
        return requireMemory(n.id.rawValue, db);
    });
}

void SQLiteMemoryStore::deleteMemory(const TypedID<Memory>& id) {
    const Date now = clock_->now();
    writeInvalidatingVectors([&](Database& db) {
        if (!memoryExists(id.rawValue, db)) throw DaxelError::notFound("memory", id.rawValue);
        DerivedRows::deleteMemories({id.rawValue}, now, db);
        FTSPurge::purge({FTSPurge::Index::memories}, db);
    });
    checkpointOrLeaveToPurge();
}

void SQLiteMemoryStore::resetDerivedKnowledge() {
    const Date now = clock_->now();
    const std::string kept = keptMemorySQL();
    writeInvalidatingVectors([&](Database& db) {
        auto orphaned = db.fetchTexts("SELECT id FROM memories WHERE (" + kept +
                                      ")\n  AND superseded_by IN (SELECT id FROM memories WHERE NOT (" + kept + "))");
        db.execute("DELETE FROM memories WHERE NOT (" + kept + ")");
        DerivedRows::reactivateOrphanedPredecessors(orphaned, now, db);
        db.execute("DELETE FROM edges WHERE NOT (" + DerivedRows::isUserOwnedSQL("edges") + ")");
        db.execute("DELETE FROM nodes WHERE NOT (is_user_verified = 1 OR " + DerivedRows::isUserOwnedSQL("nodes") +
                   ")");
        DerivedRows::sweepOrphans(db);
        FTSPurge::purge({FTSPurge::Index::memories, FTSPurge::Index::nodes}, db);
        db.execute(
            "UPDATE source_records\n"
            "SET extraction_state = 'pending', extraction_attempts = 0, extracted_at = NULL, extractor_version = NULL");
    });
}

std::vector<MemoryRevision> SQLiteMemoryStore::revisions(const TypedID<Memory>& id) {
    return read([&](Database& db) { return MemoryRows::revisions(id.rawValue, db); });
}

std::vector<Memory> SQLiteMemoryStore::supersessionChain(const TypedID<Memory>& id) {
    return read([&](Database& db) {
        std::vector<Memory> chain;
        std::unordered_set<std::string> visited;
        std::string current = id.rawValue;
        while (visited.insert(current).second) {
            auto found = MemoryRows::fetchOne(current, db);
            if (!found) break;
            std::optional<TypedID<Memory>> next = found->supersededBy;
            chain.push_back(std::move(*found));
            if (!next) break;
            current = next->rawValue;
        }
        return chain;
    });
}

}  // namespace daxel
