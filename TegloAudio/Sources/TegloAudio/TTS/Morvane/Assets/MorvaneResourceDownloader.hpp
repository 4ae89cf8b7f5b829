#pragma once
// Makes the nine compiled models of a Morvane variant present in the model cache, fetching the
// variant's set from the model hub when any is missing. Presence is existence only. Stateless.

#include <filesystem>
#include <optional>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/Morvane/MorvaneVariant.hpp"

namespace teglo::MorvaneResourceDownloader {

const AppLogger& logger();

/// The hub repository of the variant.
Repo repo(MorvaneVariant variant);

/// The variant's folder under `directory` (else the default cache root), after one hub
/// download when any required file is missing there (`downloadFailed` when that fails).
std::filesystem::path ensureModels(MorvaneVariant variant, const std::optional<std::filesystem::path>& directory = std::nullopt,
                                   const DownloadProgressHandler& progressHandler = {}, const HubCallOptions& options = {});

}  // namespace teglo::MorvaneResourceDownloader
