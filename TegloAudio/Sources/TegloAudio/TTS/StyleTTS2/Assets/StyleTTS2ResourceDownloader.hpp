#pragma once
// Makes the reference-style engine's files present: its eight default models, the two files of
// a token bucket on first need, the shared English G2P models and the English lexicon cache.
// Presence is existence only; a present file is never fetched again. Stateless.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"

namespace teglo::StyleTTS2ResourceDownloader {

const AppLogger& logger();

/// The synthesis cache root joined with "Models", made when missing.
std::filesystem::path defaultCacheRoot();

/// `directory` (else the default cache root) joined with "styletts2", after one hub download of
/// the default set when any of its files is missing (`downloadFailed` when that fails).
std::filesystem::path ensureDefaultModels(const std::optional<std::filesystem::path>& directory = std::nullopt,
                                          const DownloadProgressHandler& progressHandler = {},
                                          const HubCallOptions& options = {});
/// The two files of bucket 64, 128 or 256 in `modelFolder`, fetched as the variant "t<size>"
/// when either is missing. Any other size is `noBucketAvailable` with no network.
void ensureBucket(int64_t forT, const std::filesystem::path& modelFolder, const HubCallOptions& options = {});
/// The shared English G2P models in `directory` (else the default root) joined with "kokoro".
void ensureG2PAssets(const std::optional<std::filesystem::path>& directory = std::nullopt,
                     const DownloadProgressHandler& progressHandler = {}, const HubCallOptions& options = {});
/// The default cache root's "kokoro" folder holding "us_lexicon_cache.json", whatever root the
/// models use.
std::filesystem::path ensureLexiconCache(std::stop_token token = {});

}  // namespace teglo::StyleTTS2ResourceDownloader
