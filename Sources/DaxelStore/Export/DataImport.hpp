#pragma once
// Restoring a data export into an empty memory database: every table file found in the folder,
// then the node index rebuilt, committed a part at a time.

#include <cstddef>
#include <filesystem>
#include <functional>

#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel::DataImport {

/// Runs `body` in a write transaction of its own (one part of an import).
using WritePart = std::function<void(const std::function<void(Database&)>&)>;

/// The rows an import commits at a time: a long import's log can be started again between its
/// parts, so it stays as short as one part's.
inline constexpr size_t rowsPerPart = 5000;

/// Imports the export in `folder`, `partRows` rows a part, each part through `writePart`.
/// Fails with DaxelError.invalidInput when the database holds any row, when the manifest does
/// not decode or names a schema this version does not know, or when a file holds something
/// other than rows; with DaxelError.notFound without a manifest. A failure anywhere takes every
/// row the import has committed out again (in parts too) before it is thrown: the import is
/// whole or absent, though a read between its parts sees the rows committed so far.
void restore(const std::filesystem::path& folder, const WritePart& writePart, size_t partRows = rowsPerPart);

}  // namespace daxel::DataImport
