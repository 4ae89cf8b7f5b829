#include "TegloAudio/TTS/Supertonic3/Pipeline/Synthesize/Supertonic3MultiArray.hpp"

#include <cstring>
#include <string>

#include "TegloAudio/TTS/Supertonic3/Supertonic3Error.hpp"
#include "TegloPlatform/Accelerate/Float16.hpp"

namespace teglo::Supertonic3MultiArray {

namespace {

template <class T>
std::shared_ptr<MLMultiArray> make(const char* stage, const std::vector<T>& values, const std::vector<int64_t>& shape,
                                   MLMultiArrayDataType type) {
    int64_t product = 1;
    for (int64_t d : shape) product *= d;
    if (product != static_cast<int64_t>(values.size()))
        throw Supertonic3Error::invalidTensorShape(stage, std::to_string(product) + " (shape " + describeShape(shape) + ")",
                                                   std::to_string(values.size()));
    auto array = MLMultiArray::make(shape, type);
    if (!values.empty()) std::memcpy(array->dataPointer(), values.data(), values.size() * sizeof(T));
    return array;
}

template <class T>
void widen(const MLMultiArray& array, std::vector<float>& out) {
    const auto* data = static_cast<const T*>(array.dataPointer());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(data[i]);
}

}  // namespace

std::shared_ptr<MLMultiArray> makeFloat32(const std::vector<float>& values, const std::vector<int64_t>& shape) {
    return make("makeFloat32", values, shape, MLMultiArrayDataType::float32);
}

std::shared_ptr<MLMultiArray> makeInt32(const std::vector<int32_t>& values, const std::vector<int64_t>& shape) {
    return make("makeInt32", values, shape, MLMultiArrayDataType::int32);
}

std::vector<float> extractFloats(const MLMultiArray& array) {
    std::vector<float> out(static_cast<std::size_t>(array.count()));
    if (out.empty()) return out;
    // A strided array is read element by element so that its values come out in row-major order.
    if (!array.isContiguous()) {
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(array[static_cast<int64_t>(i)]);
        return out;
    }
    switch (array.dataType()) {
        case MLMultiArrayDataType::float16:
            vector::convertFromHalf(static_cast<const uint16_t*>(array.dataPointer()), out.data(), out.size());
            break;
        case MLMultiArrayDataType::float32: std::memcpy(out.data(), array.dataPointer(), out.size() * sizeof(float)); break;
        case MLMultiArrayDataType::float64: widen<double>(array, out); break;
        case MLMultiArrayDataType::int32: widen<int32_t>(array, out); break;
    }
    return out;
}

}  // namespace teglo::Supertonic3MultiArray
