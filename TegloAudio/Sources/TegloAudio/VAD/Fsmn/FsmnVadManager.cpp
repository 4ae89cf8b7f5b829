#include "TegloAudio/VAD/Fsmn/FsmnVadManager.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/Shared/CompiledModelLoading.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {

namespace {

namespace fs = std::filesystem;

const AppLogger& fsmnLogger() {
    static const AppLogger logger("FsmnVadModels");
    return logger;
}

constexpr std::array<int64_t, 4> fsmnBuckets{512, 1024, 2048, 3072};
constexpr int64_t fsmnHop = 160;

std::shared_ptr<MLModel> fsmnLoadModel(const std::string& name, const fs::path& folder, MLComputeUnits units) {
    auto model = CompiledModelLoading::load(folder, name, MLModelConfigurationUtils::defaultConfiguration(units));
    if (!model) throw ASRError::processingFailed("FSMN-VAD model not found: " + name);
    return model;
}

}  // namespace

fs::path FsmnVadModels::download(bool force, const DownloadProgressHandler& progressHandler, const ModelHub::CallOptions& options) {
    const fs::path root = MLModelConfigurationUtils::defaultModelsDirectory();
    const fs::path folder = root / "fsmn-vad";
    if (force) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    } else if (modelsExist(folder)) {
        fsmnLogger().info("FSMN-VAD models already present at: " + folder.string());
        return folder;
    }
    fsmnLogger().info("Downloading FSMN-VAD models from HuggingFace...");
    ModelHub::download(Repo::fsmnVad, root, std::nullopt, {}, DownloadConfig::default_, progressHandler, options);
    return folder;
}

FsmnVadModels FsmnVadModels::load(const fs::path& folder) {
    FsmnVadModels models;
    models.preprocessor = fsmnLoadModel(ModelNames::FsmnVad::preprocessor, folder, MLComputeUnits::cpuOnly);
    models.scorer = fsmnLoadModel(ModelNames::FsmnVad::scorer, folder, MLComputeUnits::cpuAndNeuralEngine);
    fsmnLogger().info("Loaded FSMN-VAD models");
    return models;
}

FsmnVadModels FsmnVadModels::downloadAndLoad(const DownloadProgressHandler& progressHandler, const ModelHub::CallOptions& options) {
    return load(download(false, progressHandler, options));
}

bool FsmnVadModels::modelsExist(const fs::path& folder) {
    std::error_code failure;
    return fs::exists(folder / ModelNames::FsmnVad::preprocessorFile, failure) && fs::exists(folder / ModelNames::FsmnVad::scorerFile, failure);
}

std::unique_ptr<FsmnVadManager> FsmnVadManager::load(const DownloadProgressHandler& progressHandler, const ModelHub::CallOptions& options) {
    return std::make_unique<FsmnVadManager>(FsmnVadModels::downloadAndLoad(progressHandler, options));
}

std::vector<FsmnVadSegment> FsmnVadManager::detect(const fs::path& audioURL) {
    const auto samples = AudioConverter().resampleAudioFile(audioURL.string());
    return detect(samples);
}

std::vector<FsmnVadSegment> FsmnVadManager::detect(std::span<const float> audio) {
    std::lock_guard lock(mutex_);
    return decide(silenceProbabilities(audio));
}

std::vector<float> FsmnVadManager::silenceProbabilities(std::span<const float> audio) {
    std::vector<float> result;
    const auto count = static_cast<int64_t>(audio.size());
    int64_t start = 0;
    bool first = true;
    while (start < count) {
        const int64_t end = std::min(start + chunkSamples, count);
        const auto frames = chunkSilence(audio.subspan(static_cast<size_t>(start), static_cast<size_t>(end - start)));
        const size_t skip = first ? 0 : 2;
        if (skip >= frames.size()) break;
        result.insert(result.end(), frames.begin() + static_cast<std::ptrdiff_t>(skip), frames.end());
        if (end >= count) break;
        const int64_t next = (static_cast<int64_t>(result.size()) - 2) * fsmnHop;
        // A chunk that yields too few frames would not move the window on.
        if (next <= start) throw ASRError::processingFailed("FSMN-VAD preprocessor produced too few frames for a chunk");
        start = next;
        first = false;
    }
    return result;
}

std::vector<float> FsmnVadManager::chunkSilence(std::span<const float> chunk) {
    using DT = MLMultiArrayDataType;
    const auto n = static_cast<int64_t>(chunk.size());
    auto waveform = MLMultiArray::make({1, n}, DT::float32);
    auto* samples = static_cast<float*>(waveform->dataPointer());
    for (int64_t i = 0; i < n; ++i) samples[i] = chunk[static_cast<size_t>(i)] * 32768.0f;
    const auto features = models_.preprocessor->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"waveform", waveform}}))->multiArray("features");
    if (!features) throw ASRError::processingFailed("FSMN-VAD preprocessor produced no `features`");
    if (features->shape().size() < 3 || features->shape()[2] != featureCount)
        throw ASRError::processingFailed("FSMN-VAD preprocessor produced `features` of shape " + describeShape(features->shape()));
    const int64_t frames = features->shape()[1];
    if (frames == 0) return {};
    if (frames > fsmnBuckets.back())
        throw ASRError::processingFailed("FSMN-VAD preprocessor produced " + std::to_string(frames) + " frames for one chunk, more than " +
                                         std::to_string(fsmnBuckets.back()));
    int64_t bucket = fsmnBuckets.back();
    for (int64_t b : fsmnBuckets)
        if (b >= frames) {
            bucket = b;
            break;
        }
    auto feats = MLMultiArray::make({1, bucket, featureCount}, DT::float32);
    const int64_t values = frames * featureCount;
    if (features->dataType() == DT::float32 && features->isContiguous()) {
        std::memcpy(feats->dataPointer(), features->dataPointer(), static_cast<size_t>(values) * sizeof(float));
    } else {
        for (int64_t i = 0; i < values; ++i) (*feats)[i] = (*features)[i];
    }
    const auto scores = models_.scorer->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"feats", feats}}))->multiArray("scores");
    if (!scores) throw ASRError::processingFailed("FSMN-VAD scorer produced no `scores`");
    if (scores->shape().size() < 3 || scores->shape()[1] < frames || scores->shape()[2] < 1)
        throw ASRError::processingFailed("FSMN-VAD scorer produced `scores` of shape " + describeShape(scores->shape()) + " for " +
                                         std::to_string(frames) + " frames");
    const int64_t classes = scores->shape()[2];
    std::vector<float> out(static_cast<size_t>(frames));
    const bool plain = scores->dataType() == DT::float32 && scores->isContiguous();
    for (int64_t i = 0; i < frames; ++i)
        out[static_cast<size_t>(i)] = plain ? static_cast<const float*>(scores->dataPointer())[i * classes]
                                            : static_cast<float>((*scores)[i * classes]);
    return out;
}

std::vector<FsmnVadSegment> FsmnVadManager::decide(const std::vector<float>& silence) {
    constexpr int windowLength = 20;
    std::array<int, windowLength> ring{};
    int ringAt = 0;
    int speechCount = 0;
    bool open = false;
    bool armed = false;
    int64_t silenceRun = 0;
    int64_t start = 0;
    std::vector<FsmnVadSegment> out;
    const auto frameCount = static_cast<int64_t>(silence.size());
    for (int64_t i = 0; i < frameCount; ++i) {
        const int mark = silence[static_cast<size_t>(i)] <= 0.2f ? 1 : 0;
        speechCount += mark - ring[static_cast<size_t>(ringAt)];
        ring[static_cast<size_t>(ringAt)] = mark;
        ringAt = (ringAt + 1) % windowLength;
        if (!open) {
            if (speechCount >= 15) {
                open = true;
                start = std::max<int64_t>(0, i - 35);
                silenceRun = 0;
                armed = true;
            }
            continue;
        }
        const bool voiced = armed ? speechCount >= 16 : speechCount >= 15;
        if (voiced) {
            silenceRun = 0;
            armed = true;
        } else {
            armed = false;
            if (++silenceRun >= 80) {
                out.push_back({start * 10, (i - 70) * 10});
                open = false;
                armed = false;
                continue;
            }
        }
        if (i - start >= 6000) {
            out.push_back({start * 10, i * 10});
            open = false;
            armed = false;
        }
    }
    if (open) out.push_back({start * 10, frameCount * 10});
    return out;
}

}  // namespace teglo
