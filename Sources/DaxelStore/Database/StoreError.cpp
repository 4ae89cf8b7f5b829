#include "DaxelStore/Database/StoreError.hpp"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel {

DaxelError mapStoreError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const DaxelError& e) {
        return e;
    } catch (const CancellationError&) {
        return DaxelError::cancelled();
    } catch (const SQLiteError& e) {
        switch (e.primaryCode()) {
            case SQLITE_CONSTRAINT: return DaxelError::invalidInput("Constraint violated: " + e.message());
            case SQLITE_READONLY: return DaxelError::storage(std::string(kReadOnlyMessage));
            default: return DaxelError::storage(e.message());
        }
    } catch (const std::exception& e) {
        return DaxelError::storage(e.what());
    } catch (...) {
        return DaxelError::storage("Unknown error.");
    }
}

namespace {

namespace fs = std::filesystem;

enum class Room { none, maybeNone, unknown };

/// What `error` says of the room on the disk: none (a write refused for want of it), maybe none
/// (an input or output error, which a full disk can cause when the log's index cannot grow), or
/// nothing.
Room roomSaid(const std::exception& error) {
    const auto full = [](int code) { return code == ENOSPC || code == EDQUOT; };
    if (const auto* sqlite = dynamic_cast<const SQLiteError*>(&error)) {
        if (sqlite->primaryCode() == SQLITE_FULL || full(sqlite->systemErrno())) return Room::none;
        // A short read is a file that ended early, never a full disk.
        if (sqlite->primaryCode() == SQLITE_IOERR && sqlite->extendedCode() != SQLITE_IOERR_SHORT_READ)
            return Room::maybeNone;
        return Room::unknown;
    }
    if (const auto* daxel = dynamic_cast<const DaxelError*>(&error)) {
        // Mapped from SQLite: its message is all that is left of the code.
        const auto* storage = daxel->as<DaxelError::Storage>();
        if (!storage) return Room::unknown;
        if (storage->message == sqlite3_errstr(SQLITE_FULL)) return Room::none;
        if (storage->message == sqlite3_errstr(SQLITE_IOERR)) return Room::maybeNone;
        return Room::unknown;
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        return full(system->code().value()) ? Room::none : Room::unknown;
    return Room::unknown;
}

/// The folder SQLite makes its temporary files in, as it chooses it: the first writable one of
/// its own setting, SQLITE_TMPDIR, TMPDIR, /var/tmp, /usr/tmp and /tmp.
std::optional<fs::path> sqliteTemporaryFolder() {
    std::vector<std::string> candidates;
    if (sqlite3_temp_directory) candidates.emplace_back(sqlite3_temp_directory);
    for (const char* variable : {"SQLITE_TMPDIR", "TMPDIR"})
        if (const char* value = std::getenv(variable)) candidates.emplace_back(value);
    for (const char* folder : {"/var/tmp", "/usr/tmp", "/tmp"}) candidates.emplace_back(folder);
    for (const auto& folder : candidates) {
        struct stat info {};
        if (!folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
            ::access(folder.c_str(), W_OK | X_OK) == 0)
            return fs::path(folder);
    }
    return std::nullopt;
}

/// The room left for the user on the disk holding `folder`; none when it cannot be read.
std::optional<uint64_t> roomLeft(const fs::path& folder) {
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) != 0) return std::nullopt;
    return uint64_t{disk.f_bavail} * disk.f_frsize;
}

/// Less than this left on a disk counts as none: what a page write, the log's index or a
/// temporary file needs next.
constexpr uint64_t kNextToNoRoom = uint64_t{1} << 20;

}  // namespace

std::optional<fs::path> fullDiskFolder(const std::exception& error, const fs::path& databaseFolder) {
    const Room said = roomSaid(error);
    if (said == Room::unknown) return std::nullopt;
    std::optional<fs::path> fullest;
    std::optional<uint64_t> least;
    const auto consider = [&](const fs::path& folder) {
        const auto room = roomLeft(folder);
        if (room && *room < kNextToNoRoom && (!least || *room < *least)) {
            least = room;
            fullest = folder;
        }
    };
    consider(databaseFolder);
    if (const auto temporary = sqliteTemporaryFolder()) consider(*temporary);
    if (fullest) return fullest;
    if (said == Room::none) return databaseFolder;
    return std::nullopt;
}

}  // namespace daxel
