#pragma once
// The public entry of the LuxTTS engine: clones the voice of a short prompt recording whose
// transcript is known and speaks English text, phonemes or token ids in it at 48 kHz. Long
// input is spoken in balanced spans, each conditioned on the one before; passes that show pauses
// the text does not ask for are drawn again, and the spans are joined with a cross-fade.
//
// State is read under the manager's lock in arrival order; the lock is let go while models load
// or predict, so a `cleanup()` during a synthesis lets that synthesis fail at its next model read.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsConstants.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsModelStore.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsSolver.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsSynthesizer.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

class AudioConverter;
class LuxTtsG2p;

class LuxTtsManager {
public:
    /// Stores the three values; nothing is read or loaded.
    LuxTtsManager(std::optional<std::filesystem::path> directory, std::string variant,
                  std::optional<MLComputeUnits> computeUnitsOverride = std::nullopt);

    /// A manager for `cacheDirectory`, initialised.
    static std::unique_ptr<LuxTtsManager> downloadAndCreate(std::optional<std::filesystem::path> cacheDirectory,
                                                            std::string variant,
                                                            std::optional<MLComputeUnits> computeUnitsOverride = std::nullopt,
                                                            const HubCallOptions& options = {});

    bool isAvailable() const;
    /// Fetches what the cache lacks and loads the models; a second call returns at once.
    void initialize(const DownloadProgressHandler& progressHandler = {}, const HubCallOptions& options = {});
    /// Releases the models; the files and the G2P converter stay.
    void cleanup();
    /// The engine's English converter, created on first use and kept.
    std::shared_ptr<const LuxTtsG2p> englishG2p();

    /// English text in the voice of the prompt file, whose transcript is `promptText`.
    LuxTtsSynthesisResult synthesize(std::string_view text, const std::filesystem::path& promptAudio,
                                     std::string_view promptText, float speed = LuxTtsConstants::defaultSpeed,
                                     uint64_t seed = LuxTtsConstants::defaultSeed,
                                     int64_t maxRedraws = LuxTtsConstants::spuriousPauseRetries,
                                     std::stop_token token = {});
    /// Phoneme strings of the target and of the prompt's transcript; `extraPauseAllowance` pauses
    /// beyond those of the punctuation are accepted, spread evenly over the input.
    LuxTtsSynthesisResult synthesizePhonemes(std::string_view phonemes, const std::filesystem::path& promptAudio,
                                             std::string_view promptPhonemes, float speed = LuxTtsConstants::defaultSpeed,
                                             uint64_t seed = LuxTtsConstants::defaultSeed,
                                             int64_t maxRedraws = LuxTtsConstants::spuriousPauseRetries,
                                             int64_t extraPauseAllowance = 0, std::stop_token token = {});
    LuxTtsSynthesisResult synthesizeTokenIds(const std::vector<int64_t>& tokenIds, const std::filesystem::path& promptAudio,
                                             const std::vector<int64_t>& promptTokenIds,
                                             float speed = LuxTtsConstants::defaultSpeed,
                                             uint64_t seed = LuxTtsConstants::defaultSeed,
                                             int64_t maxRedraws = LuxTtsConstants::spuriousPauseRetries,
                                             int64_t extraPauseAllowance = 0, std::stop_token token = {});

    /// The n positions (i + 0.5) / n of an allowance of n extra pauses; none for n below 1.
    static std::vector<double> evenPausePositions(int64_t extraPauseAllowance);

private:
    LuxTtsSynthesisResult synthesizePrepared(const std::vector<int64_t>& tokenIds, const std::filesystem::path& promptAudio,
                                             const std::vector<int64_t>& promptTokenIds, float speed, uint64_t seed,
                                             int64_t maxRedraws, const std::vector<double>& extraPausePositions,
                                             const std::stop_token& token);
    LuxTtsSynthesisResult synthesizeSpans(const std::vector<float>& prompt, const LuxTtsTokenizer& tokenizer,
                                          const LuxTtsSynthesizer& synthesizer, const AudioConverter& converter,
                                          const std::vector<int64_t>& tokenIds, const std::vector<int64_t>& promptTokenIds,
                                          float speed, uint64_t seed, int64_t maxRedraws,
                                          const std::vector<double>& extraPausePositions, const std::stop_token& token) const;
    std::shared_ptr<LuxTtsModelStore> currentStore() const;

    AppLogger logger_;
    std::optional<std::filesystem::path> directory_;
    std::string variant_;
    std::optional<MLComputeUnits> computeUnitsOverride_;
    std::shared_ptr<LuxTtsModelStore> store_;
    std::optional<LuxTtsSynthesizer> synthesizer_;
    std::shared_ptr<const LuxTtsG2p> g2p_;
    mutable daxel::FifoMutex mutex_;
};

}  // namespace teglo
