#include "DaxelStore/Database/DatabaseOpener.hpp"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <fstream>
#include <system_error>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/DaxelPaths.hpp"
#include "DaxelStore/Database/StoreError.hpp"
#include "DaxelStore/Database/StoreSchema.hpp"

namespace daxel {

namespace fs = std::filesystem;

std::optional<fs::path> StoreLocation::fileURL() const {
    switch (kind_) {
        case Kind::file: return path_;
        case Kind::defaultLocation: return DaxelPaths::databaseURL(DaxelPaths::processEnvironment());
        case Kind::inMemory: return std::nullopt;
    }
    return std::nullopt;
}

// MARK: - Opening

namespace DatabaseOpener {

namespace {

bool isWALFile(const fs::path& file) {
    // Bytes 18 and 19 of the header are the file format's write and read versions: 2 for WAL.
    std::ifstream in(file, std::ios::binary);
    char header[20] = {};
    if (!in.read(header, sizeof header)) return false;
    return header[18] == 2 && header[19] == 2;
}

std::string immutableURI(const fs::path& file) {
    std::string uri = "file:";
    for (char c : file.string()) {
        if (c == '%' || c == '?' || c == '#' || c == ' ') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            uri += buf;
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

// Says what is wrong with a path that cannot be the database, before SQLite answers with a
// bare "disk I/O error" or "unable to open database file". A missing file passes when the
// opening may create it.
void checkPath(const fs::path& file, bool readOnly) {
    const std::string path = file.string();
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            if (readOnly) throw DaxelError::notFound("database", path);
            return;
        }
        if (error == EACCES)
            throw DaxelError::storage("The database at " + path +
                                      " cannot be reached: this user may not enter a folder on its path.");
        if (error == ENOTDIR)
            throw DaxelError::storage("The database at " + path +
                                      " cannot be reached: a part of its path is a file, not a folder.");
        throw DaxelError::storage("The database at " + path + " cannot be reached: " + std::strerror(error) + ".");
    }
    if (S_ISDIR(st.st_mode)) throw DaxelError::storage("The database at " + path + " is a folder, not a database file.");
    if (!S_ISREG(st.st_mode)) throw DaxelError::storage("The database at " + path + " is not a regular file.");
    if (::access(file.c_str(), readOnly ? R_OK : R_OK | W_OK) != 0)
        throw DaxelError::storage("The database file at " + path + " cannot be " +
                                  (readOnly ? "read" : "read and written") + " by this user.");
}

// A database that records a migration this build does not know was written by a newer version;
// its schema may have changed in ways this version would damage or misread.
void refuseNewerSchema(DatabaseWriter& pool, const fs::path& file, bool readOnly) {
    auto unknown = pool.read([](Database& db) { return StoreSchema::migrator().unknownIdentifiers(db); });
    if (unknown.empty()) return;
    throw DaxelError::storage("The database at " + file.string() + " was made by a newer version of corvan-daxel" +
                              (readOnly ? " than this memory server" : "") + " (it records the migration " +
                              unknown.front() + "); this version cannot " + (readOnly ? "read" : "write to") +
                              " it. Update corvan-daxel.");
}

std::unique_ptr<DatabaseWriter> openWritable(const fs::path& file) {
    checkPath(file, false);
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    FileProtection::prepareDirectory(folder);
    FileProtection::createPrivateFileIfMissing(file);
    try {
        auto pool = std::make_unique<DatabasePool>(file.string(), configuration(false));
        refuseNewerSchema(*pool, file, false);
        StoreSchema::migrator().migrate(*pool);
        FileProtection::applyDataProtection(file);
        return pool;
    } catch (const SQLiteError& e) {
        const auto full = fullDiskFolder(e, folder);
        if (!full) throw;
        throw DaxelError::storage("The disk holding " + full->string() +
                                  " is full, so the memory cannot be opened. Free some space on it, then try again.");
    }
}

std::unique_ptr<DatabaseWriter> openReadOnly(const fs::path& file) {
    const std::string path = file.string();
    checkPath(file, true);

    DatabasePool::Options options;
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const fs::path wal = path + "-wal", shm = path + "-shm";
    std::error_code ec;
    const bool walExists = fs::exists(wal, ec);
    const bool walEmpty = !walExists || fs::file_size(wal, ec) == 0;
    switch (readOnlyAccess(isWALFile(file), ::access(folder.c_str(), W_OK) == 0, fs::exists(shm, ec), walExists,
                           walEmpty)) {
        case ReadOnlyAccess::normal: break;
        case ReadOnlyAccess::immutable: options.openPath = immutableURI(file); break;
        case ReadOnlyAccess::refused:
            throw DaxelError::storage("The database at " + path +
                                      " cannot be opened read-only: its folder is not writable and its \"-shm\" "
                                      "file is missing, so the changes in its write-ahead log cannot be read.");
    }
    auto pool = std::make_unique<DatabasePool>(path, configuration(true), options);
    refuseNewerSchema(*pool, file, true);
    bool migrated = pool->read([](Database& db) { return StoreSchema::migrator().hasCompletedMigrations(db); });
    if (!migrated)
        throw DaxelError::migrationFailed("The database at " + path + " has not been migrated to " +
                                          std::string(DaxelStoreModule::schemaVersion) +
                                          "; open it once with the app first.");
    return pool;
}

}  // namespace

ReadOnlyAccess readOnlyAccess(bool isWAL, bool folderWritable, bool shmExists, bool walExists, bool walIsEmpty) {
    if (!isWAL || folderWritable || (shmExists && walExists)) return ReadOnlyAccess::normal;
    if (!walExists || walIsEmpty) return ReadOnlyAccess::immutable;
    return ReadOnlyAccess::refused;
}

DatabaseConfiguration configuration(bool readOnly) {
    DatabaseConfiguration c;
    c.foreignKeysEnabled = true;
    c.readOnly = readOnly;
    c.label = "DaxelStore";
    c.busyTimeoutMilliseconds = 5000;
    c.setupStatements.push_back("PRAGMA secure_delete = ON");
    if (!readOnly) c.setupStatements.push_back("PRAGMA synchronous = NORMAL");
    // 16 MiB of pages per connection instead of SQLite's 2 MiB: a question's full-text searches
    // walk the index pages of their terms and the size of every matching row, and with the
    // default each search read most of them from the file again.
    c.setupStatements.push_back("PRAGMA cache_size = -16384");
    // The terms each full-text index holds, for the searches to see whether a prefix covers
    // more than one (TextSearch). Read from the index itself: nothing is stored for them.
    for (const char* index : {"source_records_fts", "memories_fts", "nodes_fts"})
        c.setupStatements.push_back(std::string("CREATE VIRTUAL TABLE temp.") + index + "_terms USING fts5vocab(main, " +
                                    index + ", instance)");
    return c;
}

std::unique_ptr<DatabaseWriter> open(const StoreLocation& location, bool readOnly) {
    auto url = location.fileURL();
    if (!url) {
        if (readOnly) throw DaxelError::invalidInput("An in-memory store cannot be opened read-only.");
        auto queue = std::make_unique<DatabaseQueue>(":memory:", configuration(false));
        StoreSchema::migrator().migrate(*queue);
        return queue;
    }
    return readOnly ? openReadOnly(*url) : openWritable(*url);
}

}  // namespace DatabaseOpener
}  // namespace daxel
