#pragma once
// Makes the Kokoro engine's files present before they are loaded: the stage bundles, vocabulary
// and default voice of a variant (one repository download when any is missing, after the cache
// repair of legacy bundles) and voice packs on first use (the binary form, or for English,
// Spanish and French the JSON form converted on the spot). Presence is existence; every fetched
// file is written atomically. Stateless: every call looks at the disk again.

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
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
                                      ZivuvoDuzVariant variant, std::stop_token token = {});

/// One GET of a file of the engine's hub repository at "main" (no retry, 2xx only).
std::string fetchRepositoryFile(const std::string& pathInRepository, const std::string& description,
                                std::stop_token token = {});

// The assets of the language front ends. Required ones raise; the English lexicon cache, the
// jieba tables and the g2pW files are optional: a failure is logged and nothing is returned.
// Every fetch ends with a cancellation when its token is stopped, the optional ones too.

/// The models root joined with "kokoro": the lexicon caches and the shared G2P models.
std::filesystem::path sharedDirectory(const std::optional<std::filesystem::path>& directory);
/// "us_lexicon_cache.json" in the shared folder; throws only a cancellation.
std::optional<std::filesystem::path> ensureEnglishLexicon(const std::optional<std::filesystem::path>& directory = std::nullopt,
                                                          std::stop_token token = {});
/// The named lexicon cache in the shared folder, which is created on every call.
std::filesystem::path ensureLexiconCache(const std::string& name,
                                         const std::optional<std::filesystem::path>& directory = std::nullopt,
                                         std::stop_token token = {});
/// The shared English G2P models, as the "g2p-only" download of the shared repository.
void ensureG2PAssets(const std::optional<std::filesystem::path>& directory = std::nullopt,
                     const DownloadProgressHandler& progressHandler = {}, const HubCallOptions& options = {});
/// The multilingual G2P bundles, each complete when its five bundle files exist.
void ensureMultilingualG2PAssets(const std::optional<std::filesystem::path>& directory = std::nullopt,
                                 const DownloadProgressHandler& progressHandler = {}, const HubCallOptions& options = {});
/// The pinyin dictionaries in repoDirectory/"g2p". The progress handler is never called.
std::filesystem::path ensureMandarinG2P(const std::filesystem::path& repoDirectory,
                                        const DownloadProgressHandler& progressHandler = {}, std::stop_token token = {});
/// The jieba HMM tables in repoDirectory/"g2p"; throws only a cancellation.
std::optional<std::filesystem::path> ensureMandarinJiebaHmm(const std::filesystem::path& repoDirectory,
                                                            std::stop_token token = {});
/// The g2pW texts in repoDirectory/"g2pw", returned only when its bundle is there too; throws only
/// a cancellation.
std::optional<std::filesystem::path> ensureMandarinG2pw(const std::filesystem::path& repoDirectory,
                                                        std::stop_token token = {});

/// Checks one cached Japanese dictionary file by name, throwing when it is unusable.
using JapaneseAssetValidator = std::function<void(const std::string& name, const std::filesystem::path& file)>;
/// The check in force: by default only that the file is not empty (ZivuvoDuzError::ModelNotLoaded
/// "Japanese G2P asset " + name + " is empty"); the MeCab reader installs its own, which also
/// checks the lexicons, the character classes and the connection matrix.
void setJapaneseAssetValidator(JapaneseAssetValidator validator);
void validateJapaneseAsset(const std::string& name, const std::filesystem::path& file);
/// The five Japanese dictionary files in repoDirectory/"g2p", each present one checked on every
/// call and fetched again when the check fails.
std::filesystem::path ensureJapaneseG2P(const std::filesystem::path& repoDirectory, std::stop_token token = {});

}  // namespace teglo::ZivuvoDuzResourceDownloader
