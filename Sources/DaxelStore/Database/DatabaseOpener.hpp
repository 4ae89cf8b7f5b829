#pragma once
// Opening the memory database: folder and file permissions, the connection settings, the
// migrations of a writable open and the checks of a read-only one.

#include <filesystem>
#include <memory>
#include <string>

#include "DaxelStore/Database/DatabasePool.hpp"
#include "DaxelStore/Database/FileProtection.hpp"
#include "DaxelStore/Database/StoreLocation.hpp"

namespace daxel {

namespace DatabaseOpener {

/// The settings of every connection the store opens.
DatabaseConfiguration configuration(bool readOnly);

/// Opens the database at `location`: a writable file is protected and migrated; a read-only
/// file must exist and carry every migration; an in-memory database is migrated and cannot be
/// read-only. Throws DaxelError, SQLiteError or the file system's error.
std::unique_ptr<DatabaseWriter> open(const StoreLocation& location, bool readOnly);

/// How a read-only open reaches a file.
enum class ReadOnlyAccess {
    normal,     ///< SQLite can use (or create) the shared-memory file of the write-ahead log
    immutable,  ///< the log is empty and its shared memory cannot exist: read the file as it is
    refused,    ///< the log holds changes that cannot be read without its shared memory
};
/// Decides the access from what is on disk: a file in WAL mode whose folder is not writable
/// needs its "-shm" and "-wal" files to exist already.
ReadOnlyAccess readOnlyAccess(bool isWALFile, bool folderWritable, bool shmExists, bool walExists, bool walIsEmpty);

}  // namespace DatabaseOpener
}  // namespace daxel
