#include "DaxelStore/Export/DataImport.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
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

void importTable(std::string_view table, const fs::path& file, Database& db) {
    const std::string name = DataExport::fileName(table);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw DaxelError::storage("Could not read " + name + ".");
    const std::vector<std::string> columns = DataExport::exportedColumns(table, db);
    const std::set<std::string, std::less<>> accepted(columns.begin(), columns.end());
    const std::set<std::string, std::less<>> dateColumns = [&] {
        auto names = db.fetchTexts("SELECT name FROM pragma_table_info(?) WHERE type = 'DATETIME'", {table});
        return std::set<std::string, std::less<>>(names.begin(), names.end());
    }();
    std::string line;
    int64_t number = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        ++number;
        JSONValue value = JSONValue::parse(line);
        const auto* object = value.objectValue();
        if (!object) throw DaxelError::invalidInput(name + " line " + std::to_string(number) + " is not a JSON object.");
        std::string keys, marks;
        StatementArguments args;
        for (const auto& [key, member] : *object) {  // keys in ascending order
            if (!accepted.contains(key)) continue;
            if (dateColumns.contains(key)) requireDateText(member, name, number, key);
            keys += (keys.empty() ? "" : ", ") + key;
            marks += marks.empty() ? "?" : ",?";
            args.push_back(databaseValue(member, key, table));
        }
        if (args.empty()) continue;
        db.execute("INSERT INTO " + std::string(table) + " (" + keys + ") VALUES (" + marks + ")", args);
    }
    if (in.bad()) throw DaxelError::storage("Could not read " + name + ".");
}

void rebuildNodeIndex(Database& db) {
    for (const auto& id : db.fetchTexts("SELECT id FROM nodes")) NodeRows::rewriteFTS(id, db);
}

}  // namespace

void restore(const fs::path& folder, Database& db) {
    requireEmpty(db);
    requireKnownSchema(readManifest(folder));
    db.execute("PRAGMA defer_foreign_keys = ON");
    for (std::string_view table : StoreSchema::dataTables) {
        const fs::path file = folder / DataExport::fileName(table);
        std::error_code ec;
        if (!fs::exists(file, ec)) continue;
        importTable(table, file, db);
    }
    rebuildNodeIndex(db);
}

}  // namespace daxel::DataImport
