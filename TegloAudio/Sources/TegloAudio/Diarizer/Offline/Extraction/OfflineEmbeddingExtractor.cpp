#include "TegloAudio/Diarizer/Offline/Extraction/OfflineEmbeddingExtractor.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "TegloAudio/Diarizer/Offline/Utils/ProfilingLog.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {

namespace {

const MLFeatureDescription* describedFeature(const std::vector<MLFeatureDescription>& features, const std::string& name) {
    for (const auto& f : features)
        if (f.name == name) return &f;
    return nullptr;
}

// The fallback's value at `i`, its last value when it is shorter, 1 when it is empty; at least 1.
int64_t shapeFallbackAt(const std::vector<int64_t>& fallback, size_t i) {
    if (fallback.empty()) return 1;
    return std::max<int64_t>(1, i < fallback.size() ? fallback[i] : fallback.back());
}

std::string joinedShape(const std::vector<int64_t>& shape) {
    std::string out;
    for (size_t i = 0; i < shape.size(); ++i) out += (i ? "×" : "") + std::to_string(shape[i]);
    return out;
}

const AppLogger& embeddingProfilingLogger() {
    static const AppLogger logger("OfflineEmbedding");
    return logger;
}

}  // namespace

std::vector<bool> SilenceAwareFbank::silentFrames(std::span<const float> audio, int64_t frameCount) {
    if (frameCount <= 0) return {};
    const auto n = static_cast<int64_t>(audio.size());
    std::vector<int64_t> nonZero(audio.size() + 1, 0);
    for (size_t i = 0; i < audio.size(); ++i) nonZero[i + 1] = nonZero[i] + (audio[i] != 0.0f ? 1 : 0);
    std::vector<bool> silent(static_cast<size_t>(frameCount));
    for (int64_t f = 0; f < frameCount; ++f) {
        const int64_t start = std::min(n, 160 * f);
        const int64_t end = std::min(n, start + 400);
        silent[static_cast<size_t>(f)] = nonZero[static_cast<size_t>(end)] == nonZero[static_cast<size_t>(start)];
    }
    return silent;
}

int64_t OfflineEmbeddingExtractor::resolveElementCount(const MLMultiArrayConstraint* constraint, int64_t fallback) {
    if (!constraint || constraint->shape.empty()) return fallback;
    const auto& shape = constraint->shape;
    if (shape.back() > 0) return shape.back();
    if (shape.size() >= 2 && shape[shape.size() - 2] > 0) return shape[shape.size() - 2];
    return fallback;
}

int64_t OfflineEmbeddingExtractor::dimensionHint(const MLMultiArrayConstraint& constraint) {
    if (!constraint.enumeratedShapes.empty() && !constraint.enumeratedShapes.front().empty())
        return static_cast<int64_t>(constraint.enumeratedShapes.front().size());
    if (!constraint.shape.empty()) return static_cast<int64_t>(constraint.shape.size());
    return static_cast<int64_t>(constraint.sizeRanges.size());
}

std::vector<int64_t> OfflineEmbeddingExtractor::sanitizedShape(const std::vector<int64_t>& shape, const std::vector<int64_t>& fallback) {
    std::vector<int64_t> out;
    if (shape.empty()) {
        for (const auto d : fallback) out.push_back(std::max<int64_t>(1, d));
        return out;
    }
    for (size_t i = 0; i < shape.size(); ++i) out.push_back(shape[i] >= 1 ? shape[i] : shapeFallbackAt(fallback, i));
    return out;
}

std::vector<int64_t> OfflineEmbeddingExtractor::sanitizedShape(const MLMultiArrayConstraint& constraint,
                                                               const std::vector<int64_t>& fallback) {
    if (!constraint.enumeratedShapes.empty() && !constraint.enumeratedShapes.front().empty())
        return sanitizedShape(constraint.enumeratedShapes.front(), fallback);
    if (!constraint.shape.empty()) return sanitizedShape(constraint.shape, fallback);
    if (!constraint.sizeRanges.empty()) {
        std::vector<int64_t> out;
        for (size_t i = 0; i < constraint.sizeRanges.size(); ++i) {
            const auto lower = constraint.sizeRanges[i].lowerBound;
            out.push_back(lower >= 1 ? lower : shapeFallbackAt(fallback, i));
        }
        return out;
    }
    return sanitizedShape(std::vector<int64_t>{}, fallback);
}

int64_t OfflineEmbeddingExtractor::windowSamples() const {
    return static_cast<int64_t>(config.segmentation.windowDurationSeconds * static_cast<double>(config.segmentation.sampleRate));
}

OfflineEmbeddingExtractor::OfflineEmbeddingExtractor(std::shared_ptr<MLModel> fbank, std::shared_ptr<MLModel> embedding,
                                                     PLDATransform plda, OfflineDiarizerConfig configuration)
    : fbankModel(std::move(fbank)), embeddingModel(std::move(embedding)), pldaTransform(std::move(plda)), config(std::move(configuration)) {
    const auto fail = [this](const std::string& message) {
        logger.error(message);
        return OfflineDiarizationError::invalidConfiguration(message);
    };
    // A window that is no positive, representable sample count cannot be cut from any source.
    const double window = config.segmentation.windowDurationSeconds * static_cast<double>(config.segmentation.sampleRate);
    if (!std::isfinite(window) || window < 1 || window > 9.2e18)
        throw fail("Offline embedding window of " + describeFloating(window) + " samples is not supported");
    const int64_t windowLength = windowSamples();
    const auto& fbankDescription = fbankModel->modelDescription();
    const auto& embeddingDescription = embeddingModel->modelDescription();

    const auto* audio = describedFeature(fbankDescription.inputs, "audio");
    if (!audio || audio->type != MLFeatureType::multiArray)
        throw fail("FBANK model is missing `audio` multiarray input; required for offline pipeline");
    audioSampleCount = std::max<int64_t>(1, std::min(resolveElementCount(&audio->multiArrayConstraint, windowLength), windowLength));
    {
        const int64_t rank = std::max<int64_t>(dimensionHint(audio->multiArrayConstraint), 3);
        std::vector<int64_t> fallback(static_cast<size_t>(rank - 1), 1);
        fallback.push_back(audioSampleCount);
        fbankInputShape = sanitizedShape(audio->multiArrayConstraint, fallback);
    }
    const auto* features = describedFeature(fbankDescription.outputs, "fbank_features");
    if (!features || features->type != MLFeatureType::multiArray) throw fail("FBANK model missing `fbank_features` multiarray output");
    const auto* featureInput = describedFeature(embeddingDescription.inputs, "fbank_features");
    if (!featureInput || featureInput->type != MLFeatureType::multiArray)
        throw fail("Embedding model missing `fbank_features` multiarray input");
    const auto* weights = describedFeature(embeddingDescription.inputs, "weights");
    if (!weights || weights->type != MLFeatureType::multiArray) throw fail("Embedding model missing `weights` multiarray input");
    weightFrameCount = std::max<int64_t>(1, resolveElementCount(&weights->multiArrayConstraint, 589));
    {
        const int64_t rank = std::max<int64_t>(dimensionHint(weights->multiArrayConstraint), 2);
        std::vector<int64_t> fallback(static_cast<size_t>(rank - 1), 1);
        fallback.push_back(weightFrameCount);
        weightInputShape = sanitizedShape(weights->multiArrayConstraint, fallback);
    }
    modelBatchLimit = std::min<int64_t>(std::max<int64_t>(config.embedding.batchSize, 1), 32);
    if (!describedFeature(embeddingDescription.outputs, "embedding")) throw fail("Embedding model missing `embedding` multiarray output");

    logger.debug("Offline embedding configured with FBANK input " + fbankInputName + "[" + joinedShape(fbankInputShape) + "] → " +
                 fbankOutputName + "; embedding consumes " + fbankFeatureName + " + " + weightInputName + "[" +
                 joinedShape(weightInputShape) + "] (frames=" + std::to_string(weightFrameCount) +
                 "), maxBatch=" + std::to_string(modelBatchLimit) + ", output=" + embeddingOutputName);
}

std::shared_ptr<MLMultiArray> OfflineEmbeddingExtractor::prepareFbankInput(const float* chunk, int64_t length) const {
    auto array = memoryOptimizer->createAlignedArray(fbankInputShape, MLMultiArrayDataType::float32);
    std::memset(array->dataPointer(), 0, array->byteCount());
    const int64_t count = std::max<int64_t>(0, std::min({array->count(), audioSampleCount, length}));
    std::copy_n(chunk, count, static_cast<float*>(array->dataPointer()));
    return array;
}

std::shared_ptr<MLMultiArray> OfflineEmbeddingExtractor::prepareWeightsInput(std::span<const float> weights) const {
    auto array = memoryOptimizer->createAlignedArray(weightInputShape, MLMultiArrayDataType::float32);
    std::memset(array->dataPointer(), 0, array->byteCount());
    const int64_t count = std::max<int64_t>(0, std::min({array->count(), weightFrameCount, static_cast<int64_t>(weights.size())}));
    std::copy_n(weights.data(), count, static_cast<float*>(array->dataPointer()));
    return array;
}

std::vector<std::shared_ptr<MLMultiArray>> OfflineEmbeddingExtractor::runFbankBatch(
    const std::vector<std::shared_ptr<MLMultiArray>>& audioArrays) const {
    if (audioArrays.empty()) return {};
    std::vector<ZeroCopyDiarizerFeatureProvider> providers;
    providers.reserve(audioArrays.size());
    for (const auto& array : audioArrays)
        providers.emplace_back(ZeroCopyFeatureProvider::Features{{fbankInputName, MLFeatureValue(array)}});
    std::vector<const MLFeatureProvider*> batch;
    for (const auto& provider : providers) batch.push_back(&provider);
    const auto results = fbankModel->predictions(batch);
    if (results.size() != audioArrays.size())
        throw OfflineDiarizationError::processingFailed("FBANK batch produced " + std::to_string(results.size()) + " outputs for " +
                                                        std::to_string(audioArrays.size()) + " inputs");
    std::vector<std::shared_ptr<MLMultiArray>> outputs;
    outputs.reserve(results.size());
    for (size_t i = 0; i < results.size(); ++i) {
        const auto value = results[i] ? results[i]->featureValue(fbankOutputName) : std::nullopt;
        auto array = value ? value->multiArrayValue() : nullptr;
        if (!array)
            throw OfflineDiarizationError::processingFailed("FBANK model missing " + fbankOutputName + " output at batch index " +
                                                            std::to_string(i));
        recenterOnSignal(*array, *audioArrays[i]);
        outputs.push_back(std::move(array));
    }
    return outputs;
}

std::shared_ptr<MLMultiArray> OfflineEmbeddingExtractor::runFbankModel(const std::shared_ptr<MLMultiArray>& audioArray) const {
    auto outputs = runFbankBatch({audioArray});
    if (outputs.empty()) throw OfflineDiarizationError::processingFailed("FBANK model produced no output");
    return outputs.front();
}

void OfflineEmbeddingExtractor::recenterOnSignal(MLMultiArray& features, const MLMultiArray& audio) {
    if (features.dataType() != MLMultiArrayDataType::float32 || audio.dataType() != MLMultiArrayDataType::float32 ||
        features.shape().size() != 4)
        return;
    const int64_t bins = features.shape()[2];
    const int64_t frames = features.shape()[3];
    const int64_t binStride = features.strides()[2];
    const int64_t frameStride = features.strides()[3];
    std::vector<float> samples(static_cast<size_t>(audio.count()));
    for (int64_t i = 0; i < audio.count(); ++i) samples[static_cast<size_t>(i)] = static_cast<float>(audio[i]);
    const auto silent = SilenceAwareFbank::silentFrames(samples, frames);
    std::vector<int64_t> voiced;
    for (int64_t t = 0; t < frames; ++t)
        if (!silent[static_cast<size_t>(t)]) voiced.push_back(t);
    if (voiced.empty() || static_cast<int64_t>(voiced.size()) == frames) return;
    auto* data = static_cast<float*>(features.dataPointer());
    for (int64_t b = 0; b < bins; ++b) {
        float sum = 0;
        for (const auto t : voiced) sum += data[b * binStride + t * frameStride];
        const float mean = sum / static_cast<float>(voiced.size());
        for (int64_t t = 0; t < frames; ++t) data[b * binStride + t * frameStride] -= mean;
    }
}

std::vector<float> OfflineEmbeddingExtractor::runEmbeddingModel(const std::shared_ptr<MLMultiArray>& fbankFeatures,
                                                                const std::shared_ptr<MLMultiArray>& weightsArray) const {
    const ZeroCopyDiarizerFeatureProvider inputs(
        ZeroCopyFeatureProvider::Features{{fbankFeatureName, MLFeatureValue(fbankFeatures)}, {weightInputName, MLFeatureValue(weightsArray)}});
    const auto result = embeddingModel->prediction(inputs);
    const auto value = result ? result->featureValue(embeddingOutputName) : std::nullopt;
    const auto array = value ? value->multiArrayValue() : nullptr;
    if (!array) throw OfflineDiarizationError::processingFailed("Embedding model missing " + embeddingOutputName + " output");
    std::vector<float> out(static_cast<size_t>(array->count()));
    if (array->dataType() == MLMultiArrayDataType::float32 && array->isContiguous()) {
        std::copy_n(static_cast<const float*>(array->dataPointer()), out.size(), out.begin());
    } else {
        for (int64_t i = 0; i < array->count(); ++i) out[static_cast<size_t>(i)] = static_cast<float>((*array)[i]);
    }
    return out;
}

std::vector<float> OfflineEmbeddingExtractor::tiledWindow(std::span<const float> values, int64_t length) {
    std::vector<float> out(static_cast<size_t>(std::max<int64_t>(0, length)), 0.0f);
    if (values.empty()) return out;
    for (size_t i = 0; i < out.size(); ++i) out[i] = values[i % values.size()];
    return out;
}

std::vector<float> OfflineEmbeddingExtractor::embedSpan(const AudioSampleSource& audioSource, double startSeconds, double endSeconds) const {
    const auto rate = static_cast<double>(config.segmentation.sampleRate);
    const auto emptySpan = [&] {
        return OfflineDiarizationError::processingFailed("embedSpan: empty span [" + describeFloating(startSeconds) + "s, " +
                                                         describeFloating(endSeconds) + "s)");
    };
    const double startSample = std::round(startSeconds * rate);
    const double endSample = std::round(endSeconds * rate);
    // Times that are no finite sample position give no span rather than an undefined conversion.
    if (!std::isfinite(startSample) || !std::isfinite(endSample)) throw emptySpan();
    const auto total = static_cast<double>(audioSource.sampleCount());
    const int64_t start = static_cast<int64_t>(std::clamp(startSample, 0.0, total));
    const int64_t end = static_cast<int64_t>(std::clamp(endSample, -1.0, total));
    const int64_t window = windowSamples();
    const int64_t count = std::min(end - start, window);
    if (count < 1) throw emptySpan();
    std::vector<float> samples(static_cast<size_t>(count), 0.0f);
    audioSource.copySamples(samples.data(), static_cast<int>(start), static_cast<int>(count));
    const auto tiled = tiledWindow(samples, window);
    const auto features = runFbankModel(prepareFbankInput(tiled.data(), window));
    const std::vector<float> ones(static_cast<size_t>(weightFrameCount), 1.0f);
    return runEmbeddingModel(features, prepareWeightsInput(ones));
}

void OfflineEmbeddingExtractor::emitProfileLog(std::string_view line) { writeProfilingLine(line, embeddingProfilingLogger()); }

}  // namespace teglo
