#include "DaxelStore/Export/DataImport.hpp"

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
#include <vector>
#include <set>

#include "DaxelCore/Models/Dashboard/StoreStatistics.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Database/StoreSchema.hpp"
#include "DaxelStore/Export/DataExport.hpp"
#include "DaxelStore/Records/NodeRows.hpp"
#include "DaxelStore/Vectors/VectorMath.hpp"

namespace daxel::DataImport {

namespace fs = std::filesystem;

namespace {

void requireEmpty(Database& db) {
    for (std::string_view table : StoreSchema::dataTables) {
        if (db.fetchInt64("SELECT EXISTS (SELECT 1 FROM " + std::string(table) + ")").value_or(0) != 0)
            throw DaxelError::invalidInput("Import needs an empty store; " + std::string(table) +
                                           " already has data. Wipe it first.");
    }
}

ExportManifest readManifest(const fs::path& folder) {
    const fs::path file = folder / "manifest.json";
    std::ifstream in(file, std::ios::binary);
    if (!in) throw DaxelError::notFound("export manifest", file.string());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw DaxelError::notFound("export manifest", file.string());
    try {
        return decodeFromString<ExportManifest>(text, CodingOptions{DateCodingStrategy::iso8601});
    } catch (const CodingError& e) {
        throw DaxelError::invalidInput("The export manifest is unreadable: " + std::string(e.what()));
    }
}

void requireKnownSchema(const ExportManifest& manifest) {
    const auto& known = StoreSchema::allMigrations;
    if (std::find(known.begin(), known.end(), manifest.schemaVersion) != known.end()) return;
    std::string list;
    for (std::string_view id : known) list += (list.empty() ? "" : ", ") + std::string(id);
    throw DaxelError::invalidInput("This export uses schema " + manifest.schemaVersion + "; this version reads " +
                                   list + ".");
}

DatabaseValue vectorBlob(const JSONValue& value) {
    const auto* elements = value.arrayValue();
    if (!elements) throw DaxelError::invalidInput("embeddings.vector must be an array of numbers.");
    std::vector<float> floats;
    floats.reserve(elements->size());
    for (const auto& element : *elements) {
        auto number = element.doubleValue();
        if (!number) throw DaxelError::invalidInput("embeddings.vector must be numeric.");
        floats.push_back(static_cast<float>(*number));
    }
    return DatabaseValue(DatabaseBlob(VectorMath::encode(floats)));
}

/// The value bound for one member. Integers come back exactly as written; JSON objects and
/// arrays come back as the compact, key-sorted text the store keeps in its JSON columns.
DatabaseValue databaseValue(const JSONValue& value, std::string_view column, std::string_view table) {
    if (table == "embeddings" && column == "vector") return vectorBlob(value);
    switch (value.kind()) {
        case JSONValue::Kind::null: return DatabaseValue();
        case JSONValue::Kind::boolean: return DatabaseValue(*value.boolValue());
        case JSONValue::Kind::number:
            if (auto exact = value.int64Value()) return DatabaseValue(*exact);
            return DatabaseValue(*value.doubleValue());
        case JSONValue::Kind::string: return DatabaseValue(*value.stringValue());
        case JSONValue::Kind::array:
        case JSONValue::Kind::object:
            if (!DataExport::isJSONColumn(column))
                throw DaxelError::invalidInput(std::string(table) + "." + std::string(column) + " does not hold JSON.");
            return DatabaseValue(value.serialized(JSONWriteOptions{false, true, true}));
    }
    return DatabaseValue();
}

/// A date column holds the store's own date text (or null where the column allows it); a number
/// or any other text would be stored as it is and could not be read back.
void requireDateText(const JSONValue& value, const std::string& file, int64_t row, const std::string& column) {
    if (value.isNull()) return;
    const std::string* text = value.stringValue();
    if (text && text->size() == 23) {
        if (auto date = DateText::parseDatabase(*text); date && DateText::isWithinCalendar(*date)) return;
    }
    throw DaxelError::invalidInput(file + " row " + std::to_string(row) + ", column " + column +
                                   ": not a date of the form yyyy-MM-dd HH:mm:ss.SSS.");
}

/// The rows of one import, written a part at a time, with what it has committed so far so that
/// a failure can take it out again.
class Importer {
public:
    Importer(const WritePart& writePart, size_t partRows) : writePart_(writePart), partRows_(std::max<size_t>(partRows, 1)) {}

    void start(const fs::path& folder) {
        writePart_([&](Database& db) {
            requireEmpty(db);
            requireKnownSchema(readManifest(folder));
        });
    }

    void importTable(std::string_view table, const fs::path& file) {
        const std::string name = DataExport::fileName(table);
        std::ifstream in(file, std::ios::binary);
        if (!in) throw DaxelError::storage("Could not read " + name + ".");
        std::vector<std::string> columns;
        std::set<std::string, std::less<>> dateColumns;
        writePart_([&](Database& db) {
            columns = DataExport::exportedColumns(table, db);
            auto names = db.fetchTexts("SELECT name FROM pragma_table_info(?) WHERE type = 'DATETIME'", {table});
            dateColumns = std::set<std::string, std::less<>>(names.begin(), names.end());
        });
        const std::set<std::string, std::less<>> accepted(columns.begin(), columns.end());
        // A memory names the one that superseded it, which comes later in the file (and maybe
        // in a later part): the name is set once every memory is there.
        const bool namesLaterRows = table == "memories";
        std::string line;
        int64_t number = 0;
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            ++number;
            JSONValue value = JSONValue::parse(line);
            const auto* object = value.objectValue();
            if (!object) throw DaxelError::invalidInput(name + " line " + std::to_string(number) + " is not a JSON object.");
            Row row;
            std::string keys, marks;
            for (const auto& [key, member] : *object) {  // keys in ascending order
                if (!accepted.contains(key)) continue;
                if (dateColumns.contains(key)) requireDateText(member, name, number, key);
                if (namesLaterRows && key == "superseded_by" && !member.isNull()) {
                    row.supersededBy = databaseValue(member, key, table);
                    continue;
                }
                keys += (keys.empty() ? "" : ", ") + key;
                marks += marks.empty() ? "?" : ",?";
                row.arguments.push_back(databaseValue(member, key, table));
            }
            if (row.arguments.empty()) continue;
            row.sql = "INSERT INTO " + std::string(table) + " (" + keys + ") VALUES (" + marks + ")";
            rows_.push_back(std::move(row));
            if (rows_.size() >= partRows_) writeRows(table);
        }
        if (in.bad()) throw DaxelError::storage("Could not read " + name + ".");
        writeRows(table);
        for (size_t first = 0; first < supersededBy_.size(); first += partRows_) {
            writePart_([&](Database& db) {
                db.execute("PRAGMA defer_foreign_keys = ON");
                const size_t end = std::min(supersededBy_.size(), first + partRows_);
                for (size_t i = first; i < end; ++i)
                    db.execute("UPDATE memories SET superseded_by = ? WHERE rowid = ?",
                               {supersededBy_[i].second, supersededBy_[i].first});
            });
        }
        supersededBy_.clear();
    }

    void rebuildNodeIndex() {
        for (int64_t after = std::numeric_limits<int64_t>::min();;) {
            bool more = false;
            writePart_([&](Database& db) {
                const auto part = db.fetchAll("SELECT rowid, id FROM nodes WHERE rowid > ? ORDER BY rowid LIMIT ?",
                                              {after, static_cast<int64_t>(partRows_)},
                                              [](const daxel::Row& r) { return std::pair{r.int64(0), r.text(1)}; });
                for (const auto& [rowid, id] : part) NodeRows::rewriteFTS(id, db);
                if (!part.empty()) after = part.back().first;
                more = part.size() == partRows_;
            });
            if (!more) return;
        }
    }

    /// Takes out every row the import committed, newest table first (its rows may name those of
    /// the tables before it), a part at a time.
    void takeBack() {
        for (auto table = written_.rbegin(); table != written_.rend(); ++table) {
            const std::string& name = table->first;
            const std::vector<int64_t>& rowids = table->second;
            for (size_t first = 0; first < rowids.size(); first += partRows_) {
                writePart_([&](Database& db) {
                    const size_t end = std::min(rowids.size(), first + partRows_);
                    for (size_t i = first; i < end; ++i)
                        db.execute("DELETE FROM " + name + " WHERE rowid = ?", {rowids[i]});
                });
            }
        }
        written_.clear();
    }

private:
    struct Row {
        std::string sql;
        StatementArguments arguments;
        std::optional<DatabaseValue> supersededBy;
    };

    void writeRows(std::string_view table) {
        if (rows_.empty()) return;
        if (written_.empty() || written_.back().first != table) written_.emplace_back(std::string(table), std::vector<int64_t>());
        std::vector<int64_t> rowids;
        std::vector<std::pair<int64_t, DatabaseValue>> supersededBy;
        writePart_([&](Database& db) {
            rowids.clear();
            supersededBy.clear();
            // A row may name one of the same part's later rows (a memory's subjects' memory).
            db.execute("PRAGMA defer_foreign_keys = ON");
            for (const auto& row : rows_) {
                db.execute(row.sql, row.arguments);
                rowids.push_back(db.lastInsertedRowID());
                if (row.supersededBy) supersededBy.emplace_back(rowids.back(), *row.supersededBy);
            }
        });
        auto& all = written_.back().second;
        all.insert(all.end(), rowids.begin(), rowids.end());
        supersededBy_.insert(supersededBy_.end(), supersededBy.begin(), supersededBy.end());
        rows_.clear();
    }

    const WritePart& writePart_;
    size_t partRows_;
    std::vector<Row> rows_;
    std::vector<std::pair<std::string, std::vector<int64_t>>> written_;
    std::vector<std::pair<int64_t, DatabaseValue>> supersededBy_;
};

}  // namespace

void restore(const fs::path& folder, const WritePart& writePart, size_t partRows) {
    Importer importer(writePart, partRows);
    importer.start(folder);
    try {
        for (std::string_view table : StoreSchema::dataTables) {
            const fs::path file = folder / DataExport::fileName(table);
            std::error_code ec;
            if (!fs::exists(file, ec)) continue;
            importer.importTable(table, file);
        }
        importer.rebuildNodeIndex();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        try {
            importer.takeBack();
        } catch (const std::exception& e) {
            // Both are said: the import's own failure, and that part of it is still there.
            std::string cause = "unknown error";
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& first) {
                cause = first.what();
            } catch (...) {
            }
            throw DaxelError::storage("The import failed (" + cause + ") and the rows it had written could not all be " +
                                      "taken out again (" + e.what() + "). Wipe the memory before importing again.");
        }
        std::rethrow_exception(failure);
    }
}

}  // namespace daxel::DataImport
