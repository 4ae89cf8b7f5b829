#pragma once
// The Paraformer recogniser's (Mandarin, non-autoregressive) constants and model set: a
// preprocessor, an encoder, the integrate-and-fire weights model, a decoder and the vocabulary.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "DaxelCore/Support/Coding.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

namespace ParaformerConfig {
inline constexpr int64_t featureDim = 560;
inline constexpr int64_t encoderDim = 512;
inline constexpr std::array<int64_t, 5> encoderBuckets{128, 256, 512, 1024, 1800};
inline constexpr int64_t decoderEncFrames = 512;
inline constexpr int64_t decoderMaxTokens = 128;
inline constexpr int64_t blankId = 0;
inline constexpr int64_t sosId = 1;
inline constexpr int64_t eosId = 2;
inline constexpr float cifThreshold = 1.0f;
inline constexpr float cifTailThreshold = 0.45f;
inline constexpr int64_t sampleRate = 16000;
inline constexpr float waveformScale = 32768.0f;
/// The first bucket of at least `frames`; 1800 above every bucket.
int64_t pickEncoderBucket(int64_t frames);
}  // namespace ParaformerConfig

enum class ParaformerPrecision { fp16, int8 };
DAXEL_ENUM(ParaformerPrecision, (fp16, "fp16"), (int8, "int8"))

struct ParaformerModels {
    std::shared_ptr<MLModel> preprocessor;
    std::shared_ptr<MLModel> encoder;
    std::shared_ptr<MLModel> cifAlphas;
    std::shared_ptr<MLModel> decoder;
    std::map<int64_t, std::string> vocabulary;

    /// The "paraformer-large-zh" folder below the models root, downloaded unless complete for the
    /// precision (`force` deletes it first). Hub errors pass through.
    static std::filesystem::path download(ParaformerPrecision precision, bool force = false,
                                          const DownloadProgressHandler& progressHandler = {}, const ModelHub::CallOptions& options = {});
    static bool modelsExist(const std::filesystem::path& folder, ParaformerPrecision precision);
    /// The four bundles (compiled, else packages compiled for this load) and "vocab.json";
    /// ASRError (processingFailed) "Paraformer model not found: <name>" for a missing bundle.
    static ParaformerModels load(const std::filesystem::path& folder, ParaformerPrecision precision);
    /// Downloads what is missing and loads, purging and fetching once more when loading fails.
    static ParaformerModels downloadAndLoad(ParaformerPrecision precision, const DownloadProgressHandler& progressHandler = {},
                                            const ModelHub::CallOptions& options = {});
    static std::set<std::string> requiredFiles(ParaformerPrecision precision);
};

}  // namespace teglo
