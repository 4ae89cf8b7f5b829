#pragma once
// Private folders and files of the data folder, and whole-file writes that a reader never sees
// half done.

#include <sys/types.h>

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace daxel {

namespace FileProtection {
/// Sets 0700 on an existing folder, or creates it (and missing parents) with 0700. Throws
/// std::filesystem::filesystem_error.
void prepareDirectory(const std::filesystem::path& folder);
/// Creates the folder and its missing parents with 0700; an existing folder is left as it is.
/// Throws std::filesystem::filesystem_error.
void createDirectoryIfMissing(const std::filesystem::path& folder);
/// Replaces the file with `bytes` atomically: a temporary file created 0600 in the same folder
/// is written, flushed to disk and renamed over the target, then the folder is flushed. On a
/// failure the target is untouched and the temporary file removed. When the file is a link, the
/// file it leads to is replaced (in that file's folder) and the link stays. Temporary files that
/// an interrupted earlier write of the same file left behind are removed first. Throws
/// std::filesystem::filesystem_error.
void writeAtomically(const std::filesystem::path& file, std::string_view bytes);
/// Sets the POSIX mode of an item. Throws std::filesystem::filesystem_error.
void setPermissions(const std::filesystem::path& item, mode_t mode);
/// Sets 0600 on an existing file (throws the file system's error), or creates an empty file
/// with 0600 (throws DaxelError.storage "Could not create the database file at <path>.").
void createPrivateFileIfMissing(const std::filesystem::path& file);
/// Gives the database file and its "-wal" and "-shm" companions, where they exist, owner-only
/// access (this platform's stand-in for a file-protection class). Never fails: a file that
/// cannot be changed is skipped.
void applyDataProtection(const std::filesystem::path& databaseFile) noexcept;
/// Moves an item to a new name in the same file system without replacing anything there.
/// Throws std::filesystem::filesystem_error.
void moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);
}  // namespace FileProtection

/// The user-facing description of a failure of a file or coding step: a file system error reads
/// "<what failed> “<path>”: <reason>.", anything else as `localizedDescription` gives it.
std::string describeFailure(const std::exception& error);

}  // namespace daxel
