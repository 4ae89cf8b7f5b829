#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelStore/Database/StoreSchema.hpp"
#include "DaxelStore/Export/DataExport.hpp"
#include "DaxelStore/Export/DataImport.hpp"
#include "DaxelStore/Records/NodeRows.hpp"
#include "DaxelStore/Vectors/VectorMath.hpp"
#include "StoreTestSupport.hpp"

namespace daxel {
namespace {

namespace fs = std::filesystem;
using testing::captureDaxelError;
using testing::modeOf;
using testing::openFileStore;
using testing::TempFolder;

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

/// One row of every table, with values that a careless export or import would change: JSON
/// columns holding scalars, text that is not JSON, objects with unsorted keys, slashes,
/// integers beyond 2^53, "true" and digits in text columns, NULLs and a vector.
constexpr const char* everyTable = R"(
INSERT INTO source_records (id, kind, captured_at, last_seen_at, app_name, window_title, url, url_host, text,
  content_hash, extraction_state, metadata_json) VALUES
  ('s1', 'window_text', '2024-01-02 03:04:05.678', '2024-01-02 03:04:05.678', 'Mail', 'Inbox / work',
   'https://example.com/a/b', 'example.com', 'Quarterly zephyrine budget review', 'h1', 'pending', '{"k":"v\/w"}'),
  ('s2', 'window_text', '2023-05-06 07:08:09.010', '2023-05-06 07:08:09.010', 'Notes', NULL, NULL, NULL,
   'true', 'h2', 'done', '"abc"');
INSERT INTO nodes (id, kind, name, normalized_name, summary, attributes_json, layer, confidence, is_user_verified,
  provenance_json, created_at, updated_at) VALUES
  ('n1', 'person', 'Zephyrine Quill', 'zephyrine quill', 'Leads the review', '{"b":"2","a":"1"}', 'extracted', 0.1,
   1, '{"origin":"capture","producer":"p","recordedAt":1}', '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000'),
  ('n2', 'project', 'Budget', 'budget', NULL, '{}', 'inferred', 1.0, 0,
   'not json', '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000');
INSERT INTO node_aliases (node_id, alias, normalized_alias) VALUES ('n1', 'Zeph', 'zeph');
INSERT INTO edges (id, kind, from_node_id, to_node_id, layer, confidence, valid_from, valid_to, provenance_json,
  created_at, updated_at) VALUES
  ('e1', 'WORKS_ON', 'n1', 'n2', 'extracted', 0.75, '2024-01-01 00:00:00.000', NULL, '{}',
   '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000');
INSERT INTO memories (id, layer, kind, statement, confidence, status, superseded_by, occurred_at, is_user_edited,
  provenance_json, created_at, updated_at) VALUES
  ('m2', 'extracted', 'fact', 'The zephyrine review moved', 0.5, 'active', NULL, NULL, 0, '{}',
   '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000'),
  ('m1', 'extracted', 'fact', 'The review is on Friday', 0.5, 'superseded', 'm2', '2024-01-05 00:00:00.000', 1,
   '{}', '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000');
INSERT INTO memory_subjects (memory_id, node_id, position) VALUES ('m1', 'n1', 0), ('m2', 'n2', 1);
INSERT INTO memory_revisions (memory_id, statement, kind, confidence, status, superseded_by, subjects_json,
  is_user_edited, provenance_json, revised_at) VALUES
  ('m1', 'Earlier text', 'fact', 0.25, 'active', NULL, '["n1"]', 0, '{}', '2024-01-02 00:00:00.000');
INSERT INTO evidence_refs (owner_type, owner_id, source_id, excerpt, utf16_offset, utf16_length, created_at) VALUES
  ('node', 'n1', 's1', 'Quarterly', 0, 9, '2024-01-01 00:00:00.000'),
  ('memory', 'm2', 's1', NULL, NULL, NULL, '2024-01-01 00:00:00.000');
INSERT INTO style_profiles (id, audience, version, body_json, instructions, is_user_edited, provenance_json,
  created_at) VALUES ('p1', 'work', 3, '{"formality":0.5}', 'Be brief', 0, '{}', '2024-01-01 00:00:00.000');
INSERT INTO embeddings (target_type, target_id, model_id, dimensions, vector, content_hash, updated_at) VALUES
  ('node', 'n1', 'model', 2, x'0000803f000000bf', 'hash', '2024-01-01 00:00:00.000'),
  ('source', 's2', 'model', 0, x'', 'hash', '2024-01-01 00:00:00.000');
INSERT INTO outbound_transmissions (id, occurred_at, provider_id, provider_name, endpoint_host, is_local, model_id,
  purpose, byte_count, payload_preview, included_source_ids, outcome, error_description, input_tokens,
  output_tokens) VALUES
  ('t1', '2024-01-01 00:00:00.000', 'prov', 'Provider', 'api.example.com', 0, 'model', 'extraction',
   9007199254740993, 'preview', '["s1","s2"]', 'sent', NULL, 12, NULL);
INSERT INTO extraction_runs (id, started_at, finished_at, model_id, extractor_version, source_ids_json, source_count,
  status, error) VALUES
  ('r1', '2024-01-01 00:00:00.000', NULL, NULL, 'v1', '[]', 2, 'succeeded', NULL);
INSERT INTO conversations (id, title, model_id, origin_json, summary, created_at, updated_at) VALUES
  ('c1', 'true', NULL, 'true', '123', '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000');
INSERT INTO chat_messages (id, conversation_id, role, blocks_json, plain_text, citations_json, status,
  degradation_json, follow_ups_json, created_at, updated_at) VALUES
  ('cm2', 'c1', 'assistant', '[{"text":"a\/b"}]', 'The zephyrine answer', '[]', 'complete', 'null', '3.0',
   '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000'),
  ('cm1', 'c1', 'user', '[]', 'Ask', '[]', 'complete', NULL, '[]',
   '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000');
INSERT INTO chat_message_sources (message_id, source_id) VALUES ('cm2', 's1');
INSERT INTO authored_samples (id, source_record_id, text, content_hash, app_name, category, register, written_at,
  word_count, origin_json, created_at) VALUES
  ('a1', 's1', 'Hello there', 'ah', 'Mail', 'email', 'email', '2024-01-01 00:00:00.000', 2, '{"typed":{}}',
   '2024-01-01 00:00:00.000');
)";

/// The export folder a manifest names ("file:///a/b%20c/" gives /a/b c).
fs::path folderOf(const ExportManifest& manifest) {
    std::string path;
    const std::string url = manifest.directory.substr(std::string("file://").size());
    for (std::size_t i = 0; i < url.size(); ++i)
        if (url[i] == '%' && i + 2 < url.size()) {
            path += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += url[i];
        }
    return fs::path(path).parent_path();
}

using TableRows = std::vector<std::vector<DatabaseValue>>;

class DataLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { store = openFileStore(tmp / "daxel.sqlite", clock); }

    void fill() {
        store->write([](Database& db) { db.executeScript(everyTable); });
        store->write([](Database& db) {
            for (const char* id : {"n1", "n2"}) NodeRows::rewriteFTS(id, db);
        });
    }
    /// Every row of every table but `seq`, in row order, with the type SQLite holds.
    std::map<std::string, TableRows> snapshot() {
        return store->read([](Database& db) {
            std::map<std::string, TableRows> out;
            for (std::string_view table : StoreSchema::dataTables) {
                auto columns = DataExport::exportedColumns(table, db);
                std::string list;
                for (const auto& c : columns) list += (list.empty() ? "" : ", ") + c;
                TableRows rows;
                db.forEachRow("SELECT " + list + " FROM " + std::string(table) + " ORDER BY rowid", {},
                              [&](const Row& row) {
                                  std::vector<DatabaseValue> values;
                                  for (int i = 0; i < row.columnCount(); ++i) values.push_back(row.value(i));
                                  rows.push_back(std::move(values));
                              });
                out[std::string(table)] = std::move(rows);
            }
            return out;
        });
    }
    std::vector<std::string> search(const std::string& text) {
        std::vector<std::string> out;
        for (const auto& hit : store->searchText(TextSearchQuery{text, SearchFilters::unfiltered(), 20}))
            out.push_back(std::string(enumText(hit.target.kind())) + ":" + hit.target.rawID() + " " + hit.snippet);
        return out;
    }
    int64_t count(const std::string& sql) {
        return store->read([&](Database& db) { return db.fetchInt64(sql).value_or(-1); });
    }

    TempFolder tmp;
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date(762000000));
    std::unique_ptr<SQLiteMemoryStore> store;
};

// MARK: - Round trip

TEST_F(DataLifecycleTest, ExportWipeImportGivesBackTheSameRowsAndSearchResults) {
    fill();
    const auto before = snapshot();
    const auto hitsBefore = search("zephyrine");
    ASSERT_EQ(hitsBefore.size(), 3u);
    for (const auto& [table, rows] : before) EXPECT_FALSE(rows.empty()) << table << " has no row in the fixture";

    ExportManifest manifest = store->exportAll(tmp / "exports");
    store->wipeAll();
    for (const auto& [table, rows] : snapshot()) EXPECT_TRUE(rows.empty()) << table;
    store->importAll(folderOf(manifest));

    const auto after = snapshot();
    for (const auto& [table, rows] : before) EXPECT_EQ(after.at(table), rows) << table;
    EXPECT_EQ(search("zephyrine"), hitsBefore);
    auto found = store->findNodes("zeph", std::nullopt);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id.rawValue, "n1");
    // The row keys are new but keep the order of the file.
    EXPECT_EQ(store->read([](Database& db) { return db.fetchTexts("SELECT id FROM memories ORDER BY seq"); }),
              (std::vector<std::string>{"m2", "m1"}));
}

/// An import a row a part, the way a long one goes 5,000 rows at a time: the same rows as one
/// transaction gives, a memory naming the one that supersedes it from an earlier part, and a
/// failure in a late part takes out every part before it but nothing another write committed.
TEST_F(DataLifecycleTest, AnImportInPartsIsWholeOrAbsent) {
    fill();
    const auto before = snapshot();
    const fs::path folder = folderOf(store->exportAll(tmp / "exports"));
    store->wipeAll();
    // The superseded memory first: it names one that only a later part writes.
    const std::string memories = readText(folder / "memories.jsonl");
    const auto cut = memories.find('\n');
    ASSERT_NE(cut, std::string::npos);
    writeText(folder / "memories.jsonl", memories.substr(cut + 1) + memories.substr(0, cut + 1));

    int parts = 0;
    const DataImport::WritePart writePart = [&](const std::function<void(Database&)>& part) {
        ++parts;
        store->write(part);
    };
    DataImport::restore(folder, writePart, 1);
    EXPECT_GT(parts, 30);
    auto after = snapshot();
    std::reverse(after.at("memories").begin(), after.at("memories").end());
    for (const auto& [table, rows] : before) EXPECT_EQ(after.at(table), rows) << table;
    EXPECT_EQ(store->findNodes("zeph", std::nullopt).size(), 1u);

    // A dangling reference in the last table fails its part, after every other part committed;
    // a capture made between two parts stays.
    store->wipeAll();
    writeText(folder / "authored_samples.jsonl",
              readText(folder / "authored_samples.jsonl") +
                  R"({"app_name":"Mail","category":"email","content_hash":"ax","created_at":"2024-01-01 00:00:00.000",)"
                  R"("id":"a2","origin_json":{},"register":"email","source_record_id":"missing","text":"T",)"
                  R"("word_count":1,"written_at":"2024-01-01 00:00:00.000"})" "\n");
    parts = 0;
    const DataImport::WritePart capturing = [&](const std::function<void(Database&)>& part) {
        store->write(part);
        if (++parts == 3) store->write([](Database& db) {
            db.execute("INSERT INTO source_records (id, kind, captured_at, last_seen_at, app_name, text, content_hash) "
                       "VALUES ('meanwhile', 'window_text', '2024-02-01 00:00:00.000', '2024-02-01 00:00:00.000', "
                       "'Notes', 'written between two parts', 'hm')");
        });
    };
    EXPECT_EQ(captureDaxelError([&] { DataImport::restore(folder, capturing, 1); }),
              DaxelError::invalidInput("Constraint violated: FOREIGN KEY constraint failed"));
    for (const auto& [table, rows] : snapshot())
        EXPECT_EQ(rows.size(), table == "source_records" ? 1u : 0u) << table;
    EXPECT_EQ(count("SELECT COUNT(*) FROM source_records WHERE id = 'meanwhile'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nodes_fts"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM source_records_fts WHERE source_records_fts MATCH 'zephyrine'"), 0);
}

// MARK: - Export

TEST_F(DataLifecycleTest, AnEmptyStoreExportsSixteenEmptyFilesAndAManifest) {
    // The files go straight into the folder named, made with its missing parents.
    const fs::path folder = tmp / "missing" / "corvan-daxel Export 2025-02-23 1040";
    ExportManifest manifest = store->exportAll(folder);
    EXPECT_EQ(modeOf(tmp / "missing"), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 17) << "16 tables, 1 manifest";
    EXPECT_EQ(manifest.directory, "file://" + (tmp / "missing").string() + "/corvan-daxel%20Export%202025-02-23%201040/");
    EXPECT_EQ(manifest.exportedAt, Date(762000000));
    EXPECT_EQ(manifest.schemaVersion, "v3_voice");
    ASSERT_EQ(manifest.files.size(), 16u);
    for (std::string_view table : StoreSchema::dataTables) {
        const std::string name = std::string(table) + ".jsonl";
        EXPECT_EQ(manifest.files.at(name), 0) << name;
        EXPECT_EQ(readText(folder / name), "") << name;
        EXPECT_EQ(modeOf(folder / name), 0600u) << name;
    }
    EXPECT_EQ(modeOf(folder / "manifest.json"), 0600u);
    JSONValue stored = JSONValue::parse(readText(folder / "manifest.json"));
    EXPECT_EQ(*stored.find("exportedAt")->stringValue(), "2025-02-23T10:40:00Z");
    EXPECT_EQ(*stored.find("directory")->stringValue(), manifest.directory);
    EXPECT_EQ(*stored.find("schemaVersion")->stringValue(), "v3_voice");
    EXPECT_EQ(stored.find("files")->objectValue()->size(), 16u);
    EXPECT_EQ(readText(folder / "manifest.json").find("\\/"), std::string::npos);
}

TEST_F(DataLifecycleTest, ExportNeverWritesAmongFilesAlreadyThere) {
    const fs::path chosen = tmp / "Documents";
    fs::create_directories(chosen);
    ::chmod(chosen.c_str(), 0755);
    writeText(chosen / "nodes.jsonl", "mine");
    writeText(tmp / "elsewhere.txt", "keep");
    fs::create_symlink(tmp / "elsewhere.txt", chosen / "manifest.json");
    fill();

    // A folder that holds anything gets a numbered folder beside it, one per export.
    ExportManifest first = store->exportAll(chosen);
    ExportManifest second = store->exportAll(chosen);
    EXPECT_EQ(folderOf(first), fs::absolute(tmp / "Documents 2"));
    EXPECT_EQ(folderOf(second), fs::absolute(tmp / "Documents 3"));
    EXPECT_EQ(modeOf(chosen), 0755u);
    EXPECT_EQ(readText(chosen / "nodes.jsonl"), "mine");
    EXPECT_EQ(readText(tmp / "elsewhere.txt"), "keep");
    EXPECT_TRUE(fs::is_symlink(chosen / "manifest.json"));
    EXPECT_EQ(first.files.at("nodes.jsonl"), 2);

    // An empty folder made for the export is used as it is; the next export into it goes beside.
    const fs::path made = tmp / "Made for it";
    fs::create_directories(made);
    ::chmod(made.c_str(), 0755);
    EXPECT_EQ(folderOf(store->exportAll(made)), fs::absolute(made));
    EXPECT_EQ(modeOf(made), 0700u);
    EXPECT_EQ(folderOf(store->exportAll(made)), fs::absolute(tmp / "Made for it 2"));
    // A link to a folder is not followed.
    fs::create_directories(tmp / "linked");
    fs::create_symlink(tmp / "linked", tmp / "link");
    EXPECT_TRUE(captureDaxelError([&] { store->exportAll(tmp / "link"); }).is<DaxelError::Storage>());
    EXPECT_TRUE(fs::is_empty(tmp / "linked"));

    // A table file is never written through a link or over a file that is already there.
    const fs::path raced = tmp / "raced";
    fs::create_directories(raced);
    fs::create_symlink(tmp / "elsewhere.txt", raced / "source_records.jsonl");
    EXPECT_EQ(captureDaxelError([&] { store->read([&](Database& db) { DataExport::write(raced, db); }); }),
              DaxelError::storage("Could not create export file source_records.jsonl."));
    EXPECT_EQ(readText(tmp / "elsewhere.txt"), "keep");

    DaxelError notAFolder = captureDaxelError([&] { store->exportAll(tmp / "elsewhere.txt"); });
    EXPECT_TRUE(notAFolder.is<DaxelError::Storage>()) << notAFolder.what();
    EXPECT_NE(std::string(notAFolder.what()).find("elsewhere.txt"), std::string::npos) << notAFolder.what();
}

TEST_F(DataLifecycleTest, TableFilesHoldOneSortedObjectPerRow) {
    fill();
    store->write([](Database& db) {
        db.execute("UPDATE embeddings SET dimensions = 3 WHERE target_id = 'n1'");  // the blob holds two floats
    });
    ExportManifest manifest = store->exportAll(tmp / "out");
    const fs::path folder = folderOf(manifest);
    EXPECT_EQ(manifest.files.at("source_records.jsonl"), 2);
    EXPECT_EQ(manifest.files.at("memories.jsonl"), 2);

    const std::string sources = readText(folder / "source_records.jsonl");
    EXPECT_EQ(std::count(sources.begin(), sources.end(), '\n'), 2);
    EXPECT_EQ(sources.back(), '\n');
    EXPECT_EQ(sources.find("\"seq\""), std::string::npos);
    EXPECT_NE(sources.find("\"metadata_json\":{\"k\":\"v/w\"}"), std::string::npos) << sources;
    EXPECT_NE(sources.find("\"url\":\"https://example.com/a/b\""), std::string::npos) << sources;
    EXPECT_NE(sources.find("\"metadata_json\":\"\\\"abc\\\"\""), std::string::npos) << sources;

    const std::string nodes = readText(folder / "nodes.jsonl");
    const std::string firstLine = nodes.substr(0, nodes.find('\n'));
    EXPECT_EQ(firstLine.rfind("{\"attributes_json\":\"{\\\"b\\\":\\\"2\\\",\\\"a\\\":\\\"1\\\"}\",\"confidence\":0.1,", 0),
              0u)
        << firstLine;
    EXPECT_NE(nodes.find("\"provenance_json\":\"not json\""), std::string::npos) << nodes;

    const std::string embeddings = readText(folder / "embeddings.jsonl");
    const std::string n1 = embeddings.substr(0, embeddings.find('\n'));
    EXPECT_NE(n1.find("\"target_id\":\"n1\""), std::string::npos) << n1;
    EXPECT_TRUE(n1.ends_with("\"vector\":[]}")) << n1;
    EXPECT_NE(readText(folder / "outbound_transmissions.jsonl").find("\"byte_count\":9007199254740993"),
              std::string::npos);
}

// MARK: - Import

TEST_F(DataLifecycleTest, ImportValuesAreBoundByTheirJSONType) {
    const fs::path folder = tmp / "handmade";
    writeText(folder / "manifest.json",
              R"({"directory":"file:///x/","exportedAt":"2025-01-01T00:00:00Z","files":{},"schemaVersion":"v1_initial"})");
    writeText(folder / "extraction_runs.jsonl",
              "\n{\"id\":\"r1\",\"started_at\":\"2024-01-01 00:00:00.000\",\"extractor_version\":\"v\","
              "\"source_count\":3.0,\"accepted_entities\":3.5,\"accepted_edges\":true,\"status\":\"ok\","
              "\"source_ids_json\":[\"b/c\",\"a\"],\"unknown\":1,\"seq\":5}\n\n{\"nothing\":1}\n");
    store->importAll(folder);
    auto row = store->read([](Database& db) {
        return db.fetchOne(
            "SELECT typeof(source_count), source_count, typeof(accepted_entities), accepted_entities, accepted_edges, "
            "source_ids_json, accepted_memories FROM extraction_runs",
            {}, [](const Row& r) {
                return r.text(0) + " " + r.text(1) + " " + r.text(2) + " " + r.text(3) + " " + r.text(4) + " " +
                       r.text(5) + " " + r.text(6);
            });
    });
    EXPECT_EQ(row, "integer 3 real 3.5 1 [\"b\\/c\",\"a\"] 0");
    EXPECT_EQ(count("SELECT COUNT(*) FROM extraction_runs"), 1) << "a line without known keys is skipped";
}

TEST_F(DataLifecycleTest, ImportRefusalsLeaveTheStoreEmpty) {
    const fs::path folder = tmp / "export";
    const std::string manifest =
        R"({"directory":"file:///x/","exportedAt":"2025-01-01T00:00:00Z","files":{},"schemaVersion":"v3_voice"})";
    const std::string node =
        R"({"attributes_json":{},"confidence":0.5,"created_at":"2024-01-01 00:00:00.000","id":"n1","is_user_verified":0,)"
        R"("kind":"person","layer":"extracted","name":"N","normalized_name":"n","provenance_json":{},)"
        R"("updated_at":"2024-01-01 00:00:00.000"})";
    const std::string embedding =
        R"({"content_hash":"h","dimensions":1,"model_id":"m","target_id":"n1","target_type":"node",)"
        R"("updated_at":"2024-01-01 00:00:00.000","vector":)";
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        DaxelError expected;
    } cases[] = {
        {"no manifest", {}, DaxelError::notFound("export manifest", (folder / "manifest.json").string())},
        {"bad manifest", {{"manifest.json", "{}"}}, DaxelError::invalidInput("")},
        {"unknown schema",
         {{"manifest.json", R"({"directory":"file:///x/","exportedAt":"2025-01-01T00:00:00Z","files":{},)"
                            R"("schemaVersion":"v9_future"})"}},
         DaxelError::invalidInput(
             "This export uses schema v9_future; this version reads v1_initial, v2_conversations, v3_voice, "
             "v4_embedding_queue, v5_sighting_spans, v6_embedding_queue_fills, v7_full_text_pending.")},
        {"not an object",
         {{"manifest.json", manifest}, {"nodes.jsonl", node + "\n\n[1]\n"}},
         DaxelError::invalidInput("nodes.jsonl line 2 is not a JSON object.")},
        {"vector not an array",
         {{"manifest.json", manifest}, {"nodes.jsonl", node + "\n"}, {"embeddings.jsonl", embedding + "\"x\"}\n"}},
         DaxelError::invalidInput("embeddings.vector must be an array of numbers.")},
        {"vector not numeric",
         {{"manifest.json", manifest}, {"nodes.jsonl", node + "\n"}, {"embeddings.jsonl", embedding + "[1,\"x\"]}\n"}},
         DaxelError::invalidInput("embeddings.vector must be numeric.")},
        {"object in a plain column",
         {{"manifest.json", manifest}, {"nodes.jsonl", R"({"id":"n1","name":{"a":1}})" "\n"}},
         DaxelError::invalidInput("nodes.name does not hold JSON.")},
        // Date columns hold the store's own date text, never a number or another form.
        {"date as a huge number",
         {{"manifest.json", manifest}, {"nodes.jsonl", node + "\n" + R"({"id":"n2","created_at":1e300})" "\n"}},
         DaxelError::invalidInput("nodes.jsonl row 2, column created_at: not a date of the form yyyy-MM-dd HH:mm:ss.SSS.")},
        {"date as a flag",
         {{"manifest.json", manifest}, {"nodes.jsonl", R"({"id":"n2","updated_at":true})" "\n"}},
         DaxelError::invalidInput("nodes.jsonl row 1, column updated_at: not a date of the form yyyy-MM-dd HH:mm:ss.SSS.")},
        {"date in another form",
         {{"manifest.json", manifest}, {"nodes.jsonl", R"({"id":"n2","created_at":"2024-01-01"})" "\n"}},
         DaxelError::invalidInput("nodes.jsonl row 1, column created_at: not a date of the form yyyy-MM-dd HH:mm:ss.SSS.")},
        {"date in year 0",
         {{"manifest.json", manifest}, {"nodes.jsonl", R"({"id":"n2","created_at":"0000-12-31 23:59:59.999"})" "\n"}},
         DaxelError::invalidInput("nodes.jsonl row 1, column created_at: not a date of the form yyyy-MM-dd HH:mm:ss.SSS.")},
        {"dangling reference",
         {{"manifest.json", manifest}, {"node_aliases.jsonl", R"({"alias":"A","node_id":"nx","normalized_alias":"a"})" "\n"}},
         DaxelError::invalidInput("Constraint violated: FOREIGN KEY constraint failed")},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& [name, text] : c.files) writeText(folder / name, text);
        DaxelError error = captureDaxelError([&] { store->importAll(folder); });
        if (std::string(c.what) == "bad manifest") {
            EXPECT_TRUE(error.is<DaxelError::InvalidInput>()) << error.what();
            EXPECT_EQ(std::string(error.what()).rfind("The export manifest is unreadable: ", 0), 0u) << error.what();
        } else {
            EXPECT_EQ(error, c.expected) << c.what << ": " << error.what();
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM nodes"), 0) << c.what;
    }

    // A missing table file is skipped; a store that holds a row is refused before the manifest is read.
    fs::remove_all(folder);
    writeText(folder / "manifest.json", manifest);
    writeText(folder / "nodes.jsonl", node + "\n");
    store->importAll(folder);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nodes_fts WHERE nodes_fts MATCH 'n'"), 1);
    fs::remove(folder / "manifest.json");
    EXPECT_EQ(captureDaxelError([&] { store->importAll(folder); }),
              DaxelError::invalidInput("Import needs an empty store; nodes already has data. Wipe it first."));
}

TEST_F(DataLifecycleTest, AfterAnImportVectorsAreReadFromTheDatabase) {
    VectorQuery query{{1.0f, 0.0f}, "model", SearchFilters::unfiltered(), 5, 0};
    EXPECT_TRUE(store->nearestNeighbors(query).empty());  // loads an empty matrix for the model
    TempFolder other;
    auto source = openFileStore(other / "daxel.sqlite");
    source->write([](Database& db) { db.executeScript(everyTable); });
    ExportManifest manifest = source->exportAll(other / "out");
    store->importAll(folderOf(manifest));
    auto hits = store->nearestNeighbors(query);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].target.rawID(), "n1");
}

// MARK: - Wipe and statistics

TEST_F(DataLifecycleTest, WipeEmptiesEveryTableAndIndexAndRestartsNumbering) {
    store->wipeAll();  // an empty store
    fill();
    store->wipeAll();
    for (const auto& [table, rows] : snapshot()) EXPECT_TRUE(rows.empty()) << table;
    EXPECT_TRUE(search("zephyrine").empty());
    for (const char* fts : {"source_records_fts", "memories_fts", "chat_messages_fts", "nodes_fts"})
        EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + fts), 0) << fts;
    EXPECT_EQ(fs::file_size(tmp / "daxel.sqlite-wal"), 0u);
    EXPECT_EQ(store->appliedMigrations().size(), StoreSchema::allMigrations.size());
    fill();
    EXPECT_EQ(count("SELECT MIN(id) FROM evidence_refs"), 1);
    EXPECT_EQ(count("SELECT MIN(id) FROM memory_revisions"), 1);

    auto readOnly = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(tmp / "daxel.sqlite"), true, clock);
    EXPECT_EQ(captureDaxelError([&] { readOnly->wipeAll(); }), DaxelError::storage("The database is open read-only."));
    EXPECT_EQ(count("SELECT COUNT(*) FROM nodes"), 2);
    EXPECT_EQ(readOnly->exportAll(tmp / "ro").files.at("nodes.jsonl"), 2) << "a read-only store exports";
}

TEST_F(DataLifecycleTest, StatisticsCountWhatIsStored) {
    StoreStatistics empty = store->statistics();
    EXPECT_EQ(empty.sourceCount + empty.pendingExtractionCount + empty.nodeCount + empty.edgeCount +
                  empty.memoryCount + empty.embeddingCount,
              0);
    EXPECT_GT(empty.databaseBytes, 0);
    EXPECT_EQ(empty.oldestSourceAt, std::nullopt);
    EXPECT_EQ(store->pendingExtractionCount(), 0);

    fill();
    store->write([](Database& db) { db.execute("UPDATE source_records SET extraction_state = 'Pending' WHERE id = 's2'"); });
    StoreStatistics s = store->statistics();
    EXPECT_EQ(s.sourceCount, 2);
    EXPECT_EQ(s.pendingExtractionCount, 1);
    EXPECT_EQ(store->pendingExtractionCount(), 1) << "counted alone, the figure is the same";
    EXPECT_EQ(s.nodeCount, 2);
    EXPECT_EQ(s.edgeCount, 1);
    EXPECT_EQ(s.memoryCount, 2);
    EXPECT_EQ(s.embeddingCount, 1) << "a row without a vector is not counted";
    EXPECT_EQ(s.oldestSourceAt, DateText::parseDatabase("2023-05-06 07:08:09.010"));
}

}  // namespace
}  // namespace daxel
