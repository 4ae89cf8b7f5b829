#include <gtest/gtest.h>

#include <map>
#include <set>

#include "DaxelStore/Database/StoreSchema.hpp"
#include "StoreTestSupport.hpp"

namespace daxel {
namespace {

using testing::captureDaxelError;
using testing::openFileStore;
using testing::TempFolder;

class StoreSchemaTest : public ::testing::Test {
protected:
    void SetUp() override { store = openFileStore(tmp / "daxel.sqlite"); }

    std::set<std::string> names(const std::string& sql) {
        auto list = store->read([&](Database& db) { return db.fetchTexts(sql); });
        return {list.begin(), list.end()};
    }
    void exec(const std::string& sql) {
        store->write([&](Database& db) { db.execute(sql); });
    }
    int64_t count(const std::string& sql, const StatementArguments& args = {}) {
        return store->read([&](Database& db) { return db.fetchInt64(sql, args).value_or(-1); });
    }

    TempFolder tmp;
    std::unique_ptr<SQLiteMemoryStore> store;
};

TEST_F(StoreSchemaTest, IntrospectionMatchesTheFileFormat) {
    const std::set<std::string> ftsTables = {"source_records_fts", "memories_fts", "nodes_fts", "chat_messages_fts"};
    std::set<std::string> ordinary;
    for (const auto& t : StoreSchema::dataTables) ordinary.insert(std::string(t));
    EXPECT_EQ(ordinary.size(), 16u);

    // Every table in the file: the sixteen, the four full-text tables and their shadow tables,
    // the embedding queue, the sighting spans with their shadow tables, the changes owed to the
    // Xapian index and the migration bookkeeping (SQLite's own internal tables aside).
    std::set<std::string> tables =
        names("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    std::set<std::string> expected = ordinary;
    expected.insert(ftsTables.begin(), ftsTables.end());
    expected.insert({"daxel_migrations", "embedding_queue", "embedding_queue_models", "embedding_queue_fills",
                     "source_records_spans", "full_text_pending",
                     "source_records_spans_node", "source_records_spans_parent", "source_records_spans_rowid"});
    for (const auto& fts : ftsTables)
        for (const char* shadow : {"_data", "_idx", "_docsize", "_config"}) expected.insert(fts + shadow);
    expected.insert("nodes_fts_content");  // the one full-text table that keeps its own text
    EXPECT_EQ(tables, expected);
    std::set<std::string> virtualTables = ftsTables;
    virtualTables.insert("source_records_spans");
    EXPECT_EQ(names("SELECT name FROM sqlite_master WHERE type = 'table' AND sql LIKE 'CREATE VIRTUAL TABLE%'"),
              virtualTables);

    const std::set<std::string> indexes = {
        "source_records_captured_at", "source_records_last_seen", "source_records_app", "source_records_host",
        "source_records_extraction", "source_records_context", "nodes_kind_name", "nodes_normalized_name",
        "nodes_updated", "node_aliases_lookup", "edges_to", "memories_status_updated", "memories_kind",
        "memories_superseded_by", "memory_subjects_node", "memory_revisions_memory", "evidence_refs_owner",
        "evidence_refs_source", "embeddings_model", "outbound_transmissions_time", "extraction_runs_started",
        "conversations_list", "chat_messages_conversation", "chat_message_sources_source",
        "authored_samples_written", "authored_samples_context", "authored_samples_app", "authored_samples_source",
        "embedding_queue_order",
    };
    EXPECT_EQ(names("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"), indexes);

    const std::set<std::string> triggers = {
        "source_records_fts_ai", "source_records_fts_ad", "source_records_fts_au",
        "memories_fts_ai",       "memories_fts_ad",       "memories_fts_au",
        "chat_messages_fts_ai",  "chat_messages_fts_ad",  "chat_messages_fts_au",
        "memories_queue_ai",     "memories_queue_ad",     "memories_queue_au",
        "nodes_queue_ai",        "nodes_queue_ad",        "nodes_queue_au",
        "source_records_queue_ai", "source_records_queue_ad", "source_records_queue_au",
        "embeddings_queue_ai",   "embeddings_queue_ad",   "embeddings_queue_au",
        "source_records_spans_ai", "source_records_spans_ad", "source_records_spans_au",
        "full_text_pending_source_records_ai", "full_text_pending_source_records_ad",
        "full_text_pending_source_records_au", "full_text_pending_memories_ai",
        "full_text_pending_memories_ad", "full_text_pending_memories_au",
    };
    EXPECT_EQ(names("SELECT name FROM sqlite_master WHERE type = 'trigger'"), triggers);

    // Every full-text table folds diacritics.
    for (const auto& fts : ftsTables) {
        auto sql = store->read([&](Database& db) {
            return db.fetchText("SELECT sql FROM sqlite_master WHERE name = ?", {fts});
        });
        ASSERT_TRUE(sql);
        EXPECT_NE(sql->find("\n  tokenize='unicode61 remove_diacritics 2'\n)"), std::string::npos) << *sql;
    }
}

TEST_F(StoreSchemaTest, ColumnsTypesAndDefaults) {
    // name, declared type, not null, default, primary-key position
    using Column = std::tuple<std::string, std::string, int, std::string, int>;
    std::map<std::string, std::vector<Column>> expected = {
        {"source_records",
         {{"seq", "INTEGER", 0, "", 1}, {"id", "TEXT", 1, "", 0}, {"kind", "TEXT", 1, "", 0},
          {"captured_at", "DATETIME", 1, "", 0}, {"last_seen_at", "DATETIME", 1, "", 0},
          {"seen_count", "INTEGER", 1, "1", 0}, {"app_bundle_id", "TEXT", 0, "", 0}, {"app_name", "TEXT", 1, "", 0},
          {"window_title", "TEXT", 0, "", 0}, {"url", "TEXT", 0, "", 0}, {"url_host", "TEXT", 0, "", 0},
          {"document_path", "TEXT", 0, "", 0}, {"text", "TEXT", 1, "", 0}, {"content_hash", "TEXT", 1, "", 0},
          {"redaction_count", "INTEGER", 1, "0", 0}, {"extraction_state", "TEXT", 1, "'pending'", 0},
          {"extraction_attempts", "INTEGER", 1, "0", 0}, {"extracted_at", "DATETIME", 0, "", 0},
          {"extractor_version", "TEXT", 0, "", 0}, {"metadata_json", "TEXT", 1, "'{}'", 0}}},
        {"nodes",
         {{"id", "TEXT", 0, "", 1}, {"kind", "TEXT", 1, "", 0}, {"name", "TEXT", 1, "", 0},
          {"normalized_name", "TEXT", 1, "", 0}, {"summary", "TEXT", 0, "", 0},
          {"attributes_json", "TEXT", 1, "'{}'", 0}, {"layer", "TEXT", 1, "", 0}, {"confidence", "REAL", 1, "", 0},
          {"is_user_verified", "INTEGER", 1, "0", 0}, {"provenance_json", "TEXT", 1, "", 0},
          {"created_at", "DATETIME", 1, "", 0}, {"updated_at", "DATETIME", 1, "", 0}}},
        {"node_aliases",
         {{"node_id", "TEXT", 1, "", 1}, {"alias", "TEXT", 1, "", 0}, {"normalized_alias", "TEXT", 1, "", 2}}},
        {"edges",
         {{"id", "TEXT", 0, "", 1}, {"kind", "TEXT", 1, "", 0}, {"from_node_id", "TEXT", 1, "", 0},
          {"to_node_id", "TEXT", 1, "", 0}, {"layer", "TEXT", 1, "", 0}, {"confidence", "REAL", 1, "", 0},
          {"valid_from", "DATETIME", 0, "", 0}, {"valid_to", "DATETIME", 0, "", 0},
          {"provenance_json", "TEXT", 1, "", 0}, {"created_at", "DATETIME", 1, "", 0},
          {"updated_at", "DATETIME", 1, "", 0}}},
        {"memories",
         {{"seq", "INTEGER", 0, "", 1}, {"id", "TEXT", 1, "", 0}, {"layer", "TEXT", 1, "", 0},
          {"kind", "TEXT", 1, "", 0}, {"statement", "TEXT", 1, "", 0}, {"confidence", "REAL", 1, "", 0},
          {"status", "TEXT", 1, "'active'", 0}, {"superseded_by", "TEXT", 0, "", 0},
          {"occurred_at", "DATETIME", 0, "", 0}, {"is_user_edited", "INTEGER", 1, "0", 0},
          {"provenance_json", "TEXT", 1, "", 0}, {"created_at", "DATETIME", 1, "", 0},
          {"updated_at", "DATETIME", 1, "", 0}}},
        {"memory_subjects",
         {{"memory_id", "TEXT", 1, "", 1}, {"node_id", "TEXT", 1, "", 2}, {"position", "INTEGER", 1, "0", 0}}},
        {"memory_revisions",
         {{"id", "INTEGER", 0, "", 1}, {"memory_id", "TEXT", 1, "", 0}, {"statement", "TEXT", 1, "", 0},
          {"kind", "TEXT", 1, "", 0}, {"confidence", "REAL", 1, "", 0}, {"status", "TEXT", 1, "", 0},
          {"superseded_by", "TEXT", 0, "", 0}, {"subjects_json", "TEXT", 1, "'[]'", 0},
          {"is_user_edited", "INTEGER", 1, "", 0}, {"provenance_json", "TEXT", 1, "", 0},
          {"revised_at", "DATETIME", 1, "", 0}}},
        {"evidence_refs",
         {{"id", "INTEGER", 0, "", 1}, {"owner_type", "TEXT", 1, "", 0}, {"owner_id", "TEXT", 1, "", 0},
          {"source_id", "TEXT", 1, "", 0}, {"excerpt", "TEXT", 0, "", 0}, {"utf16_offset", "INTEGER", 0, "", 0},
          {"utf16_length", "INTEGER", 0, "", 0}, {"created_at", "DATETIME", 1, "", 0}}},
        {"style_profiles",
         {{"id", "TEXT", 0, "", 1}, {"audience", "TEXT", 1, "", 0}, {"version", "INTEGER", 1, "", 0},
          {"body_json", "TEXT", 1, "", 0}, {"instructions", "TEXT", 1, "''", 0},
          {"is_user_edited", "INTEGER", 1, "0", 0}, {"provenance_json", "TEXT", 1, "", 0},
          {"created_at", "DATETIME", 1, "", 0}}},
        {"embeddings",
         {{"target_type", "TEXT", 1, "", 1}, {"target_id", "TEXT", 1, "", 2}, {"model_id", "TEXT", 1, "", 3},
          {"dimensions", "INTEGER", 1, "", 0}, {"vector", "BLOB", 1, "", 0}, {"content_hash", "TEXT", 1, "", 0},
          {"updated_at", "DATETIME", 1, "", 0}}},
        {"outbound_transmissions",
         {{"id", "TEXT", 0, "", 1}, {"occurred_at", "DATETIME", 1, "", 0}, {"provider_id", "TEXT", 1, "", 0},
          {"provider_name", "TEXT", 1, "", 0}, {"endpoint_host", "TEXT", 1, "", 0}, {"is_local", "INTEGER", 1, "", 0},
          {"model_id", "TEXT", 1, "", 0}, {"purpose", "TEXT", 1, "", 0}, {"byte_count", "INTEGER", 1, "", 0},
          {"payload_preview", "TEXT", 1, "", 0}, {"included_source_ids", "TEXT", 1, "'[]'", 0},
          {"outcome", "TEXT", 1, "", 0}, {"error_description", "TEXT", 0, "", 0},
          {"input_tokens", "INTEGER", 0, "", 0}, {"output_tokens", "INTEGER", 0, "", 0}}},
        {"extraction_runs",
         {{"id", "TEXT", 0, "", 1}, {"started_at", "DATETIME", 1, "", 0}, {"finished_at", "DATETIME", 0, "", 0},
          {"model_id", "TEXT", 0, "", 0}, {"extractor_version", "TEXT", 1, "", 0},
          {"source_ids_json", "TEXT", 1, "'[]'", 0}, {"source_count", "INTEGER", 1, "", 0},
          {"accepted_entities", "INTEGER", 1, "0", 0}, {"accepted_edges", "INTEGER", 1, "0", 0},
          {"accepted_memories", "INTEGER", 1, "0", 0}, {"rejected_count", "INTEGER", 1, "0", 0},
          {"status", "TEXT", 1, "", 0}, {"error", "TEXT", 0, "", 0}}},
        {"conversations",
         {{"id", "TEXT", 0, "", 1}, {"title", "TEXT", 1, "", 0}, {"is_title_user_set", "INTEGER", 1, "0", 0},
          {"model_id", "TEXT", 0, "", 0}, {"origin_json", "TEXT", 1, "", 0}, {"summary", "TEXT", 0, "", 0},
          {"summary_through", "TEXT", 0, "", 0}, {"is_pinned", "INTEGER", 1, "0", 0},
          {"created_at", "DATETIME", 1, "", 0}, {"updated_at", "DATETIME", 1, "", 0}}},
        {"chat_messages",
         {{"seq", "INTEGER", 0, "", 1}, {"id", "TEXT", 1, "", 0}, {"conversation_id", "TEXT", 1, "", 0},
          {"role", "TEXT", 1, "", 0}, {"blocks_json", "TEXT", 1, "", 0}, {"plain_text", "TEXT", 1, "''", 0},
          {"citations_json", "TEXT", 1, "'[]'", 0}, {"input_tokens", "INTEGER", 0, "", 0},
          {"output_tokens", "INTEGER", 0, "", 0}, {"model_id", "TEXT", 0, "", 0}, {"status", "TEXT", 1, "", 0},
          {"status_detail", "TEXT", 0, "", 0}, {"degradation_json", "TEXT", 0, "", 0},
          {"follow_ups_json", "TEXT", 1, "'[]'", 0}, {"created_at", "DATETIME", 1, "", 0},
          {"updated_at", "DATETIME", 1, "", 0}}},
        {"chat_message_sources", {{"message_id", "TEXT", 1, "", 1}, {"source_id", "TEXT", 1, "", 2}}},
        {"authored_samples",
         {{"id", "TEXT", 0, "", 1}, {"source_record_id", "TEXT", 0, "", 0}, {"text", "TEXT", 1, "", 0},
          {"content_hash", "TEXT", 1, "", 0}, {"app_bundle_id", "TEXT", 0, "", 0}, {"app_name", "TEXT", 1, "", 0},
          {"category", "TEXT", 1, "", 0}, {"register", "TEXT", 1, "", 0}, {"audience", "TEXT", 0, "", 0},
          {"host", "TEXT", 0, "", 0}, {"window_title", "TEXT", 0, "", 0}, {"written_at", "DATETIME", 1, "", 0},
          {"word_count", "INTEGER", 1, "", 0}, {"origin_json", "TEXT", 1, "", 0},
          {"is_excluded", "INTEGER", 1, "0", 0}, {"created_at", "DATETIME", 1, "", 0}}},
    };
    ASSERT_EQ(expected.size(), 16u);
    for (const auto& [table, columns] : expected) {
        auto got = store->read([&, &table = table](Database& db) {
            return db.fetchAll("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)", {table},
                               [](const Row& r) {
                                   return Column{r.text(0), r.text(1), static_cast<int>(r.int64(2)),
                                                 r.optionalText(3).value_or(""), static_cast<int>(r.int64(4))};
                               });
        });
        EXPECT_EQ(got, columns) << table;
    }

    // Foreign keys: table, column, parent, parent column, on delete.
    using ForeignKey = std::tuple<std::string, std::string, std::string, std::string, std::string>;
    std::set<ForeignKey> keys;
    for (const auto& t : StoreSchema::dataTables) {
        store->read([&](Database& db) {
            db.forEachRow("SELECT \"from\", \"table\", \"to\", on_delete FROM pragma_foreign_key_list(?)",
                          {std::string(t)}, [&](const Row& r) {
                              keys.insert({std::string(t), r.text(0), r.text(1), r.text(2), r.text(3)});
                          });
        });
    }
    const std::set<ForeignKey> expectedKeys = {
        {"node_aliases", "node_id", "nodes", "id", "CASCADE"},
        {"edges", "from_node_id", "nodes", "id", "CASCADE"},
        {"edges", "to_node_id", "nodes", "id", "CASCADE"},
        {"memories", "superseded_by", "memories", "id", "SET NULL"},
        {"memory_subjects", "memory_id", "memories", "id", "CASCADE"},
        {"memory_subjects", "node_id", "nodes", "id", "CASCADE"},
        {"memory_revisions", "memory_id", "memories", "id", "CASCADE"},
        {"evidence_refs", "source_id", "source_records", "id", "CASCADE"},
        {"chat_messages", "conversation_id", "conversations", "id", "CASCADE"},
        {"chat_message_sources", "message_id", "chat_messages", "id", "CASCADE"},
        {"authored_samples", "source_record_id", "source_records", "id", "CASCADE"},
    };
    EXPECT_EQ(keys, expectedKeys);
}

const char* kInsertSource =
    "INSERT INTO source_records (id, kind, captured_at, last_seen_at, app_name, window_title, text, content_hash) "
    "VALUES (?, 'window_text', '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000', 'Notes', ?, ?, ?)";
const char* kInsertNode =
    "INSERT INTO nodes (id, kind, name, normalized_name, layer, confidence, provenance_json, created_at, updated_at) "
    "VALUES (?, 'person', ?, ?, 'extracted', 0.5, '{}', '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000')";
const char* kInsertMemory =
    "INSERT INTO memories (id, layer, kind, statement, confidence, provenance_json, created_at, updated_at) "
    "VALUES (?, 'extracted', 'fact', ?, 0.5, '{}', '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000')";

TEST_F(StoreSchemaTest, FullTextTablesFollowTheirRows) {
    store->write([](Database& db) { db.execute(kInsertSource, {"s1", "Inbox", "the quarterly report", "h1"}); });
    const char* match = "SELECT COUNT(*) FROM source_records_fts WHERE source_records_fts MATCH ?";
    EXPECT_EQ(count(match, {"quarterly"}), 1);
    EXPECT_EQ(count(match, {"inbox"}), 1);
    exec("UPDATE source_records SET seen_count = 7, last_seen_at = '2024-02-01 00:00:00.000' WHERE id = 's1'");
    EXPECT_EQ(count(match, {"quarterly"}), 1);
    exec("UPDATE source_records SET text = 'the annual summary' WHERE id = 's1'");
    EXPECT_EQ(count(match, {"quarterly"}), 0);
    EXPECT_EQ(count(match, {"annual"}), 1);
    // The index agrees with its content table (FTS5's integrity check compares them).
    exec("INSERT INTO source_records_fts (source_records_fts, rank) VALUES ('integrity-check', 1)");
    exec("DELETE FROM source_records WHERE id = 's1'");
    EXPECT_EQ(count(match, {"annual"}), 0);
    exec("INSERT INTO source_records_fts (source_records_fts, rank) VALUES ('integrity-check', 1)");
}

TEST_F(StoreSchemaTest, DiacriticsMatchTheirPlainFormInEveryIndex) {
    store->write([](Database& db) {
        db.execute(kInsertSource, {"s1", "Résumé", "Crème brûlée à Zürich", "h1"});
        db.execute(kInsertMemory, {"m1", "Zoë prefers crème"});
        db.execute("INSERT INTO nodes_fts (node_id, name, aliases, summary) VALUES ('n1', 'François', 'Françoise', '')");
        db.execute("INSERT INTO conversations (id, title, origin_json, created_at, updated_at) "
                   "VALUES ('c1', 't', '{}', '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000')");
        db.execute("INSERT INTO chat_messages (id, conversation_id, role, blocks_json, plain_text, status, created_at, "
                   "updated_at) VALUES ('cm1', 'c1', 'user', '[]', 'Où est Noël?', 'complete', "
                   "'2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000')");
    });
    struct Case {
        const char* table;
        const char* term;
    } cases[] = {
        {"source_records_fts", "creme"}, {"source_records_fts", "zurich"}, {"source_records_fts", "resume"},
        {"memories_fts", "zoe"},         {"nodes_fts", "francois"},        {"chat_messages_fts", "noel"},
        {"chat_messages_fts", "ou"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + c.table + " WHERE " + c.table + " MATCH ?", {c.term}), 1)
            << c.table << " " << c.term;
}

TEST_F(StoreSchemaTest, ConstraintsAndCascades) {
    auto constraint = [&](const std::function<void(Database&)>& body) {
        DaxelError e = captureDaxelError([&] { store->write(body); });
        EXPECT_TRUE(e.is<DaxelError::InvalidInput>()) << e.what();
        if (auto* in = e.as<DaxelError::InvalidInput>()) {
            EXPECT_EQ(in->message.rfind("Constraint violated: ", 0), 0u);
        }
    };
    store->write([](Database& db) {
        db.execute(kInsertSource, {"s1", nullptr, "text", "h1"});
        db.execute(kInsertNode, {"a", "A", "a"});
        db.execute(kInsertNode, {"b", "B", "b"});
    });
    constraint([](Database& db) { db.execute(kInsertSource, {"s2", nullptr, "other", "h1"}); });

    const char* edge =
        "INSERT INTO edges (id, kind, from_node_id, to_node_id, layer, confidence, provenance_json, created_at, "
        "updated_at) VALUES (?, ?, 'a', 'b', 'extracted', 0.5, '{}', '2024-01-01 00:00:00.000', "
        "'2024-01-01 00:00:00.000')";
    store->write([&](Database& db) { db.execute(edge, {"e1", "WORKS_ON"}); });
    constraint([&](Database& db) { db.execute(edge, {"e2", "WORKS_ON"}); });
    store->write([&](Database& db) { db.execute(edge, {"e3", "MENTIONS"}); });

    const char* profile =
        "INSERT INTO style_profiles (id, audience, version, body_json, provenance_json, created_at) "
        "VALUES (?, 'boss', 1, '{}', '{}', '2024-01-01 00:00:00.000')";
    store->write([&](Database& db) { db.execute(profile, {"p1"}); });
    constraint([&](Database& db) { db.execute(profile, {"p2"}); });

    // Deleting a node that is a memory's subject removes only the link (and its edges).
    store->write([](Database& db) {
        db.execute(kInsertMemory, {"m1", "A met B"});
        db.execute("INSERT INTO memory_subjects (memory_id, node_id, position) VALUES ('m1', 'a', 0), ('m1', 'b', 1)");
        db.execute("DELETE FROM nodes WHERE id = 'a'");
    });
    EXPECT_EQ(count("SELECT COUNT(*) FROM memories"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM memory_subjects"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM edges"), 0);

    // Deleting a memory clears the supersession pointers to it.
    store->write([](Database& db) {
        db.execute(kInsertMemory, {"m2", "newer"});
        db.execute("UPDATE memories SET superseded_by = 'm2', status = 'superseded' WHERE id = 'm1'");
        db.execute("DELETE FROM memories WHERE id = 'm2'");
    });
    EXPECT_EQ(count("SELECT COUNT(*) FROM memories WHERE superseded_by IS NULL"), 1);
}

}  // namespace
}  // namespace daxel
