#pragma once
// Where the data folder and its shared files are.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace daxel {

using Environment = std::map<std::string, std::string, std::less<>>;

namespace DaxelPaths {
inline constexpr std::string_view bundleIdentifier = "vud.corvanelle.daxel";
inline constexpr std::string_view appSupportFolderName = "Corvanelle Daxel";
inline constexpr std::string_view databaseFileName = "daxel.sqlite";
inline constexpr std::string_view settingsFileName = "settings.json";
inline constexpr std::string_view dataDirectoryEnvironmentKey = "CORVANELLE_DAXEL_DATA_DIR";

/// The data folder: CORVANELLE_DAXEL_DATA_DIR when set and not empty (relative paths resolve
/// against the working directory), else $XDG_DATA_HOME/Corvanelle Daxel, else
/// ~/.local/share/Corvanelle Daxel. Creates nothing.
std::filesystem::path dataDirectory(const Environment& environment);
/// The user's application-support folder: $XDG_DATA_HOME when it is an absolute path, else
/// the home folder ($HOME, else the account's) followed by ".local/share". Creates nothing.
std::filesystem::path applicationSupportDirectory(const Environment& environment);
/// The folder for what the program can make again and keeps only to start faster:
/// $XDG_CACHE_HOME/Corvanelle Daxel when XDG_CACHE_HOME is an absolute path, else
/// ~/.cache/Corvanelle Daxel. Creates nothing.
std::filesystem::path cacheDirectory(const Environment& environment);
std::filesystem::path databaseURL(const Environment& environment);
std::filesystem::path settingsURL(const Environment& environment);

/// The process environment as a map.
Environment processEnvironment();
}  // namespace DaxelPaths

}  // namespace daxel
