#pragma once
// How the memory server opens the memory database: only when a tool is first called, read-only,
// with a retriever that has no embedder.

#include <filesystem>

#include "DaxelMCP/MCPBackend.hpp"

namespace daxel {

/// The opening function for the database file at `path`: fails with DaxelError.storage
/// ("No corvan-daxel database at ...") when no file is there, passes the store's own failures
/// (an unmigrated database among them) on unchanged.
MCPBackendProvider::Opener databaseOpener(std::filesystem::path path);

}  // namespace daxel
