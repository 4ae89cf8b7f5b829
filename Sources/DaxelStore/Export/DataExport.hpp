#pragma once
// The data export: one JSON Lines file per table of the memory database and a manifest, in the
// folder given for that one export. Values are written so that an import gives back exactly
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

/// The folder one export writes into: `target` itself, made 0700 (with its missing parents 0700)
/// or, when it is already there and empty, set to 0700; when `target` holds anything, a new folder
/// beside it named with " 2", " 3" … after its name, so an export never mixes with files already
/// there. Something other than a folder at `target` fails. Throws std::filesystem::filesystem_error.
std::filesystem::path createExportFolder(const std::filesystem::path& target);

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
