#include "DaxelStore/Database/DatabaseOpener.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>
#include <vector>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/DaxelPaths.hpp"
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

// MARK: - File protection

namespace FileProtection {

namespace {
void setMode(const fs::path& path, mode_t mode) {
    if (::chmod(path.c_str(), mode) != 0)
        throw fs::filesystem_error("Could not set the permissions of the item", path,
                                   std::error_code(errno, std::generic_category()));
}
}  // namespace

void prepareDirectory(const fs::path& folder) {
    if (fs::exists(folder)) {
        setMode(folder, 0700);
        return;
    }
    // Create every missing folder from the outermost one inwards, each private.
    std::vector<fs::path> missing;
    for (fs::path p = folder; !p.empty() && !fs::exists(p); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            throw fs::filesystem_error("Could not create the folder", *it,
                                       std::error_code(errno, std::generic_category()));
        setMode(*it, 0700);
    }
}

void createPrivateFileIfMissing(const fs::path& file) {
    if (fs::exists(file)) {
        setMode(file, 0600);
        return;
    }
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        if (fd >= 0) ::close(fd);
        throw DaxelError::storage("Could not create the database file at " + file.string() + ".");
    }
    ::close(fd);
}

void applyDataProtection(const fs::path& databaseFile) noexcept {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::string path = databaseFile.string() + suffix;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) (void)::chmod(path.c_str(), 0600);
    }
}

}  // namespace FileProtection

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

std::unique_ptr<DatabaseWriter> openWritable(const fs::path& file) {
    FileProtection::prepareDirectory(file.parent_path().empty() ? fs::path(".") : file.parent_path());
    FileProtection::createPrivateFileIfMissing(file);
    auto pool = std::make_unique<DatabasePool>(file.string(), configuration(false));
    StoreSchema::migrator().migrate(*pool);
    FileProtection::applyDataProtection(file);
    return pool;
}

std::unique_ptr<DatabaseWriter> openReadOnly(const fs::path& file) {
    const std::string path = file.string();
    if (!fs::exists(file)) throw DaxelError::notFound("database", path);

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
