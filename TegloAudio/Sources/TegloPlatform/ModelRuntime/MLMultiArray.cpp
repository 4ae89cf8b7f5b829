#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

namespace teglo {

namespace {

struct DataTypeEntry {
    MLMultiArrayDataType type;
    std::string_view name;
    size_t size;
};

constexpr std::array<DataTypeEntry, 4> kDataTypes{{
    {MLMultiArrayDataType::float16, "float16", 2},
    {MLMultiArrayDataType::float32, "float32", 4},
    {MLMultiArrayDataType::float64, "float64", 8},
    {MLMultiArrayDataType::int32, "int32", 4},
}};

const DataTypeEntry* entry(MLMultiArrayDataType type) noexcept {
    for (const auto& e : kDataTypes)
        if (e.type == type) return &e;
    return nullptr;
}

// IEEE half precision by hand, rounding to nearest even, so every compiler reads and writes
// the same bits.
uint16_t halfFromFloat(float value) {
    const uint32_t f = std::bit_cast<uint32_t>(value);
    const uint32_t sign = (f >> 16) & 0x8000u;
    const uint32_t exponent = (f >> 23) & 0xFFu;
    uint32_t mantissa = f & 0x7FFFFFu;
    if (exponent == 0xFF) return static_cast<uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    const int e = static_cast<int>(exponent) - 127 + 15;
    if (e >= 31) return static_cast<uint16_t>(sign | 0x7C00u);
    if (e <= 0) {
        if (e < -10) return static_cast<uint16_t>(sign);
        mantissa |= 0x800000u;
        const int shift = 14 - e;
        uint32_t half = mantissa >> shift;
        const uint32_t rest = mantissa & ((1u << shift) - 1);
        const uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1u))) ++half;
        return static_cast<uint16_t>(sign | half);
    }
    uint32_t half = (static_cast<uint32_t>(e) << 10) | (mantissa >> 13);
    const uint32_t rest = mantissa & 0x1FFFu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;  // may carry into the exponent
    return static_cast<uint16_t>(sign | half);
}

float floatFromHalf(uint16_t h) {
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000u) << 16;
    const uint32_t exponent = (h >> 10) & 0x1Fu;
    const uint32_t mantissa = h & 0x3FFu;
    if (exponent == 0) {
        const float magnitude = std::ldexp(static_cast<float>(mantissa), -24);
        return sign ? -magnitude : magnitude;
    }
    if (exponent == 31) return std::bit_cast<float>(sign | 0x7F800000u | (mantissa << 13));
    return std::bit_cast<float>(sign | ((exponent - 15 + 127) << 23) | (mantissa << 13));
}

int32_t int32FromDouble(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace

std::string describeShape(const std::vector<int64_t>& shape) {
    std::string s = "[";
    for (size_t i = 0; i < shape.size(); ++i) {
        if (i) s += ", ";
        s += std::to_string(shape[i]);
    }
    return s + "]";
}

size_t elementSize(MLMultiArrayDataType type) noexcept {
    const auto* e = entry(type);
    return e ? e->size : 4;
}

int32_t rawValue(MLMultiArrayDataType type) noexcept { return static_cast<int32_t>(type); }

std::string_view name(MLMultiArrayDataType type) noexcept {
    const auto* e = entry(type);
    return e ? e->name : std::string_view("unknown");
}

std::optional<MLMultiArrayDataType> parseDataType(std::string_view text) noexcept {
    for (const auto& e : kDataTypes)
        if (e.name == text) return e.type;
    return std::nullopt;
}

std::optional<MLMultiArrayDataType> dataTypeFromRawValue(int32_t code) noexcept {
    for (const auto& e : kDataTypes)
        if (rawValue(e.type) == code) return e.type;
    return std::nullopt;
}

const std::vector<MLMultiArrayDataType>& allDataTypes() {
    static const std::vector<MLMultiArrayDataType> all = [] {
        std::vector<MLMultiArrayDataType> v;
        for (const auto& e : kDataTypes) v.push_back(e.type);
        return v;
    }();
    return all;
}

std::vector<int64_t> contiguousStrides(const std::vector<int64_t>& shape) {
    std::vector<int64_t> strides(shape.size(), 1);
    for (size_t i = shape.size(); i-- > 1;) strides[i - 1] = strides[i] * std::max<int64_t>(shape[i], 1);
    return strides;
}

namespace {

void checkShape(const std::vector<int64_t>& shape, MLMultiArrayDataType type) {
    if (!entry(type)) throw std::invalid_argument("MLMultiArray: unknown data type " + std::to_string(rawValue(type)));
    if (shape.empty()) throw std::invalid_argument("MLMultiArray: the shape needs at least one dimension");
    for (int64_t d : shape)
        if (d < 0) throw std::invalid_argument("MLMultiArray: negative size in shape " + describeShape(shape));
}

int64_t product(const std::vector<int64_t>& shape) {
    int64_t n = 1;
    for (int64_t d : shape) {
        if (d != 0 && n > std::numeric_limits<int64_t>::max() / d)
            throw std::invalid_argument("MLMultiArray: shape " + describeShape(shape) + " is too large");
        n *= d;
    }
    return n;
}

}  // namespace

MLMultiArray::MLMultiArray(std::vector<int64_t> shape, MLMultiArrayDataType dataType)
    : shape_(std::move(shape)), dataType_(dataType) {
    checkShape(shape_, dataType_);
    count_ = product(shape_);
    strides_ = contiguousStrides(shape_);
    byteCount_ = static_cast<size_t>(strides_[0] * shape_[0]) * elementSize(dataType_);
    const size_t allocation = std::max<size_t>(byteCount_, 1);
    data_ = ::operator new(allocation, std::align_val_t{64});
    std::memset(data_, 0, allocation);
    deallocator_ = [](void* p) { ::operator delete(p, std::align_val_t{64}); };
}

MLMultiArray::MLMultiArray(void* dataPointer, std::vector<int64_t> shape, MLMultiArrayDataType dataType,
                           std::vector<int64_t> strides, Deallocator deallocator)
    : shape_(std::move(shape)), strides_(std::move(strides)), dataType_(dataType), data_(dataPointer) {
    checkShape(shape_, dataType_);
    if (strides_.size() != shape_.size())
        throw std::invalid_argument("MLMultiArray: " + std::to_string(strides_.size()) + " strides for shape " +
                                    describeShape(shape_));
    for (int64_t s : strides_)
        if (s < 1) throw std::invalid_argument("MLMultiArray: strides " + describeShape(strides_) + " must be positive");
    count_ = product(shape_);
    const int64_t capacity = strides_[0] * shape_[0];
    if (count_ > 0) {
        int64_t last = 0;
        for (size_t i = 0; i < shape_.size(); ++i) last += (shape_[i] - 1) * strides_[i];
        if (last >= capacity)
            throw std::invalid_argument("MLMultiArray: strides " + describeShape(strides_) + " reach past the buffer of shape " +
                                        describeShape(shape_));
    }
    if (!data_ && capacity > 0) throw std::invalid_argument("MLMultiArray: no memory given");
    byteCount_ = static_cast<size_t>(capacity) * elementSize(dataType_);
    deallocator_ = std::move(deallocator);
}

MLMultiArray::~MLMultiArray() {
    if (deallocator_) deallocator_(data_);
}

bool MLMultiArray::isContiguous() const { return strides_ == contiguousStrides(shape_); }

int64_t MLMultiArray::offset(int64_t linearIndex) const {
    if (linearIndex < 0 || linearIndex >= count_)
        throw std::out_of_range("MLMultiArray: index " + std::to_string(linearIndex) + " outside " +
                                std::to_string(count_) + " elements");
    int64_t offset = 0;
    for (size_t i = shape_.size(); i-- > 0;) {
        offset += (linearIndex % shape_[i]) * strides_[i];
        linearIndex /= shape_[i];
    }
    return offset;
}

double MLMultiArray::load(int64_t o) const {
    const auto* bytes = static_cast<const std::byte*>(data_);
    switch (dataType_) {
    case MLMultiArrayDataType::float16: {
        uint16_t h;
        std::memcpy(&h, bytes + o * 2, 2);
        return floatFromHalf(h);
    }
    case MLMultiArrayDataType::float32: {
        float f;
        std::memcpy(&f, bytes + o * 4, 4);
        return f;
    }
    case MLMultiArrayDataType::float64: {
        double d;
        std::memcpy(&d, bytes + o * 8, 8);
        return d;
    }
    case MLMultiArrayDataType::int32: {
        int32_t i;
        std::memcpy(&i, bytes + o * 4, 4);
        return i;
    }
    }
    return 0;
}

void MLMultiArray::store(int64_t o, double value) {
    auto* bytes = static_cast<std::byte*>(data_);
    switch (dataType_) {
    case MLMultiArrayDataType::float16: {
        const uint16_t h = halfFromFloat(static_cast<float>(value));
        std::memcpy(bytes + o * 2, &h, 2);
        return;
    }
    case MLMultiArrayDataType::float32: {
        const float f = static_cast<float>(value);
        std::memcpy(bytes + o * 4, &f, 4);
        return;
    }
    case MLMultiArrayDataType::float64:
        std::memcpy(bytes + o * 8, &value, 8);
        return;
    case MLMultiArrayDataType::int32: {
        const int32_t i = int32FromDouble(value);
        std::memcpy(bytes + o * 4, &i, 4);
        return;
    }
    }
}

void MLMultiArray::transfer(MLMultiArray& destination) const {
    if (destination.shape_ != shape_ || destination.dataType_ != dataType_)
        throw std::invalid_argument("MLMultiArray: cannot transfer a " + std::string(name(dataType_)) + " array of shape " +
                                    describeShape(shape_) + " into a " + std::string(name(destination.dataType_)) +
                                    " array of shape " + describeShape(destination.shape_));
    if (&destination == this || count_ == 0) return;
    const size_t size = elementSize(dataType_);
    const auto* from = static_cast<const std::byte*>(data_);
    auto* to = static_cast<std::byte*>(destination.data_);
    if (strides_ == destination.strides_) {
        std::memmove(to, from, byteCount_);
        return;
    }
    const size_t rank = shape_.size();
    const int64_t inner = shape_[rank - 1];
    const bool rows = strides_[rank - 1] == 1 && destination.strides_[rank - 1] == 1;
    std::vector<int64_t> index(rank, 0);
    int64_t fromOffset = 0;
    int64_t toOffset = 0;
    while (true) {
        if (rows) {
            std::memcpy(to + toOffset * size, from + fromOffset * size, static_cast<size_t>(inner) * size);
        } else {
            for (int64_t i = 0; i < inner; ++i)
                std::memcpy(to + (toOffset + i * destination.strides_[rank - 1]) * size,
                            from + (fromOffset + i * strides_[rank - 1]) * size, size);
        }
        // Next row: advance the outer dimensions like an odometer, the last one fastest.
        size_t d = rank - 1;
        while (d > 0) {
            --d;
            if (++index[d] < shape_[d]) {
                fromOffset += strides_[d];
                toOffset += destination.strides_[d];
                break;
            }
            fromOffset -= (shape_[d] - 1) * strides_[d];
            toOffset -= (shape_[d] - 1) * destination.strides_[d];
            index[d] = 0;
            if (d == 0) return;
        }
        if (rank == 1) return;
    }
}

bool MLMultiArray::overlaps(const MLMultiArray& other) const noexcept {
    if (byteCount_ == 0 || other.byteCount_ == 0) return false;
    const auto a = reinterpret_cast<uintptr_t>(data_);
    const auto b = reinterpret_cast<uintptr_t>(other.data_);
    return a < b + other.byteCount_ && b < a + byteCount_;
}

}  // namespace teglo
