#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsStateEngine.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsKVCacheState.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTtsConstants.hpp"
#include "TegloPlatform/Accelerate/Float16.hpp"

namespace teglo {

namespace {

using DT = MLMultiArrayDataType;
using Cases = PocketTtsStateEngineErrorCases;
constexpr int64_t width = PocketTtsConstants::transformerDim;
constexpr int64_t batchRows = PocketTtsConstants::condPrefillMaxTokens;
constexpr int64_t capacity = PocketTtsConstants::kvCacheMaxLen;

struct DescribeStateError {
    std::string operator()(const Cases::StateBufferMismatch& c) const {
        return "State buffer " + c.name + " has " + std::to_string(c.actual) + " elements, expected " +
               std::to_string(c.expected);
    }
    std::string operator()(const Cases::UnsupportedStateLayout& c) const {
        return "State buffer " + c.name + " is not float16";
    }
    std::string operator()(const Cases::MissingOutput& c) const { return "State model output missing: " + c.name; }
};

std::string keyName(int64_t layer) { return "k_cache" + std::to_string(layer); }
std::string valueName(int64_t layer) { return "v_cache" + std::to_string(layer); }

void validateBuffer(const MLMultiArray& buffer, const std::string& name, int64_t expectedCount) {
    if (buffer.dataType() != DT::float16) throw PocketTtsStateEngine::Error(Cases::UnsupportedStateLayout{name});
    if (buffer.count() != expectedCount)
        throw PocketTtsStateEngine::Error(Cases::StateBufferMismatch{name, expectedCount, buffer.count()});
}

bool isContiguous(const std::vector<int64_t>& shape, const std::vector<int64_t>& strides) {
    if (shape.size() != strides.size()) return false;
    int64_t expected = 1;
    for (std::size_t i = shape.size(); i-- > 0;) {
        if (strides[i] != expected) return false;
        expected *= shape[i];
    }
    return true;
}

/// Calls `visit(linear, element offset)` for every element of a rank-4 buffer in row-major
/// order of its shape; refuses any other non-contiguous layout.
template <class Visit>
void forEachStrided(const MLMultiArray& buffer, const std::string& name, Visit visit) {
    const auto& shape = buffer.shape();
    const auto& strides = buffer.strides();
    if (shape.size() != 4) throw PocketTtsStateEngine::Error(Cases::UnsupportedStateLayout{name});
    int64_t linear = 0;
    for (int64_t a = 0; a < shape[0]; ++a)
        for (int64_t b = 0; b < shape[1]; ++b)
            for (int64_t c = 0; c < shape[2]; ++c)
                for (int64_t d = 0; d < shape[3]; ++d)
                    visit(linear++, a * strides[0] + b * strides[1] + c * strides[2] + d * strides[3]);
}

std::shared_ptr<MLMultiArray> scalar(double value) {
    auto array = MLMultiArray::make({1}, DT::float32);
    (*array)[0] = value;
    return array;
}

std::shared_ptr<MLMultiArray> floats(std::vector<int64_t> shape, const float* values, std::size_t count) {
    auto array = MLMultiArray::make(std::move(shape), DT::float32);
    const auto n = std::min(count, static_cast<std::size_t>(array->count()));
    if (n > 0) std::memcpy(array->dataPointer(), values, n * sizeof(float));
    return array;
}

/// The first `count` values, widened from float16 or read as float32 through the strides; a
/// shorter output counts as missing.
std::vector<float> readFloats(const MLMultiArray& array, int64_t count, const std::string& name) {
    if (array.count() < count || (array.dataType() != DT::float16 && array.dataType() != DT::float32))
        throw PocketTtsStateEngine::Error(Cases::MissingOutput{name});
    std::vector<float> values(static_cast<std::size_t>(count));
    for (int64_t i = 0; i < count; ++i) values[static_cast<std::size_t>(i)] = static_cast<float>(array[i]);
    return values;
}

int64_t wholePositions(float position) { return static_cast<int64_t>(position); }

}  // namespace

PocketTtsStateEngine::Error::Error(Case value) : DescribedError(std::move(value), DescribeStateError{}) {}

PocketTtsStateEngine::PocketTtsStateEngine(PocketTtsStateModels models, int64_t layers)
    : models_(std::move(models)), mlState_(models_.generate->makeState()), layers_(layers) {}

void PocketTtsStateEngine::writeStateBuffer(const std::vector<uint16_t>& values, const std::string& name) {
    mlState_->withMultiArray(name, [&](MLMultiArray& buffer) {
        validateBuffer(buffer, name, static_cast<int64_t>(values.size()));
        auto* out = static_cast<uint16_t*>(buffer.dataPointer());
        if (isContiguous(buffer.shape(), buffer.strides())) {
            if (!values.empty()) std::memcpy(out, values.data(), values.size() * sizeof(uint16_t));
            return;
        }
        forEachStrided(buffer, name, [&](int64_t i, int64_t at) { out[at] = values[static_cast<std::size_t>(i)]; });
    });
}

std::vector<uint16_t> PocketTtsStateEngine::readStateBuffer(const std::string& name) const {
    std::vector<uint16_t> values;
    mlState_->withMultiArray(name, [&](MLMultiArray& buffer) {
        validateBuffer(buffer, name, buffer.count());
        values.assign(static_cast<std::size_t>(buffer.count()), 0);
        const auto* in = static_cast<const uint16_t*>(buffer.dataPointer());
        if (isContiguous(buffer.shape(), buffer.strides())) {
            if (!values.empty()) std::memcpy(values.data(), in, values.size() * sizeof(uint16_t));
            return;
        }
        forEachStrided(buffer, name, [&](int64_t i, int64_t at) { values[static_cast<std::size_t>(i)] = in[at]; });
    });
    return values;
}

void PocketTtsStateEngine::reset(const Fp16Snapshot& snapshot) {
    std::lock_guard lock(mutex_);
    if (static_cast<int64_t>(snapshot.kBuffers.size()) < layers_ || static_cast<int64_t>(snapshot.vBuffers.size()) < layers_)
        throw PocketTTSError::processingFailed("PocketTTS state snapshot holds " + std::to_string(snapshot.kBuffers.size()) +
                                               " layers, expected " + std::to_string(layers_));
    for (int64_t i = 0; i < layers_; ++i) {
        writeStateBuffer(snapshot.kBuffers[static_cast<std::size_t>(i)], keyName(i));
        writeStateBuffer(snapshot.vBuffers[static_cast<std::size_t>(i)], valueName(i));
    }
    position_ = snapshot.position;
}

void PocketTtsStateEngine::resetToZero() {
    std::lock_guard lock(mutex_);
    static const std::vector<uint16_t> zeros(static_cast<std::size_t>(bufferElements), 0);
    for (int64_t i = 0; i < layers_; ++i) {
        writeStateBuffer(zeros, keyName(i));
        writeStateBuffer(zeros, valueName(i));
    }
    position_ = 0;
}

PocketTtsStateEngine::Fp16Snapshot PocketTtsStateEngine::captureSnapshot() const {
    std::lock_guard lock(mutex_);
    Fp16Snapshot snapshot;
    for (int64_t i = 0; i < layers_; ++i) {
        snapshot.kBuffers.push_back(readStateBuffer(keyName(i)));
        snapshot.vBuffers.push_back(readStateBuffer(valueName(i)));
    }
    snapshot.position = position_;
    return snapshot;
}

void PocketTtsStateEngine::prefill(const std::vector<float>& flatConditioning, int64_t tokenCount) {
    std::lock_guard lock(mutex_);
    if (tokenCount < 1) return;
    PocketTtsSynthesizer::validateKVCacheCapacity(wholePositions(position_), tokenCount);
    for (int64_t done = 0; done < tokenCount;) {
        const int64_t batch = std::min(tokenCount - done, batchRows);
        const auto from = static_cast<std::size_t>(done * width);
        const std::size_t available = from < flatConditioning.size() ? flatConditioning.size() - from : 0;
        const MLArrayMap inputs{
            {"conditioning", floats({1, batchRows, width}, flatConditioning.data() + std::min(from, flatConditioning.size()),
                                    std::min(available, static_cast<std::size_t>(batch * width)))},
            {"valid_len", scalar(static_cast<double>(batch))},
            {"position", scalar(position_)}};
        const auto outputs = models_.prefill->prediction(MLDictionaryFeatureProvider(inputs), *mlState_);
        if (auto next = outputs->multiArray("new_position"); next && next->count() > 0)
            position_ = static_cast<float>((*next)[0]);
        else
            position_ += static_cast<float>(batch);
        done += batch;
    }
}

std::pair<std::vector<float>, float> PocketTtsStateEngine::generateFrame(const std::vector<float>& sequence,
                                                                         const std::vector<float>& noise) {
    std::lock_guard lock(mutex_);
    PocketTtsSynthesizer::validateKVCacheCapacity(wholePositions(position_), 1);
    constexpr auto latent = static_cast<std::size_t>(PocketTtsConstants::latentDim);
    const MLArrayMap inputs{{"sequence", floats({1, 1, latent}, sequence.data(), std::min(sequence.size(), latent))},
                            {"latent_init", floats({1, latent}, noise.data(), std::min(noise.size(), latent))},
                            {"position", scalar(position_)}};
    const auto outputs = models_.generate->prediction(MLDictionaryFeatureProvider(inputs), *mlState_);
    const auto final = outputs->multiArray("latent_final");
    if (!final) throw Error(Cases::MissingOutput{"latent_final"});
    const auto eos = outputs->multiArray("is_eos");
    if (!eos) throw Error(Cases::MissingOutput{"is_eos"});
    auto values = readFloats(*final, static_cast<int64_t>(latent), "latent_final");
    const float logit = readFloats(*eos, 1, "is_eos")[0];
    position_ += 1;
    return {std::move(values), logit};
}

float PocketTtsStateEngine::position() const {
    std::lock_guard lock(mutex_);
    return position_;
}

PocketTtsStateEngine::Fp16Snapshot PocketTtsStateEngine::fp16Snapshot(const PocketTtsVoiceCacheSnapshot& snapshot,
                                                                       int64_t layers) {
    if (static_cast<int64_t>(snapshot.layers.size()) != layers)
        throw PocketTTSError::processingFailed("voice snapshot layer count " + std::to_string(snapshot.layers.size()) +
                                               " != model layer count " + std::to_string(layers));
    const int64_t seqLen = snapshot.cacheSeqLen;
    if (seqLen > capacity)
        throw PocketTTSError::processingFailed("voice snapshot seqLen " + std::to_string(seqLen) + " exceeds capacity " +
                                               std::to_string(capacity));
    if (seqLen < 0)
        throw PocketTTSError::processingFailed("voice snapshot seqLen " + std::to_string(seqLen) + " is negative");
    const auto half = static_cast<std::size_t>(seqLen * width);
    Fp16Snapshot out;
    for (std::size_t i = 0; i < snapshot.layers.size(); ++i) {
        const auto& cache = snapshot.layers[i].cache;
        if (cache.size() != 2 * half)
            throw PocketTTSError::processingFailed("voice snapshot layer " + std::to_string(i) + " has " +
                                                   std::to_string(cache.size()) + " floats, expected " +
                                                   std::to_string(2 * half));
        std::vector<uint16_t> keys(static_cast<std::size_t>(bufferElements), 0);
        std::vector<uint16_t> values(static_cast<std::size_t>(bufferElements), 0);
        vector::convertToHalf(cache.data(), keys.data(), half);
        vector::convertToHalf(cache.data() + half, values.data(), half);
        out.kBuffers.push_back(std::move(keys));
        out.vBuffers.push_back(std::move(values));
    }
    out.position = snapshot.layers.empty() ? 0.0f : static_cast<float>(snapshot.layers.front().offset);
    return out;
}

}  // namespace teglo
