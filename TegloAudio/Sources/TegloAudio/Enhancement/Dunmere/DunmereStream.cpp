#include "TegloAudio/Enhancement/Dunmere/DunmereStream.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"
#include "TegloAudio/Shared/SystemInfo.hpp"

namespace teglo {

namespace {

int64_t dunmereElements(const std::vector<int64_t>& shape) {
    int64_t product = 1;
    for (int64_t d : shape) product *= d;
    return product;
}

std::shared_ptr<MLMultiArray> dunmereZeroed(const std::vector<int64_t>& shape) {
    auto array = MLMultiArray::make(shape, MLMultiArrayDataType::float32);
    std::memset(array->dataPointer(), 0, array->byteCount());
    return array;
}

void dunmereFill(MLMultiArray& array, const float* values, int64_t count) {
    if (array.isContiguous()) {
        std::memcpy(array.dataPointer(), values, static_cast<size_t>(count) * sizeof(float));
        return;
    }
    for (int64_t i = 0; i < count; ++i) array[i] = values[i];
}

std::vector<float> dunmereFloats(const MLMultiArray& array, int64_t count) {
    std::vector<float> out(static_cast<size_t>(count), 0.0f);
    const int64_t n = std::min(array.count(), count);
    if (array.dataType() == MLMultiArrayDataType::float32 && array.isContiguous()) {
        std::memcpy(out.data(), array.dataPointer(), static_cast<size_t>(n) * sizeof(float));
    } else {
        for (int64_t i = 0; i < n; ++i) out[static_cast<size_t>(i)] = static_cast<float>(array[i]);
    }
    return out;
}

// Holds the stream's operation turn for one public operation.
class DunmereTurnGuard {
public:
    DunmereTurnGuard(daxel::FifoMutex& turn, const std::stop_token& stop) : turn_(turn) {
        daxel::checkCancellation(stop);
        turn_.lock(stop);
        try {
            daxel::checkCancellation(stop);
        } catch (...) {
            turn_.unlock();
            throw;
        }
    }
    ~DunmereTurnGuard() { turn_.unlock(); }
    DunmereTurnGuard(const DunmereTurnGuard&) = delete;
    DunmereTurnGuard& operator=(const DunmereTurnGuard&) = delete;

private:
    daxel::FifoMutex& turn_;
};

}  // namespace

int64_t DunmereChunks::samplesPerCall(DunmereChunk chunk) { return chunk == DunmereChunk::realtime16ms ? 256 : 4096; }
int64_t DunmereChunks::framesPerCall(DunmereChunk chunk) { return chunk == DunmereChunk::realtime16ms ? 1 : 16; }

DunmereError::DunmereError(Kind kind, std::string message, std::string description)
    : kind_(kind), message_(std::move(message)), description_(std::move(description)) {}
DunmereError DunmereError::modelLoadingFailed(std::string message) {
    std::string description = "Failed to load Dunmere model: " + message;
    return DunmereError(Kind::modelLoadingFailed, std::move(message), std::move(description));
}
DunmereError DunmereError::lengthMismatch(int64_t mic, int64_t reference) {
    return DunmereError(Kind::lengthMismatch, {},
                        "Dunmere mic (" + std::to_string(mic) + ") and reference (" + std::to_string(reference) + ") sample counts differ");
}
DunmereError DunmereError::modelProcessingFailed(std::string message) {
    std::string description = "Dunmere processing failed: " + message;
    return DunmereError(Kind::modelProcessingFailed, std::move(message), std::move(description));
}
DunmereError DunmereError::notInitialized() { return DunmereError(Kind::notInitialized, {}, "Dunmere not initialized"); }

DunmereStream::DunmereStream(std::shared_ptr<MLModel> model, int64_t samplesPerCall)
    : model_(std::move(model)), samplesPerCall_(samplesPerCall) {
    if (!model_) throw DunmereError::notInitialized();
    const auto& description = model_->modelDescription();
    const auto* mic = description.input("mic");
    const auto* ref = description.input("ref");
    if (!mic || !ref) throw DunmereError::modelLoadingFailed("model lacks 'mic'/'ref' inputs");
    const auto& micShape = mic->multiArrayConstraint.shape;
    const int64_t product = dunmereElements(micShape);
    if (product != samplesPerCall_ || ref->multiArrayConstraint.shape != micShape)
        throw DunmereError::modelLoadingFailed("model consumes " + std::to_string(product) + " samples per call, expected " +
                                               std::to_string(samplesPerCall_));
    micInput_ = dunmereZeroed(micShape);
    refInput_ = dunmereZeroed(ref->multiArrayConstraint.shape);
    for (const auto& input : description.inputs) {
        if (input.name.rfind("in_", 0) != 0) continue;
        const std::string state = input.name.substr(3);
        if (!description.output("out_" + state)) throw DunmereError::modelLoadingFailed("state '" + state + "' has no matching output");
        stateNames_.push_back(state);
        stateShapes_[state] = input.multiArrayConstraint.shape;
    }
    if (stateNames_.empty()) throw DunmereError::modelLoadingFailed("model exposes no in_*/out_* state tensors");
    std::sort(stateNames_.begin(), stateNames_.end());
    states_ = zeroStates();
}

std::map<std::string, std::shared_ptr<MLMultiArray>> DunmereStream::zeroStates() const {
    std::map<std::string, std::shared_ptr<MLMultiArray>> out;
    for (const auto& name : stateNames_)
        if (auto shape = stateShapes_.find(name); shape != stateShapes_.end()) out[name] = dunmereZeroed(shape->second);
    return out;
}

void DunmereStream::clearClip() {
    states_.clear();
    pendingMic_.clear();
    pendingRef_.clear();
    samplesIn_ = 0;
    samplesOut_ = 0;
    leadingSamplesToDrop_ = DunmereManager::outputDelaySamples;
}

std::vector<float> DunmereStream::enhance(std::span<const float> mic, std::span<const float> reference, std::stop_token stop) {
    if (mic.size() != reference.size())
        throw DunmereError::lengthMismatch(static_cast<int64_t>(mic.size()), static_cast<int64_t>(reference.size()));
    DunmereTurnGuard turn(turn_, stop);
    try {
        return enhanceExclusive(mic, reference, stop);
    } catch (...) {
        clearClip();
        throw;
    }
}

std::vector<float> DunmereStream::flush(std::stop_token stop) {
    DunmereTurnGuard turn(turn_, stop);
    try {
        return flushExclusive(stop);
    } catch (...) {
        clearClip();
        throw;
    }
}

void DunmereStream::reset(std::stop_token stop) {
    DunmereTurnGuard turn(turn_, stop);
    clearClip();
}

std::vector<float> DunmereStream::enhanceExclusive(std::span<const float> mic, std::span<const float> reference, const std::stop_token& stop) {
    const int64_t n = samplesPerCall_;
    pendingMic_.insert(pendingMic_.end(), mic.begin(), mic.end());
    pendingRef_.insert(pendingRef_.end(), reference.begin(), reference.end());
    samplesIn_ += static_cast<int64_t>(mic.size());
    std::vector<float> output;
    int64_t offset = 0;
    while (static_cast<int64_t>(pendingMic_.size()) - offset >= n) {
        const auto block = runCall(pendingMic_.data() + offset, pendingRef_.data() + offset, stop);
        output.insert(output.end(), block.begin(), block.end());
        offset += n;
    }
    pendingMic_.erase(pendingMic_.begin(), pendingMic_.begin() + offset);
    pendingRef_.erase(pendingRef_.begin(), pendingRef_.begin() + offset);
    return emit(std::move(output));
}

std::vector<float> DunmereStream::flushExclusive(const std::stop_token& stop) {
    const int64_t n = samplesPerCall_;
    const int64_t remaining = samplesIn_ - samplesOut_;
    if (remaining < 1) {
        clearClip();
        return {};
    }
    const auto pending = static_cast<int64_t>(pendingMic_.size());
    const int64_t padded = (pending + DunmereManager::outputDelaySamples + n - 1) / n * n;
    pendingMic_.resize(static_cast<size_t>(padded), 0.0f);
    pendingRef_.resize(static_cast<size_t>(padded), 0.0f);
    std::vector<float> output;
    for (int64_t offset = 0; offset < padded; offset += n) {
        const auto block = runCall(pendingMic_.data() + offset, pendingRef_.data() + offset, stop);
        output.insert(output.end(), block.begin(), block.end());
    }
    auto emitted = emit(std::move(output));
    if (static_cast<int64_t>(emitted.size()) > remaining) emitted.resize(static_cast<size_t>(remaining));
    clearClip();
    return emitted;
}

std::vector<float> DunmereStream::emit(std::vector<float> output) {
    if (leadingSamplesToDrop_ > 0) {
        const int64_t drop = std::min(static_cast<int64_t>(output.size()), leadingSamplesToDrop_);
        output.erase(output.begin(), output.begin() + drop);
        leadingSamplesToDrop_ -= drop;
    }
    samplesOut_ += static_cast<int64_t>(output.size());
    return output;
}

std::vector<float> DunmereStream::runCall(const float* mic, const float* reference, const std::stop_token& stop) {
    daxel::checkCancellation(stop);
    if (states_.empty()) states_ = zeroStates();
    dunmereFill(*micInput_, mic, samplesPerCall_);
    dunmereFill(*refInput_, reference, samplesPerCall_);
    MLArrayMap inputs{{"mic", micInput_}, {"ref", refInput_}};
    for (const auto& name : stateNames_)
        if (auto state = states_.find(name); state != states_.end()) inputs.emplace("in_" + name, state->second);
    std::shared_ptr<MLFeatureProvider> prediction;
    try {
        prediction = model_->prediction(MLDictionaryFeatureProvider(inputs), {}, stop);
    } catch (const daxel::CancellationError&) {
        throw;
    } catch (...) {
        daxel::checkCancellation(stop);
        throw DunmereError::modelProcessingFailed(describeError(std::current_exception()));
    }
    daxel::checkCancellation(stop);
    for (const auto& name : stateNames_) {
        auto next = prediction->multiArray("out_" + name);
        if (!next) throw DunmereError::modelProcessingFailed("missing state output '" + name + "'");
        states_[name] = std::move(next);
    }
    const auto enhanced = prediction->multiArray("enhanced");
    if (!enhanced) throw DunmereError::modelProcessingFailed("missing 'enhanced' output");
    return dunmereFloats(*enhanced, samplesPerCall_);
}

DunmereManager::DunmereManager(DunmereConfig config, const DownloadProgressHandler& progressHandler, const ModelHub::CallOptions& options)
    : config_(config) {
    const auto start = std::chrono::steady_clock::now();
    const std::string name = ModelNames::Dunmere::modelFile(config_.variant, config_.chunk);
    const std::string key = ModelNames::Dunmere::variantKey(config_.variant, config_.chunk);
    const auto models = MLModelConfigurationUtils::defaultModelsDirectory();
    SystemInfo::logOnce(ModelHub::logger());
    auto loaded = ModelHub::loadModels(Repo::dunmere, {name}, models, config_.computeUnits, key, DownloadConfig::default_, progressHandler,
                                       options);
    const auto found = loaded.find(name);
    if (found == loaded.end() || !found->second) throw DunmereError::modelLoadingFailed(name + " missing after download");
    model_ = found->second;
    char elapsed[64];
    std::snprintf(elapsed, sizeof elapsed, "%.2f", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    logger_.info("Dunmere " + std::string(daxel::enumText(config_.variant)) + "/" + std::string(daxel::enumText(config_.chunk)) +
                 " loaded in " + elapsed + "s");
}

DunmereManager::DunmereManager(DunmereConfig config, const std::filesystem::path& modelDirectory) : config_(config) {
    const auto location = modelDirectory / ModelNames::Dunmere::modelFile(config_.variant, config_.chunk);
    try {
        MLModelConfiguration configuration;
        configuration.computeUnits = config_.computeUnits;
        model_ = MLModel::load(location, configuration);
    } catch (...) {
        throw DunmereError::modelLoadingFailed(location.string() + ": " + describeError(std::current_exception()));
    }
}

DunmereManager::DunmereManager(DunmereConfig config, std::shared_ptr<MLModel> model) : config_(config), model_(std::move(model)) {}

std::unique_ptr<DunmereStream> DunmereManager::makeStream() const {
    if (!model_) throw DunmereError::notInitialized();
    return std::make_unique<DunmereStream>(model_, DunmereChunks::samplesPerCall(config_.chunk));
}

std::vector<float> DunmereManager::process(std::span<const float> mic, std::span<const float> reference, std::stop_token stop) {
    if (!model_) throw DunmereError::notInitialized();
    DunmereStream stream(model_, DunmereChunks::samplesPerCall(config_.chunk));
    auto out = stream.enhance(mic, reference, stop);
    const auto tail = stream.flush(stop);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

std::vector<float> DunmereManager::process(std::span<const float> mic, std::stop_token stop) {
    const std::vector<float> silence(mic.size(), 0.0f);
    return process(mic, silence, stop);
}

std::vector<float> DunmereManager::process(const std::filesystem::path& micURL, const std::optional<std::filesystem::path>& referenceURL,
                                           std::stop_token stop) {
    const auto mic = audioConverter_.resampleAudioFile(micURL.string());
    std::vector<float> reference;
    if (referenceURL) reference = audioConverter_.resampleAudioFile(referenceURL->string());
    reference.resize(mic.size(), 0.0f);
    return process(mic, reference, stop);
}

}  // namespace teglo
