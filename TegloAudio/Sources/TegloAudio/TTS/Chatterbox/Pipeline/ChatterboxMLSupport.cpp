#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxMLSupport.hpp"

#include <cstring>
#include <string>

#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"
#include "TegloAudio/TTS/Shared/SafetensorsFile.hpp"
#include "TegloPlatform/Accelerate/Float16.hpp"

namespace teglo::ChatterboxMLSupport {

namespace {

bool isFloatArray(MLMultiArrayDataType type) {
    return type == MLMultiArrayDataType::float16 || type == MLMultiArrayDataType::float32;
}

/// The layers of one cache as `layerCount` × `layerElements` half-precision values: a
/// contiguous cache is copied or converted from where it lies, anything else is read into
/// floats once first.
class ChatterboxHalfSource {
public:
    ChatterboxHalfSource(const MLMultiArray& cache, const char* name, int64_t needed) {
        if (cache.dataType() == MLMultiArrayDataType::float16 && cache.isContiguous()) {
            data_ = static_cast<const uint16_t*>(cache.dataPointer());
            count_ = cache.count();
        } else if (cache.dataType() == MLMultiArrayDataType::float32 && cache.isContiguous()) {
            single_ = static_cast<const float*>(cache.dataPointer());
            count_ = cache.count();
        } else {
            floats_ = floatBuffer(cache);
            single_ = floats_.data();
            count_ = static_cast<int64_t>(floats_.size());
        }
        if (count_ < needed)
            throw ChatterboxError::processingFailed(std::string(name) + " holds " + std::to_string(count_) +
                                                    " values, fewer than " + std::to_string(needed));
    }
    void copyLayer(int64_t layer, int64_t elements, uint16_t* destination) const {
        const auto start = static_cast<std::size_t>(layer * elements);
        if (data_) {
            std::memcpy(destination, data_ + start, static_cast<std::size_t>(elements) * sizeof(uint16_t));
        } else {
            vector::convertToHalf(single_ + start, destination, static_cast<std::size_t>(elements));
        }
    }

private:
    const uint16_t* data_ = nullptr;
    const float* single_ = nullptr;
    std::vector<float> floats_;
    int64_t count_ = 0;
};

}  // namespace

std::vector<float> floatBuffer(const MLMultiArray& array) {
    const auto& shape = array.shape();
    const auto& strides = array.strides();
    if (strides.empty() || strides.back() != 1)
        throw ChatterboxError::processingFailed("innermost stride " + bracketedList(strides) + " unsupported");
    if (!isFloatArray(array.dataType()))
        throw ChatterboxError::processingFailed("unexpected MLMultiArray dataType " +
                                                std::to_string(rawValue(array.dataType())));
    int64_t count = 1;
    for (int64_t d : shape) count *= d;
    const int64_t inner = shape.empty() ? 1 : shape.back();
    std::vector<float> out(static_cast<std::size_t>(count));
    if (count == 0) return out;
    const int64_t rows = count / inner;
    const std::size_t outer = shape.empty() ? 0 : shape.size() - 1;
    for (int64_t r = 0; r < rows; ++r) {
        int64_t offset = 0;
        int64_t rest = r;
        for (std::size_t d = outer; d-- > 0;) {
            offset += (rest % shape[d]) * strides[d];
            rest /= shape[d];
        }
        float* destination = out.data() + r * inner;
        if (array.dataType() == MLMultiArrayDataType::float16) {
            vector::convertFromHalf(static_cast<const uint16_t*>(array.dataPointer()) + offset, destination,
                                    static_cast<std::size_t>(inner));
        } else {
            std::memcpy(destination, static_cast<const float*>(array.dataPointer()) + offset,
                        static_cast<std::size_t>(inner) * sizeof(float));
        }
    }
    return out;
}

std::vector<float> checkedFloatBuffer(const MLMultiArray& array, const char* stage, const char* name, int64_t needed) {
    auto values = floatBuffer(array);
    if (static_cast<int64_t>(values.size()) < needed)
        throw ChatterboxError::processingFailed(std::string(stage) + " output " + name + " holds " +
                                                std::to_string(values.size()) + " values, fewer than " +
                                                std::to_string(needed));
    return values;
}

std::shared_ptr<MLMultiArray> int32Scalar(int64_t value) {
    auto array = MLMultiArray::make({1}, MLMultiArrayDataType::int32);
    static_cast<int32_t*>(array->dataPointer())[0] = static_cast<int32_t>(value);
    return array;
}

void seedState(MLState& state, const MLMultiArray& kvK, const MLMultiArray& kvV, int64_t layerCount,
               int64_t layerElements) {
    const int64_t needed = layerCount * layerElements;
    const ChatterboxHalfSource keys(kvK, "kv_k", needed);
    const ChatterboxHalfSource values(kvV, "kv_v", needed);
    for (int64_t i = 0; i < layerCount; ++i) {
        for (const auto& [prefix, source] : {std::pair{"kv_k_", &keys}, std::pair{"kv_v_", &values}}) {
            const std::string name = prefix + std::to_string(i);
            const auto buffer = state.tensor(name);
            if (!buffer) continue;
            if (buffer->dataType() != MLMultiArrayDataType::float16 || !buffer->isContiguous() ||
                buffer->count() < layerElements)
                throw ChatterboxError::processingFailed("state buffer " + name + " cannot take " +
                                                        std::to_string(layerElements) + " half-precision values");
            source->copyLayer(i, layerElements, static_cast<uint16_t*>(buffer->dataPointer()));
        }
    }
}

}  // namespace teglo::ChatterboxMLSupport
