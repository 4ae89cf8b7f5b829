#pragma once
// Makes the PocketTTS files present in the cache: a language pack with only the models its
// placement and precision use (one folder download of the repository), the small files an older
// cached pack may lack (backfills), the shared and the pack-local Mimi encoders for voice
// cloning, and voice prompts on first use. Presence is existence; single files are written
// atomically. Stateless apart from the logger: every call looks at the disk again, and
// overlapping calls may fetch one file twice.
//
// Folders: base = `directory`, else the synthesis cache root; repository root =
// base/"Models"/"pocket-tts"; language root = repository root/"v2.1/"<language>.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/PocketTTS/Assets/PocketTtsConstantsLoader.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTtsConstants.hpp"
#include "TegloAudio/TTS/SynthesisModelOptions.hpp"

namespace teglo::PocketTtsResourceDownloader {

const AppLogger& logger();

/// `directory`, else the synthesis cache root (created when missing; its failure is thrown).
std::filesystem::path baseFolder(const std::optional<std::filesystem::path>& directory);
/// The base folder joined with "Models" and "pocket-tts".
std::filesystem::path repositoryRoot(const std::filesystem::path& base);
std::filesystem::path languageRoot(const std::filesystem::path& repositoryRoot, PocketTtsLanguage language);

/// The language root with every required model of the placement and precision, downloading the
/// pack when one is missing; a cached pack gets its missing backfills instead. Pack download
/// errors pass on; backfill failures are logged only.
std::filesystem::path ensureModels(PocketTtsLanguage language, const std::optional<std::filesystem::path>& directory,
                                   PocketTtsPrecision precision, PocketTtsModelPlacement placement,
                                   const DownloadProgressHandler& progressHandler = {}, const HubCallOptions& options = {});

/// The shared encoder folder "mimi_encoderv2.mlmodelc" at the repository root, downloaded
/// when it does not exist.
std::filesystem::path ensureMimiEncoder(const std::optional<std::filesystem::path>& directory,
                                        const HubCallOptions& options = {});

/// The pack's own encoder "mimi_encoderv3.mlmodelc", fetched (and once more when incomplete);
/// none when it cannot be had. Only a cancellation is thrown.
std::optional<std::filesystem::path> ensurePackMimiEncoder(PocketTtsLanguage language,
                                                           const std::optional<std::filesystem::path>& directory,
                                                           const HubCallOptions& options = {});

/// The built-in voice `voice` of the pack, fetched into "constants_bin" when missing. The name
/// is cut to its letters, digits and "_" for the file; nothing left is processingFailed
/// "Invalid voice name: " + voice. The fetch ends on a stop of `token` and within its deadline;
/// a fetched file that does not read as a voice is removed again.
PocketTtsVoiceData ensureVoice(const std::string& voice, PocketTtsLanguage language,
                               const std::filesystem::path& languageRoot, std::stop_token token = {});

/// True for a repository path a pack download leaves on the hub: ".DS_Store", "verify.wav",
/// ".mlpackage" bundles, model folders outside `required`, and anything in a "constants" folder.
bool shouldSkipAsset(std::string_view path, const ModelNameSet& required);

}  // namespace teglo::PocketTtsResourceDownloader
