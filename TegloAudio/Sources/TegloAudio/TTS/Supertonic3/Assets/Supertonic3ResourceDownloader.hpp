#pragma once
// Where Supertonic-3's files live, the cache check and download of a vector-estimator option's
// model set, and the download and loading of one preset voice's style file.

#include <filesystem>
#include <optional>
#include <string>

#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Types.hpp"

namespace teglo::Supertonic3ResourceDownloader {

/// The repository folder (root + "supertonic-3") once every file the variant requires is there,
/// downloaded from the model hub when one is missing; root is `directory`, else the synthesis
/// cache root + "Models". A failed download throws `downloadFailed`.
std::filesystem::path ensureModels(const std::optional<std::filesystem::path>& directory,
                                   const std::optional<std::string>& veVariant,
                                   const DownloadProgressHandler& progressHandler = {}, const HubCallOptions& options = {});

/// The voice's local style file, fetched alone from the repository's "voice_styles" folder when
/// missing.
std::filesystem::path downloadVoiceStyle(Supertonic3Voice voice, const std::optional<std::filesystem::path>& directory,
                                         const DownloadProgressHandler& progressHandler = {},
                                         const HubCallOptions& options = {});

/// The voice's style, read from the file `downloadVoiceStyle` gives.
Supertonic3VoiceStyle loadVoiceStyle(Supertonic3Voice voice, const std::optional<std::filesystem::path>& directory,
                                     const DownloadProgressHandler& progressHandler = {}, const HubCallOptions& options = {});

}  // namespace teglo::Supertonic3ResourceDownloader
