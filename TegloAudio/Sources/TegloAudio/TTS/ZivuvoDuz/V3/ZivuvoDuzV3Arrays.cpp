#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Arrays.hpp"

#include <string>

#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzArrays.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Error.hpp"

namespace teglo::ZivuvoDuzV3Arrays {

namespace {

void requireV3CountX5(const Shape& shape, int64_t values) {
    for (int64_t d : shape)
        if (d < 0) throw ZivuvoDuzV3Error::invalidInput("Invalid array shape " + describeShape(shape));
    if (elementCount(shape) != values)
        throw ZivuvoDuzV3Error::invalidInput("Expected " + std::to_string(elementCount(shape)) + " values for shape " +
                                             describeShape(shape) + ", got " + std::to_string(values));
}

// An empty shape holds one element: the runtime's arrays have at least one dimension.
Shape runtimeShapeX5(const Shape& shape) { return shape.empty() ? Shape{1} : shape; }

}  // namespace

int64_t elementCount(const Shape& shape) {
    int64_t count = 1;
    for (int64_t d : shape) count *= d;
    return count;
}

std::shared_ptr<MLMultiArray> int32Array(const Shape& shape, const std::vector<int32_t>& values) {
    requireV3CountX5(shape, static_cast<int64_t>(values.size()));
    return ZivuvoDuzArrays::int32Array(runtimeShapeX5(shape), values);
}

std::shared_ptr<MLMultiArray> float16Array(const Shape& shape, const std::vector<float>& values) {
    requireV3CountX5(shape, static_cast<int64_t>(values.size()));
    return ZivuvoDuzArrays::float16Array(runtimeShapeX5(shape), values);
}

std::shared_ptr<MLMultiArray> float32Array(const Shape& shape, const std::vector<float>& values) {
    requireV3CountX5(shape, static_cast<int64_t>(values.size()));
    return ZivuvoDuzArrays::float32Array(runtimeShapeX5(shape), values);
}

std::shared_ptr<MLMultiArray> float16Array(const Shape& shape, const MLMultiArray& source) {
    requireV3CountX5(shape, source.count());
    return ZivuvoDuzArrays::float16Array(runtimeShapeX5(shape), source);
}

std::shared_ptr<MLMultiArray> float32Array(const Shape& shape, const MLMultiArray& source) {
    requireV3CountX5(shape, source.count());
    return ZivuvoDuzArrays::float32Array(runtimeShapeX5(shape), source);
}

std::vector<float> readFloats(const MLMultiArray& array) { return ZivuvoDuzArrays::readFloats(array); }

std::shared_ptr<MLMultiArray> halfCopy(const MLMultiArray& source) { return float16Array(source.shape(), source); }
std::shared_ptr<MLMultiArray> singleCopy(const MLMultiArray& source) { return float32Array(source.shape(), source); }

}  // namespace teglo::ZivuvoDuzV3Arrays
