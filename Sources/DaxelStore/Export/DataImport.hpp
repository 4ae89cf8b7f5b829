#pragma once
// Restoring a data export into an empty memory database, inside the caller's write
// transaction: every table file found in the folder, then the node index rebuilt.

#include <filesystem>

#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel::DataImport {

/// Imports the export in `folder`. Fails with DaxelError.invalidInput when the database holds
/// any row, when the manifest does not decode or names a schema this version does not know, or
/// when a file holds something other than rows; with DaxelError.notFound without a manifest.
void restore(const std::filesystem::path& folder, Database& db);

}  // namespace daxel::DataImport
