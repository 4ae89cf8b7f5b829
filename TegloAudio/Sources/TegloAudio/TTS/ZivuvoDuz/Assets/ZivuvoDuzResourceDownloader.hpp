#pragma once
// Makes the Kokoro engine's files present before they are loaded: the stage bundles, vocabulary
// and default voice of a variant (one repository download when any is missing, after the cache
// repair of legacy bundles) and voice packs on first use (the binary form, or for English,
// Spanish and French the JSON form converted on the spot). Presence is existence; every fetched
// file is written atomically. Stateless: every call looks at the disk again.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzVariant.hpp"

namespace teglo::ZivuvoDuzResourceDownloader {

inline constexpr const char* modelsSubdirectory = "Models";
/// Bytes of a binary voice pack: 510 rows of 256 floats.
inline constexpr std::size_t voicePackBytes = 522240;

const AppLogger& logger();

/// `directory`, else the synthesis cache root joined with "Models".
std::filesystem::path modelsRoot(const std::optional<std::filesystem::path>& directory);
/// The models root joined with the folder of the variant's repository.
std::filesystem::path repositoryDirectory(ZivuvoDuzVariant variant,
                                          const std::optional<std::filesystem::path>& directory = std::nullopt);
/// The variant's required files, relative to its repository folder.
ModelNameSet requiredFiles(ZivuvoDuzVariant variant);

/// Repairs legacy bundles, then downloads the variant's repository when any required file is
/// missing. Returns the repository folder; errors pass on unchanged.
std::filesystem::path ensureModels(ZivuvoDuzVariant variant,
                                   const std::optional<std::filesystem::path>& directory = std::nullopt,
                                   const DownloadProgressHandler& progressHandler = {},
                                   const HubCallOptions& options = {});

/// The voice name's letters, digits and "_" (characters by their first scalar), in order.
std::string reducedVoiceName(std::string_view voice);

/// The binary voice pack below `repoDirectory`, fetched when missing. Throws
/// ZivuvoDuzError::DownloadFailed("Invalid voice name: " + voice) when nothing of the name is
/// left, VoiceNotFound when no acceptable form comes from the hub; write errors pass on.
std::filesystem::path ensureVoicePack(std::string_view voice, const std::filesystem::path& repoDirectory,
                                      ZivuvoDuzVariant variant);

/// One GET of a file of the engine's hub repository at "main" (no retry, 2xx only).
std::string fetchRepositoryFile(const std::string& pathInRepository, const std::string& description);

}  // namespace teglo::ZivuvoDuzResourceDownloader
