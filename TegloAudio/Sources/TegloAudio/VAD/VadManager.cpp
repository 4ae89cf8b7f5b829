#include "TegloAudio/VAD/VadManager.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {

namespace {

using VadClock = std::chrono::steady_clock;

double vadSecondsSince(VadClock::time_point start) {
    return std::chrono::duration<double>(VadClock::now() - start).count();
}

std::string vadLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Writes `values` (at most the array's count) from element 0 of a float32 array, the rest zero.
void vadFill(MLMultiArray& array, int64_t offset, std::span<const float> values) {
    if (array.dataType() != MLMultiArrayDataType::float32) return;
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(values.size()), array.count() - offset);
    if (n <= 0) return;
    if (array.isContiguous()) {
        std::memcpy(static_cast<float*>(array.dataPointer()) + offset, values.data(), static_cast<size_t>(n) * sizeof(float));
        return;
    }
    for (int64_t i = 0; i < n; ++i) array[offset + i] = values[static_cast<size_t>(i)];
}

void vadClear(MLMultiArray& array) {
    if (array.isContiguous()) {
        std::memset(array.dataPointer(), 0, array.byteCount());
        return;
    }
    for (int64_t i = 0; i < array.count(); ++i) array[i] = 0.0;
}

std::vector<float> vadFirstValues(const MLMultiArray& array, int64_t count) {
    std::vector<float> out(static_cast<size_t>(std::min(count, array.count())));
    if (array.dataType() == MLMultiArrayDataType::float32 && array.isContiguous()) {
        std::memcpy(out.data(), array.dataPointer(), out.size() * sizeof(float));
        return out;
    }
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(array[static_cast<int64_t>(i)]);
    return out;
}

}  // namespace

VadError::VadError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {
    switch (kind_) {
    case Kind::modelProcessingFailed: description_ = "Model processing failed: " + message_; break;
    case Kind::notInitialized: description_ = "VAD system not initialized"; break;
    case Kind::modelLoadingFailed: description_ = "Failed to load VAD model"; break;
    }
}

VadState VadState::initial() {
    return VadState{std::vector<float>(stateLength, 0.0f), std::vector<float>(stateLength, 0.0f), std::vector<float>(contextLength, 0.0f)};
}

std::shared_ptr<MLMultiArray> VadOutputs::featureValue(const MLFeatureProvider& prediction, const std::vector<std::string>& candidates) {
    for (const auto& candidate : candidates)
        if (auto value = prediction.featureValue(candidate); value && value->multiArrayValue()) return value->multiArrayValue();
    const auto names = prediction.featureNames();
    for (const auto& candidate : candidates) {
        const std::string wanted = vadLowercased(candidate);
        for (const auto& name : names) {
            if (vadLowercased(name).find(wanted) == std::string::npos) continue;
            if (auto value = prediction.featureValue(name); value && value->multiArrayValue()) return value->multiArrayValue();
            break;
        }
    }
    return nullptr;
}

VadManager::VadManager(VadConfig config, const std::optional<std::filesystem::path>& modelDirectory,
                       const DownloadProgressHandler& progressHandler, const ModelHub::CallOptions& options)
    : config_(config) {
    const auto start = VadClock::now();
    loadUnifiedModel(modelDirectory, progressHandler, options);
    char elapsed[64];
    std::snprintf(elapsed, sizeof elapsed, "%.2f", vadSecondsSince(start));
    logger_.info(std::string("VAD system initialized in ") + elapsed + "s");
}

VadManager::VadManager(VadConfig config, std::shared_ptr<MLModel> vadModel) : config_(config), vadModel_(std::move(vadModel)) {
    logger_.info("VAD initialized with provided model");
}

std::filesystem::path VadManager::getDefaultBaseDirectory() {
    // The models directory is "<application support>/TegloAudio/Models".
    return MLModelConfigurationUtils::defaultModelsDirectory().parent_path();
}

void VadManager::loadUnifiedModel(const std::optional<std::filesystem::path>& baseDirectory, const DownloadProgressHandler& progressHandler,
                                  const ModelHub::CallOptions& options) {
    const auto models = baseDirectory.value_or(getDefaultBaseDirectory()) / "Models";
    const auto& required = ModelNames::VAD::requiredModels();
    const std::vector<std::string> names(required.begin(), required.end());
    auto loaded = ModelHub::loadModels(Repo::vad, names, models, config_.computeUnits, std::nullopt, DownloadConfig::default_,
                                       progressHandler, options);
    const auto found = loaded.find(ModelNames::VAD::sileroVadFile);
    if (found == loaded.end() || !found->second) {
        logger_.error("Failed to load VAD model from downloaded models");
        throw VadError::modelLoadingFailed();
    }
    vadModel_ = found->second;
    logger_.info("VAD model loaded successfully");
}

VadResult VadManager::processChunk(std::span<const float> chunk, const std::optional<VadState>& inputState) {
    std::lock_guard lock(mutex_);
    return processChunkLocked(chunk, inputState);
}

VadResult VadManager::processChunkLocked(std::span<const float> chunk, const std::optional<VadState>& inputState) {
    if (!vadModel_) throw VadError::notInitialized();
    const auto start = VadClock::now();
    const VadState state = inputState.value_or(VadState::initial());

    std::vector<float> block;
    if (static_cast<int64_t>(chunk.size()) >= chunkSize) {
        block.assign(chunk.begin(), chunk.begin() + chunkSize);
    } else {
        block.assign(chunk.begin(), chunk.end());
        block.resize(static_cast<size_t>(chunkSize), chunk.empty() ? 0.0f : chunk.back());
    }
    std::vector<float> nextContext(block.end() - VadState::contextLength, block.end());

    auto step = processUnifiedModel(block, state);
    VadResult result;
    result.probability = step.probability;
    result.isVoiceActive = step.probability >= config_.defaultThreshold;
    result.processingTime = vadSecondsSince(start);
    result.outputState = VadState{std::move(step.hiddenState), std::move(step.cellState), std::move(nextContext)};
    return result;
}

VadManager::ModelStep VadManager::processUnifiedModel(std::span<const float> block, const VadState& state) {
    try {
        using DT = MLMultiArrayDataType;
        auto audio = memoryOptimizer_.getPooledBuffer("vad_audio_input", {1, VadState::contextLength + chunkSize}, DT::float32);
        auto hidden = memoryOptimizer_.getPooledBuffer("vad_hidden_state", {1, VadState::stateLength}, DT::float32);
        auto cell = memoryOptimizer_.getPooledBuffer("vad_cell_state", {1, VadState::stateLength}, DT::float32);
        vadClear(*audio);
        vadFill(*audio, 0, std::span<const float>(state.context).first(std::min<size_t>(state.context.size(), VadState::contextLength)));
        vadFill(*audio, VadState::contextLength, block.first(std::min<size_t>(block.size(), chunkSize)));
        vadClear(*hidden);
        vadFill(*hidden, 0, state.hiddenState);
        vadClear(*cell);
        vadFill(*cell, 0, state.cellState);

        const MLDictionaryFeatureProvider input(MLArrayMap{{"audio_input", audio}, {"hidden_state", hidden}, {"cell_state", cell}});
        const auto prediction = vadModel_->prediction(input);

        const auto probability = VadOutputs::featureValue(*prediction, {"vad_output"});
        if (!probability || probability->count() < 1) {
            logger_.error("No vad output found");
            throw VadError::modelProcessingFailed("No VAD output");
        }
        const auto nextHidden = VadOutputs::featureValue(*prediction, {"new_hidden_state"});
        if (!nextHidden) {
            logger_.error("No new hidden state output found");
            throw VadError::modelProcessingFailed("No new hidden state output");
        }
        const auto nextCell = VadOutputs::featureValue(*prediction, {"new_cell_state"});
        if (!nextCell) {
            logger_.error("No new cell state output found");
            throw VadError::modelProcessingFailed("No new cell state output");
        }
        if (nextHidden->count() < VadState::stateLength || nextCell->count() < VadState::stateLength)
            throw VadError::modelProcessingFailed("State output holds fewer than 128 values");
        return ModelStep{static_cast<float>((*probability)[0]), vadFirstValues(*nextHidden, VadState::stateLength),
                         vadFirstValues(*nextCell, VadState::stateLength)};
    } catch (const VadError& error) {
        logger_.error("Model processing failed: " + error.errorDescription());
        throw;
    } catch (...) {
        const std::string description = describeError(std::current_exception());
        logger_.error("Model processing failed: " + description);
        throw VadError::modelProcessingFailed(description);
    }
}

std::vector<VadResult> VadManager::processAudioSamples(std::span<const float> samples) {
    std::lock_guard lock(mutex_);
    return processAudioSamplesLocked(samples);
}

std::vector<VadResult> VadManager::processAudioSamplesLocked(std::span<const float> samples) {
    std::vector<VadResult> results;
    results.reserve((samples.size() + chunkSize - 1) / chunkSize);
    std::optional<VadState> state = VadState::initial();
    for (size_t at = 0; at < samples.size(); at += chunkSize) {
        const size_t length = std::min<size_t>(chunkSize, samples.size() - at);
        results.push_back(processChunkLocked(samples.subspan(at, length), state));
        state = results.back().outputState;
    }
    return results;
}

std::vector<VadResult> VadManager::process(std::span<const float> samples) { return processAudioSamples(samples); }

std::vector<VadResult> VadManager::process(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    const auto samples = audioConverter_.resampleAudioFile(file.string());
    return processAudioSamplesLocked(samples);
}

std::vector<VadResult> VadManager::process(const PCMBuffer& buffer) {
    std::lock_guard lock(mutex_);
    const auto samples = audioConverter_.resampleBuffer(buffer);
    return processAudioSamplesLocked(samples);
}

VadStreamResult VadManager::processStreamingChunk(std::span<const float> chunk, const VadStreamState& state,
                                                  const VadSegmentationConfig& config, bool returnSeconds, int timeResolution) {
    std::lock_guard lock(mutex_);
    const auto result = processChunkLocked(chunk, state.modelState);
    const float p = result.probability;
    const auto b = static_cast<int64_t>(chunk.size());
    const int64_t c = state.processedSamples + b;
    const float speech = config.speechThreshold(config_.defaultThreshold);
    const float silence = config.effectiveNegativeThreshold(config_.defaultThreshold);
    const int64_t pad = config.paddingSamples();
    const int64_t minSilence = config.minSilenceSamples();

    VadStreamResult out;
    out.state = state;
    out.state.modelState = result.outputState;
    out.state.processedSamples = c;
    out.probability = p;
    if (p >= speech) {
        out.state.tempEndSample.reset();
        if (!state.triggered) {
            out.state.triggered = true;
            out.event = VadStreamEvent{VadStreamEvent::Kind::speechStart, std::max<int64_t>(0, c - pad - b), std::nullopt};
        }
    } else if (p < silence && state.triggered) {
        if (!out.state.tempEndSample) out.state.tempEndSample = c;
        if (c - *out.state.tempEndSample >= minSilence) {
            out.event = VadStreamEvent{VadStreamEvent::Kind::speechEnd, std::max<int64_t>(0, *out.state.tempEndSample + pad - b), std::nullopt};
            out.state.tempEndSample.reset();
            out.state.triggered = false;
        }
    }
    if (out.event && returnSeconds) {
        const double scale = std::pow(10.0, timeResolution);
        out.event->time = std::round(static_cast<double>(out.event->sampleIndex) / sampleRate * scale) / scale;
    }
    return out;
}

std::vector<VadSegment> VadManager::segmentSpeech(const std::vector<VadResult>& results, int64_t totalSamples,
                                                  const VadSegmentationConfig& config) const {
    std::vector<VadSegment> segments;
    if (results.empty() || totalSamples < 1) return segments;
    std::vector<float> probabilities;
    probabilities.reserve(results.size());
    for (const auto& r : results) probabilities.push_back(r.probability);
    const float threshold = config.speechThreshold(config_.defaultThreshold);
    for (const auto& [start, end] : VadSegmentation::detectSpeechSampleRanges(probabilities, totalSamples, threshold, config)) {
        const int64_t s = std::clamp<int64_t>(start, 0, totalSamples);
        const int64_t e = std::clamp<int64_t>(end, s, totalSamples);
        segments.push_back(VadSegment{static_cast<double>(s) / sampleRate, static_cast<double>(e) / sampleRate});
    }
    return segments;
}

std::vector<VadSegment> VadManager::segmentSpeech(std::span<const float> samples, const VadSegmentationConfig& config) {
    const auto results = processAudioSamples(samples);
    return segmentSpeech(results, static_cast<int64_t>(samples.size()), config);
}

std::vector<std::vector<float>> VadManager::segmentSpeechAudio(std::span<const float> samples, const VadSegmentationConfig& config) {
    std::vector<std::vector<float>> out;
    const auto total = static_cast<int64_t>(samples.size());
    for (const auto& segment : segmentSpeech(samples, config)) {
        const int64_t s = std::clamp<int64_t>(static_cast<int64_t>(segment.startTime * sampleRate), 0, total);
        const int64_t e = std::clamp<int64_t>(static_cast<int64_t>(segment.endTime * sampleRate), s, total);
        out.emplace_back(samples.begin() + s, samples.begin() + e);
    }
    return out;
}

}  // namespace teglo
