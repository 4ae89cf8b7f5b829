#include "DaxelStore/Database/StoreSchema.hpp"

namespace daxel::StoreSchema {

namespace {

/// The three statements that keep an external-content full-text table in step with its table:
/// inserts add the new values, deletes remove the old ones through FTS5's 'delete' command, and
/// updates of the indexed columns do both.
std::vector<std::string> contentTriggers(const std::string& table, const std::string& fts,
                                         const std::vector<std::string>& columns) {
    std::string list, newValues, oldValues;
    for (size_t i = 0; i < columns.size(); ++i) {
        std::string sep = i ? ", " : "";
        list += sep + columns[i];
        newValues += sep + "new." + columns[i];
        oldValues += sep + "old." + columns[i];
    }
    std::string insertNew =
        "  INSERT INTO " + fts + " (rowid, " + list + ")\n  VALUES (new.seq, " + newValues + ");\n";
    std::string deleteOld = "  INSERT INTO " + fts + " (" + fts + ", rowid, " + list + ")\n  VALUES ('delete', old.seq, " +
                            oldValues + ");\n";
    return {
        "CREATE TRIGGER " + fts + "_ai AFTER INSERT ON " + table + " FOR EACH ROW BEGIN\n" + insertNew + "END",
        "CREATE TRIGGER " + fts + "_ad AFTER DELETE ON " + table + " FOR EACH ROW BEGIN\n" + deleteOld + "END",
        "CREATE TRIGGER " + fts + "_au AFTER UPDATE OF " + list + " ON " + table + " FOR EACH ROW BEGIN\n" +
            deleteOld + insertNew + "END",
    };
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

const std::vector<std::string>& evidenceLayer() {
    static const std::vector<std::string> statements = joined({
        {
            R"(CREATE TABLE source_records (
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  kind TEXT NOT NULL,
  captured_at DATETIME NOT NULL,
  last_seen_at DATETIME NOT NULL,
  seen_count INTEGER NOT NULL DEFAULT 1,
  app_bundle_id TEXT,
  app_name TEXT NOT NULL,
  window_title TEXT,
  url TEXT,
  url_host TEXT,
  document_path TEXT,
  text TEXT NOT NULL,
  content_hash TEXT NOT NULL UNIQUE,
  redaction_count INTEGER NOT NULL DEFAULT 0,
  extraction_state TEXT NOT NULL DEFAULT 'pending',
  extraction_attempts INTEGER NOT NULL DEFAULT 0,
  extracted_at DATETIME,
  extractor_version TEXT,
  metadata_json TEXT NOT NULL DEFAULT '{}'
))",
            "CREATE INDEX source_records_captured_at ON source_records(captured_at DESC)",
            "CREATE INDEX source_records_last_seen ON source_records(last_seen_at DESC)",
            "CREATE INDEX source_records_app ON source_records(app_bundle_id, captured_at DESC)",
            "CREATE INDEX source_records_host ON source_records(url_host)",
            "CREATE INDEX source_records_extraction ON source_records(extraction_state, captured_at)",
            "CREATE INDEX source_records_context ON source_records(app_bundle_id, window_title, url, last_seen_at DESC)",
            R"(CREATE VIRTUAL TABLE source_records_fts USING fts5(
  text, window_title, url, app_name,
  content='source_records', content_rowid='seq',
  tokenize='unicode61 remove_diacritics 2'
))",
        },
        contentTriggers("source_records", "source_records_fts", {"text", "window_title", "url", "app_name"}),
    });
    return statements;
}

const std::vector<std::string>& knowledgeLayer() {
    static const std::vector<std::string> statements = joined({
        {
            R"(CREATE TABLE nodes (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  name TEXT NOT NULL,
  normalized_name TEXT NOT NULL,
  summary TEXT,
  attributes_json TEXT NOT NULL DEFAULT '{}',
  layer TEXT NOT NULL,
  confidence REAL NOT NULL,
  is_user_verified INTEGER NOT NULL DEFAULT 0,
  provenance_json TEXT NOT NULL,
  created_at DATETIME NOT NULL,
  updated_at DATETIME NOT NULL
))",
            "CREATE INDEX nodes_kind_name ON nodes(kind, normalized_name)",
            "CREATE INDEX nodes_normalized_name ON nodes(normalized_name)",
            "CREATE INDEX nodes_updated ON nodes(updated_at DESC)",
            R"(CREATE TABLE node_aliases (
  node_id TEXT NOT NULL REFERENCES nodes(id) ON DELETE CASCADE,
  alias TEXT NOT NULL,
  normalized_alias TEXT NOT NULL,
  PRIMARY KEY (node_id, normalized_alias)
))",
            "CREATE INDEX node_aliases_lookup ON node_aliases(normalized_alias)",
            R"(CREATE TABLE edges (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  from_node_id TEXT NOT NULL REFERENCES nodes(id) ON DELETE CASCADE,
  to_node_id TEXT NOT NULL REFERENCES nodes(id) ON DELETE CASCADE,
  layer TEXT NOT NULL,
  confidence REAL NOT NULL,
  valid_from DATETIME,
  valid_to DATETIME,
  provenance_json TEXT NOT NULL,
  created_at DATETIME NOT NULL,
  updated_at DATETIME NOT NULL,
  UNIQUE (from_node_id, to_node_id, kind)
))",
            "CREATE INDEX edges_to ON edges(to_node_id, kind)",
            R"(CREATE TABLE memories (
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  layer TEXT NOT NULL,
  kind TEXT NOT NULL,
  statement TEXT NOT NULL,
  confidence REAL NOT NULL,
  status TEXT NOT NULL DEFAULT 'active',
  superseded_by TEXT REFERENCES memories(id) ON DELETE SET NULL,
  occurred_at DATETIME,
  is_user_edited INTEGER NOT NULL DEFAULT 0,
  provenance_json TEXT NOT NULL,
  created_at DATETIME NOT NULL,
  updated_at DATETIME NOT NULL
))",
            "CREATE INDEX memories_status_updated ON memories(status, updated_at DESC)",
            "CREATE INDEX memories_kind ON memories(kind, status)",
            "CREATE INDEX memories_superseded_by ON memories(superseded_by)",
            R"(CREATE TABLE memory_subjects (
  memory_id TEXT NOT NULL REFERENCES memories(id) ON DELETE CASCADE,
  node_id TEXT NOT NULL REFERENCES nodes(id) ON DELETE CASCADE,
  position INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (memory_id, node_id)
))",
            "CREATE INDEX memory_subjects_node ON memory_subjects(node_id)",
            R"(CREATE TABLE memory_revisions (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  memory_id TEXT NOT NULL REFERENCES memories(id) ON DELETE CASCADE,
  statement TEXT NOT NULL,
  kind TEXT NOT NULL,
  confidence REAL NOT NULL,
  status TEXT NOT NULL,
  superseded_by TEXT,
  subjects_json TEXT NOT NULL DEFAULT '[]',
  is_user_edited INTEGER NOT NULL,
  provenance_json TEXT NOT NULL,
  revised_at DATETIME NOT NULL
))",
            "CREATE INDEX memory_revisions_memory ON memory_revisions(memory_id, id)",
            R"(CREATE TABLE evidence_refs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  owner_type TEXT NOT NULL,
  owner_id TEXT NOT NULL,
  source_id TEXT NOT NULL REFERENCES source_records(id) ON DELETE CASCADE,
  excerpt TEXT,
  utf16_offset INTEGER,
  utf16_length INTEGER,
  created_at DATETIME NOT NULL,
  UNIQUE (owner_type, owner_id, source_id, excerpt)
))",
            "CREATE INDEX evidence_refs_owner ON evidence_refs(owner_type, owner_id)",
            "CREATE INDEX evidence_refs_source ON evidence_refs(source_id)",
            R"(CREATE VIRTUAL TABLE memories_fts USING fts5(
  statement,
  content='memories', content_rowid='seq',
  tokenize='unicode61 remove_diacritics 2'
))",
        },
        contentTriggers("memories", "memories_fts", {"statement"}),
        {
            R"(CREATE VIRTUAL TABLE nodes_fts USING fts5(
  node_id UNINDEXED, name, aliases, summary,
  tokenize='unicode61 remove_diacritics 2'
))",
        },
    });
    return statements;
}

const std::vector<std::string>& styleAndVectors() {
    static const std::vector<std::string> statements = {
        R"(CREATE TABLE style_profiles (
  id TEXT PRIMARY KEY,
  audience TEXT NOT NULL,
  version INTEGER NOT NULL,
  body_json TEXT NOT NULL,
  instructions TEXT NOT NULL DEFAULT '',
  is_user_edited INTEGER NOT NULL DEFAULT 0,
  provenance_json TEXT NOT NULL,
  created_at DATETIME NOT NULL,
  UNIQUE (audience, version)
))",
        R"(CREATE TABLE embeddings (
  target_type TEXT NOT NULL,
  target_id TEXT NOT NULL,
  model_id TEXT NOT NULL,
  dimensions INTEGER NOT NULL,
  vector BLOB NOT NULL,
  content_hash TEXT NOT NULL,
  updated_at DATETIME NOT NULL,
  PRIMARY KEY (target_type, target_id, model_id)
))",
        "CREATE INDEX embeddings_model ON embeddings(model_id, target_type)",
    };
    return statements;
}

const std::vector<std::string>& operations() {
    static const std::vector<std::string> statements = {
        R"(CREATE TABLE outbound_transmissions (
  id TEXT PRIMARY KEY,
  occurred_at DATETIME NOT NULL,
  provider_id TEXT NOT NULL,
  provider_name TEXT NOT NULL,
  endpoint_host TEXT NOT NULL,
  is_local INTEGER NOT NULL,
  model_id TEXT NOT NULL,
  purpose TEXT NOT NULL,
  byte_count INTEGER NOT NULL,
  payload_preview TEXT NOT NULL,
  included_source_ids TEXT NOT NULL DEFAULT '[]',
  outcome TEXT NOT NULL,
  error_description TEXT
))",
        "CREATE INDEX outbound_transmissions_time ON outbound_transmissions(occurred_at DESC)",
        R"(CREATE TABLE extraction_runs (
  id TEXT PRIMARY KEY,
  started_at DATETIME NOT NULL,
  finished_at DATETIME,
  model_id TEXT,
  extractor_version TEXT NOT NULL,
  source_ids_json TEXT NOT NULL DEFAULT '[]',
  source_count INTEGER NOT NULL,
  accepted_entities INTEGER NOT NULL DEFAULT 0,
  accepted_edges INTEGER NOT NULL DEFAULT 0,
  accepted_memories INTEGER NOT NULL DEFAULT 0,
  rejected_count INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL,
  error TEXT
))",
        "CREATE INDEX extraction_runs_started ON extraction_runs(started_at DESC)",
    };
    return statements;
}

const std::vector<std::string>& v1Statements() {
    static const std::vector<std::string> statements =
        joined({evidenceLayer(), knowledgeLayer(), styleAndVectors(), operations()});
    return statements;
}

const std::vector<std::string>& v2Statements() {
    static const std::vector<std::string> statements = joined({
        {
            R"(CREATE TABLE conversations (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  is_title_user_set INTEGER NOT NULL DEFAULT 0,
  model_id TEXT,
  origin_json TEXT NOT NULL,
  summary TEXT,
  summary_through TEXT,
  is_pinned INTEGER NOT NULL DEFAULT 0,
  created_at DATETIME NOT NULL,
  updated_at DATETIME NOT NULL
))",
            "CREATE INDEX conversations_list ON conversations(is_pinned DESC, updated_at DESC)",
            R"(CREATE TABLE chat_messages (
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
  role TEXT NOT NULL,
  blocks_json TEXT NOT NULL,
  plain_text TEXT NOT NULL DEFAULT '',
  citations_json TEXT NOT NULL DEFAULT '[]',
  input_tokens INTEGER,
  output_tokens INTEGER,
  model_id TEXT,
  status TEXT NOT NULL,
  status_detail TEXT,
  degradation_json TEXT,
  follow_ups_json TEXT NOT NULL DEFAULT '[]',
  created_at DATETIME NOT NULL,
  updated_at DATETIME NOT NULL
))",
            "CREATE INDEX chat_messages_conversation ON chat_messages(conversation_id, created_at, seq)",
            R"(CREATE TABLE chat_message_sources (
  message_id TEXT NOT NULL REFERENCES chat_messages(id) ON DELETE CASCADE,
  source_id TEXT NOT NULL,
  PRIMARY KEY (message_id, source_id)
))",
            "CREATE INDEX chat_message_sources_source ON chat_message_sources(source_id)",
            R"(CREATE VIRTUAL TABLE chat_messages_fts USING fts5(
  plain_text,
  content='chat_messages', content_rowid='seq',
  tokenize='unicode61 remove_diacritics 2'
))",
        },
        contentTriggers("chat_messages", "chat_messages_fts", {"plain_text"}),
        {
            "ALTER TABLE outbound_transmissions ADD COLUMN input_tokens INTEGER",
            "ALTER TABLE outbound_transmissions ADD COLUMN output_tokens INTEGER",
        },
    });
    return statements;
}

const std::vector<std::string>& v3Statements() {
    static const std::vector<std::string> statements = {
        R"(CREATE TABLE authored_samples (
  id TEXT PRIMARY KEY,
  source_record_id TEXT REFERENCES source_records(id) ON DELETE CASCADE,
  text TEXT NOT NULL,
  content_hash TEXT NOT NULL UNIQUE,
  app_bundle_id TEXT,
  app_name TEXT NOT NULL,
  category TEXT NOT NULL,
  register TEXT NOT NULL,
  audience TEXT,
  host TEXT,
  window_title TEXT,
  written_at DATETIME NOT NULL,
  word_count INTEGER NOT NULL,
  origin_json TEXT NOT NULL,
  is_excluded INTEGER NOT NULL DEFAULT 0,
  created_at DATETIME NOT NULL
))",
        "CREATE INDEX authored_samples_written ON authored_samples(written_at DESC)",
        "CREATE INDEX authored_samples_context ON authored_samples(register, audience, written_at DESC)",
        "CREATE INDEX authored_samples_app ON authored_samples(app_bundle_id, written_at DESC)",
        "CREATE INDEX authored_samples_source ON authored_samples(source_record_id)",
    };
    return statements;
}

namespace {

/// How one kind of target enters the embedding queue: its table, the columns its pending work
/// is ordered by (newest first, then the tie-breakers) and which of its rows are eligible.
struct QueuedKind {
    const char* type;
    const char* table;
    const char* time;     ///< ordered descending
    const char* seq;      ///< ordered descending; a constant where the kind breaks ties by id
    const char* tieID;    ///< ordered ascending; a constant where the sequence breaks ties
    const char* eligible; ///< a condition on the row, alias R
};
constexpr QueuedKind queuedKinds[] = {
    {"memory", "memories", "updated_at", "R.seq", "''", "R.status = 'active'"},
    {"node", "nodes", "updated_at", "0", "R.id", "1"},
    {"source", "source_records", "last_seen_at", "R.seq", "''", "1"},
};

std::string withAlias(std::string text, const std::string& alias) {
    for (size_t at = text.find("R."); at != std::string::npos; at = text.find("R.", at + alias.size()))
        text.replace(at, 1, alias);
    return text;
}

/// Adds row `alias` of the kind for every queued model matching `modelCondition` that has no
/// vector for it; `from` joins the row's table when the alias is not a trigger's row.
std::string queueInsert(const QueuedKind& k, const std::string& alias, const std::string& from,
                        const std::string& modelCondition) {
    const std::string a = alias + ".";
    return "INSERT OR IGNORE INTO embedding_queue (model_id, target_type, target_id, sort_time, sort_seq, sort_id)\n"
           "SELECT m.model_id, '" + std::string(k.type) + "', " + a + "id, " + a + k.time + ", " +
           withAlias(k.seq, alias) + ", " + withAlias(k.tieID, alias) + "\nFROM embedding_queue_models m" + from +
           "\nWHERE " + modelCondition + " AND " + withAlias(k.eligible, alias) +
           " AND NOT EXISTS (SELECT 1 FROM embeddings e\n"
           "  WHERE e.target_type = '" + k.type + "' AND e.target_id = " + a + "id AND e.model_id = m.model_id)";
}

std::string queueDelete(const QueuedKind& k, const std::string& alias) {
    return "DELETE FROM embedding_queue WHERE target_type = '" + std::string(k.type) + "' AND target_id = " + alias +
           ".id";
}

}  // namespace

std::vector<std::string> embeddingQueueFill(const std::string& modelCondition) {
    std::vector<std::string> out;
    for (const auto& k : queuedKinds)
        out.push_back(queueInsert(k, "t", std::string(" CROSS JOIN ") + k.table + " t", modelCondition));
    return out;
}

const std::vector<QueueFillKind>& queueFillKinds() {
    static const std::vector<QueueFillKind> kinds = [] {
        std::vector<QueueFillKind> out;
        for (const auto& k : queuedKinds) out.push_back({k.type, k.table});
        return out;
    }();
    return kinds;
}

std::string embeddingQueueFillRange(const QueueFillKind& kind) {
    for (const auto& k : queuedKinds)
        if (kind.type == k.type)
            return queueInsert(k, "t", std::string(" CROSS JOIN ") + k.table + " t",
                               "m.model_id = ?1 AND t.rowid > ?2 AND t.rowid <= ?3");
    return {};
}

const std::vector<std::string>& v4Statements() {
    static const std::vector<std::string> statements = [] {
        std::vector<std::string> out = {
            "CREATE TABLE embedding_queue_models (model_id TEXT PRIMARY KEY) WITHOUT ROWID",
            // sort_time has no type, so it holds the target's time exactly as stored and
            // compares as the target's column does.
            R"(CREATE TABLE embedding_queue (
  model_id TEXT NOT NULL,
  target_type TEXT NOT NULL,
  target_id TEXT NOT NULL,
  sort_time NOT NULL,
  sort_seq INTEGER NOT NULL,
  sort_id TEXT NOT NULL,
  PRIMARY KEY (model_id, target_type, target_id)
) WITHOUT ROWID)",
            "CREATE INDEX embedding_queue_order ON embedding_queue(model_id, target_type, sort_time DESC, sort_seq DESC, "
            "sort_id)",
        };
        for (const auto& k : queuedKinds) {
            const std::string t = k.table, name = t + "_queue";
            const std::string add = queueInsert(k, "new", "", "1") + ";\n";
            const std::string drop = queueDelete(k, "old") + ";\n";
            std::string columns = std::string(k.time) + ", id";
            if (std::string(k.seq) != "0") columns += ", seq";
            if (std::string(k.eligible) != "1") columns += ", status";
            out.push_back("CREATE TRIGGER " + name + "_ai AFTER INSERT ON " + t + " FOR EACH ROW BEGIN\n" + add + "END");
            out.push_back("CREATE TRIGGER " + name + "_ad AFTER DELETE ON " + t + " FOR EACH ROW BEGIN\n" + drop + "END");
            out.push_back("CREATE TRIGGER " + name + "_au AFTER UPDATE OF " + columns + " ON " + t +
                          " FOR EACH ROW BEGIN\n" + drop + add + "END");
        }
        // A vector takes its target off the queue; a vector removed puts a target that still
        // exists back on it.
        const std::string taken =
            "DELETE FROM embedding_queue WHERE model_id = new.model_id AND target_type = new.target_type AND "
            "target_id = new.target_id;\n";
        std::string returned;
        for (const auto& k : queuedKinds)
            returned += queueInsert(k, "t", std::string(" CROSS JOIN ") + k.table + " t",
                                    "m.model_id = old.model_id AND old.target_type = '" + std::string(k.type) +
                                        "' AND t.id = old.target_id") +
                        ";\n";
        out.push_back("CREATE TRIGGER embeddings_queue_ai AFTER INSERT ON embeddings FOR EACH ROW BEGIN\n" + taken + "END");
        out.push_back("CREATE TRIGGER embeddings_queue_ad AFTER DELETE ON embeddings FOR EACH ROW BEGIN\n" + returned +
                      "END");
        out.push_back("CREATE TRIGGER embeddings_queue_au AFTER UPDATE OF target_type, target_id, model_id ON embeddings "
                      "FOR EACH ROW BEGIN\n" + taken + returned + "END");
        // Models that already have vectors are queued at once.
        out.push_back("INSERT INTO embedding_queue_models (model_id) SELECT DISTINCT model_id FROM embeddings");
        for (auto& fill : embeddingQueueFill("1")) out.push_back(std::move(fill));
        return out;
    }();
    return statements;
}

const std::vector<std::string>& v5Statements() {
    static const std::vector<std::string> statements = [] {
        auto seconds = [](const std::string& column) { return "(julianday(" + column + ") - 2440587.5) * 86400.0"; };
        auto add = [&](const std::string& r) {
            return "INSERT INTO source_records_spans (id, first_seen, last_seen)\nSELECT " + r + ".seq, " +
                   seconds(r + ".captured_at") + ", " + seconds(r + ".last_seen_at");
        };
        auto spanning = [](const std::string& r) {
            return r + ".last_seen_at > " + r + ".captured_at AND julianday(" + r + ".captured_at) IS NOT NULL AND julianday(" +
                   r + ".last_seen_at) IS NOT NULL";
        };
        const std::string drop = "DELETE FROM source_records_spans WHERE id = old.seq;\n";
        return std::vector<std::string>{
            "CREATE VIRTUAL TABLE source_records_spans USING rtree(id, first_seen, last_seen)",
            "CREATE TRIGGER source_records_spans_ai AFTER INSERT ON source_records FOR EACH ROW WHEN " + spanning("new") +
                " BEGIN\n" + add("new") + ";\nEND",
            "CREATE TRIGGER source_records_spans_ad AFTER DELETE ON source_records FOR EACH ROW BEGIN\n" + drop + "END",
            "CREATE TRIGGER source_records_spans_au AFTER UPDATE OF seq, captured_at, last_seen_at ON source_records "
            "FOR EACH ROW BEGIN\n" + drop + add("new") + " WHERE " + spanning("new") + ";\nEND",
            add("s") + " FROM source_records s WHERE " + spanning("s"),
        };
    }();
    return statements;
}

const std::vector<std::string>& v6Statements() {
    static const std::vector<std::string> statements = {
        R"(CREATE TABLE embedding_queue_fills (
  model_id TEXT NOT NULL,
  target_type TEXT NOT NULL,
  filled_through INTEGER NOT NULL,
  PRIMARY KEY (model_id, target_type)
) WITHOUT ROWID)",
    };
    return statements;
}

const std::vector<std::string>& v7Statements() {
    static const std::vector<std::string> statements = [] {
        std::vector<std::string> out = {
            R"(CREATE TABLE full_text_pending (
  change INTEGER PRIMARY KEY AUTOINCREMENT,
  kind INTEGER NOT NULL,
  seq INTEGER NOT NULL
))",
        };
        struct Indexed {
            const char* table;
            const char* kind;
            const char* columns;
        };
        for (const Indexed& t : {Indexed{"source_records", "0", "text, window_title, url, app_name"},
                                 Indexed{"memories", "1", "statement"}}) {
            const std::string table = t.table, kind = t.kind;
            const auto note = [&](const char* row) {
                return "  INSERT INTO full_text_pending (kind, seq) VALUES (" + kind + ", " + row + ".seq);\n";
            };
            out.push_back("CREATE TRIGGER full_text_pending_" + table + "_ai AFTER INSERT ON " + table +
                          " FOR EACH ROW BEGIN\n" + note("new") + "END");
            out.push_back("CREATE TRIGGER full_text_pending_" + table + "_ad AFTER DELETE ON " + table +
                          " FOR EACH ROW BEGIN\n" + note("old") + "END");
            out.push_back("CREATE TRIGGER full_text_pending_" + table + "_au AFTER UPDATE OF seq, " + t.columns + " ON " +
                          table + " FOR EACH ROW BEGIN\n" + note("old") + note("new") + "END");
            out.push_back("INSERT INTO full_text_pending (kind, seq) SELECT " + kind + ", seq FROM " + table +
                          " ORDER BY seq");
        }
        return out;
    }();
    return statements;
}

const DatabaseMigrator& migrator() {
    static const DatabaseMigrator instance = [] {
        auto runAll = [](const std::vector<std::string>& (*statements)()) {
            return [statements](Database& db) {
                for (const auto& sql : statements()) db.executeScript(sql);
            };
        };
        DatabaseMigrator m;
        m.registerMigration(std::string(allMigrations[0]), runAll(&v1Statements));
        m.registerMigration(std::string(allMigrations[1]), runAll(&v2Statements));
        m.registerMigration(std::string(allMigrations[2]), runAll(&v3Statements));
        m.registerMigration(std::string(allMigrations[3]), runAll(&v4Statements));
        m.registerMigration(std::string(allMigrations[4]), runAll(&v5Statements));
        m.registerMigration(std::string(allMigrations[5]), runAll(&v6Statements));
        m.registerMigration(std::string(allMigrations[6]), runAll(&v7Statements));
        return m;
    }();
    return instance;
}

}  // namespace daxel::StoreSchema
