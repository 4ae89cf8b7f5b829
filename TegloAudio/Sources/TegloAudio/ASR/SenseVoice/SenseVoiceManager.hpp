#pragma once
// The SenseVoice recogniser: a preprocessor turns 16 kHz samples into 560-wide feature frames,
// one encoder pass over a fixed-length bucket gives scores per output frame, greedy CTC gives
// the tokens, and the "<|…|>" tags the model writes are separated from the words, the spoken
// language picked from them.
//
// Operations run one at a time in call order.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

namespace SenseVoiceConfig {
inline constexpr int64_t featureDim = 560;
inline constexpr std::array<int64_t, 5> buckets{128, 256, 512, 1024, 1800};
inline constexpr int64_t numQueryTokens = 4;
inline constexpr int64_t blankId = 0;
inline constexpr int32_t defaultLanguage = 0;
inline constexpr int32_t defaultTextNorm = 15;
inline constexpr int64_t sampleRate = 16000;
inline constexpr float waveformScale = 32768.0f;
inline constexpr int64_t maxFrames = 1800;
/// The first bucket of at least `frames`; 1800 above every bucket.
int64_t pickBucket(int64_t frames);
}  // namespace SenseVoiceConfig

enum class SenseVoiceEncoderPrecision { fp16, int8, fp32 };
DAXEL_ENUM(SenseVoiceEncoderPrecision, (fp16, "fp16"), (int8, "int8"), (fp32, "fp32"))

std::string senseVoiceEncoderName(SenseVoiceEncoderPrecision precision);

struct SenseVoiceModels {
    std::shared_ptr<MLModel> preprocessor;
    std::shared_ptr<MLModel> encoder;
    std::unordered_map<int, std::string> vocabulary;

    /// The "sensevoice-small" folder below the models root, downloaded unless complete (`force`
    /// deletes it first). Hub errors pass through.
    static std::filesystem::path download(SenseVoiceEncoderPrecision precision, bool force = false,
                                          const DownloadProgressHandler& progressHandler = {}, const ModelHub::CallOptions& options = {});
    static bool modelsExist(const std::filesystem::path& folder, SenseVoiceEncoderPrecision precision);
    /// Both bundles (compiled, else packages compiled for this load) and "vocab.json" (an array
    /// of texts or an object of decimal ids to texts).
    static SenseVoiceModels load(const std::filesystem::path& folder, SenseVoiceEncoderPrecision precision);
    /// Downloads what is missing and loads, purging and fetching once more when loading fails.
    static SenseVoiceModels downloadAndLoad(SenseVoiceEncoderPrecision precision, const DownloadProgressHandler& progressHandler = {},
                                            const ModelHub::CallOptions& options = {});
};

struct SenseVoiceTranscription {
    std::string text;
    std::optional<std::string> language;
    std::vector<std::string> tags;
    bool operator==(const SenseVoiceTranscription&) const = default;
};

class SenseVoiceManager {
public:
    SenseVoiceManager(SenseVoiceModels models, int32_t language, int32_t textNorm)
        : models_(std::move(models)), language_(language), textNorm_(textNorm) {}
    static std::unique_ptr<SenseVoiceManager> load(SenseVoiceEncoderPrecision precision, const DownloadProgressHandler& progressHandler = {},
                                                   const ModelHub::CallOptions& options = {});

    std::string transcribe(const std::filesystem::path& audioURL);
    std::string transcribe(std::span<const float> audio) { return transcribeDetailed(audio).text; }
    SenseVoiceTranscription transcribeDetailed(std::span<const float> audio);

    /// Greedy CTC: ids that are not blank and differ from the previous frame's id.
    static std::vector<int> collapseFrames(const std::vector<int64_t>& frameIds);
    /// Tags, words and language of the decoded text.
    static SenseVoiceTranscription splitTags(const std::string& rawText);

private:
    SenseVoiceModels models_;
    int32_t language_;
    int32_t textNorm_;
    daxel::FifoMutex mutex_;
};

}  // namespace teglo
