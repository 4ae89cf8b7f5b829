#pragma once
// The data export: one JSON Lines file per table of the memory database and a manifest, in a
// folder made for that one export. Values are written so that an import gives back exactly
// what was stored.

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/Dashboard/StoreStatistics.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel::DataExport {

/// Columns that are neither exported nor imported: the integer row key of the tables that
/// keep one for their full-text index.
const std::set<std::string, std::less<>>& internalColumns();

/// True for the text columns that hold JSON.
bool isJSONColumn(std::string_view column);

/// The table's columns in declared order, less the internal ones.
std::vector<std::string> exportedColumns(std::string_view table, Database& db);

/// The file of a table: its name + ".jsonl".
std::string fileName(std::string_view table);

/// Creates a new folder inside `chosen` for one export (made 0700, with `chosen` and its missing
/// parents created 0700 when they do not exist; an existing `chosen` is left as it is). Its name
/// carries the time of the export and a number when that name is taken. Throws
/// std::filesystem::filesystem_error.
std::filesystem::path createExportFolder(const std::filesystem::path& chosen, Date at);

/// Writes every table's file into the folder (created anew; an existing file or link of that
/// name fails with DaxelError.storage "Could not create export file <name>."); returns the
/// rows written per file name.
std::map<std::string, int64_t> write(const std::filesystem::path& folder, Database& db);

/// Writes "manifest.json" into the folder: pretty-printed, keys sorted, slashes not escaped,
/// dates in ISO 8601.
void writeManifest(const ExportManifest& manifest, const std::filesystem::path& folder);

/// The folder as a file URL string ("file:///a/b%20c/").
std::string folderURL(const std::filesystem::path& folder);

}  // namespace daxel::DataExport
