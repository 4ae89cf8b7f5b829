#pragma once
// The file operations of the model cache and the downloads, with failures as platform errors:
// Cocoa-domain file errors (4 no such file, 256/260 read failures, 512/513/516 write failures,
// 259 corrupt file) whose underlying error is the POSIX error that caused them, and whose user
// information names the path. Paths are used exactly as given.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo::FileManager {

inline constexpr int64_t noSuchFileError = 4;
inline constexpr int64_t readUnknownError = 256;
inline constexpr int64_t readNoPermissionError = 257;
inline constexpr int64_t readCorruptFileError = 259;
inline constexpr int64_t readNoSuchFileError = 260;
inline constexpr int64_t writeUnknownError = 512;
inline constexpr int64_t writeNoPermissionError = 513;
inline constexpr int64_t writeFileExistsError = 516;
inline constexpr int64_t writeOutOfSpaceError = 640;

enum class Access { read, write };

/// The platform error for a failed call that set `posixCode`: "<action> “<path>”: <reason>".
PlatformError error(int posixCode, Access access, const std::filesystem::path& path, std::string_view action);

enum class FileType { regular, directory, other };

struct FileAttributes {
    FileType type;
    int64_t size;
};

/// The attributes of what the path names (links followed); none when nothing is there.
std::optional<FileAttributes> attributesIfPresent(const std::filesystem::path& path);
/// True when something is there (links followed).
bool fileExists(const std::filesystem::path& path);
bool isDirectory(const std::filesystem::path& path);

/// Deletes the item with everything below it; a missing item is the no-such-file error.
void removeItem(const std::filesystem::path& path);
void createDirectory(const std::filesystem::path& path, bool withIntermediateDirectories);
/// Moves `from` onto `to`, which must not exist.
void moveItem(const std::filesystem::path& from, const std::filesystem::path& to);
/// Creates an empty file (or empties the one there).
void createEmptyFile(const std::filesystem::path& path);
std::string contents(const std::filesystem::path& path);
/// Writes the whole file atomically: a temporary file in the same folder, written and flushed
/// to disk, renamed over the old one.
void writeAtomically(const std::filesystem::path& path, std::string_view data);

}  // namespace teglo::FileManager
