#pragma once
// The Canary encoder-decoder recogniser's fixed constants and its loaded model set: a
// preprocessor (waveform to log-mel features), an encoder, a decoder that re-reads the whole
// token sequence, a projection from one hidden state to vocabulary logits, and the vocabulary.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "TegloAudio/ASR/Parakeet/Streaming/Tokenizer.hpp"
#include "TegloAudio/ASR/RecognizerPrecisions.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

namespace CanaryConfig {
inline constexpr int64_t sampleRate = 16000;
/// Samples of one model window (15 s); the preprocessor input is always this long.
inline constexpr int64_t maxSamples = 240000;
inline constexpr double chunkOverlapSeconds = 3.0;
inline constexpr int64_t chunkOverlapSamples = 48000;
inline constexpr int64_t melDim = 128;
inline constexpr int64_t melFrames = 1501;
inline constexpr int64_t encoderHidden = 1024;
inline constexpr int64_t encoderFrames = 188;
/// The decoder length when the decoder model declares none.
inline constexpr int64_t maxDecoderSteps = 128;
inline constexpr int64_t vocabSize = 16384;
inline constexpr int32_t eosId = 3;
inline constexpr int32_t padId = 2;
inline constexpr int32_t bosId = 4;
/// English transcription with punctuation and capitalisation.
inline constexpr std::array<int32_t, 10> promptEnTranscribePnc{16053, 7, 4, 16, 64, 64, 5, 9, 11, 13};
}  // namespace CanaryConfig

/// The encoder and decoder bundle names of a precision.
std::string canaryEncoderName(CanaryPrecision precision);
std::string canaryDecoderName(CanaryPrecision precision);

struct CanaryModels {
    std::shared_ptr<MLModel> preprocessor;
    std::shared_ptr<MLModel> encoder;
    std::shared_ptr<MLModel> decoder;
    std::shared_ptr<MLModel> projection;
    std::shared_ptr<Tokenizer> tokenizer;

    /// The "canary-1b-v2" folder below the models root, downloaded unless it holds every required
    /// file of the precision (`force` deletes it first). Hub errors pass through.
    static std::filesystem::path download(CanaryPrecision precision, bool force = false,
                                          const DownloadProgressHandler& progressHandler = {},
                                          const ModelHub::CallOptions& options = {});
    /// The four bundles (compiled, else packages compiled for this load) and "vocab.json";
    /// ASRError (processingFailed) "Canary model not found: <name>" for a missing bundle.
    static CanaryModels load(const std::filesystem::path& folder, CanaryPrecision precision);
    static CanaryModels downloadAndLoad(CanaryPrecision precision, const DownloadProgressHandler& progressHandler = {},
                                        const ModelHub::CallOptions& options = {});
    /// Whether every compiled bundle of the precision and the vocabulary are in `folder`.
    static bool modelsExist(const std::filesystem::path& folder, CanaryPrecision precision);
    static std::filesystem::path modelsRootDirectory();
};

}  // namespace teglo
