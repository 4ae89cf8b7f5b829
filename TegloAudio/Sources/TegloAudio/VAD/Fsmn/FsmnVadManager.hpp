#pragma once
// The offline FSMN voice-activity detector: a feature model turns 16 kHz samples into frames of
// 400 features every 10 ms, a scorer gives each frame class scores whose first column is the
// silence probability, and a sliding-window state machine turns those into speech segments in
// milliseconds. A recording is scored in chunks of 488320 samples that overlap by two frames.
//
// Operations run one at a time in call order.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

struct FsmnVadSegment {
    int64_t startMs = 0;
    int64_t endMs = 0;
    bool operator==(const FsmnVadSegment&) const = default;
};

struct FsmnVadModels {
    /// The feature model, loaded for the CPU only.
    std::shared_ptr<MLModel> preprocessor;
    /// The scorer, loaded for CPU and Neural Engine.
    std::shared_ptr<MLModel> scorer;

    /// The "fsmn-vad" folder below the models root, downloaded unless it holds both bundles
    /// (`force` deletes it first). Hub errors pass through.
    static std::filesystem::path download(bool force = false, const DownloadProgressHandler& progressHandler = {},
                                          const ModelHub::CallOptions& options = {});
    /// Both models from a folder (compiled bundles, else packages compiled for the load);
    /// ASRError (processingFailed) naming a model the folder lacks.
    static FsmnVadModels load(const std::filesystem::path& folder);
    static FsmnVadModels downloadAndLoad(const DownloadProgressHandler& progressHandler = {}, const ModelHub::CallOptions& options = {});
    static bool modelsExist(const std::filesystem::path& folder);
};

class FsmnVadManager {
public:
    static constexpr int64_t chunkSamples = 488320;
    static constexpr int64_t featureCount = 400;

    explicit FsmnVadManager(FsmnVadModels models) : models_(std::move(models)) {}
    static std::unique_ptr<FsmnVadManager> load(const DownloadProgressHandler& progressHandler = {},
                                                const ModelHub::CallOptions& options = {});

    /// An audio file converted to 16 kHz mono first; conversion errors pass through.
    std::vector<FsmnVadSegment> detect(const std::filesystem::path& audioURL);
    /// Speech segments of 16 kHz mono samples, in time order. A failing chunk fails the call
    /// (ASRError for a missing or malformed output; runtime errors unchanged).
    std::vector<FsmnVadSegment> detect(std::span<const float> audio);

    /// The segments of per-frame (10 ms) silence probabilities.
    static std::vector<FsmnVadSegment> decide(const std::vector<float>& silence);

private:
    std::vector<float> silenceProbabilities(std::span<const float> audio);
    std::vector<float> chunkSilence(std::span<const float> chunk);

    FsmnVadModels models_;
    daxel::FifoMutex mutex_;
};

}  // namespace teglo
