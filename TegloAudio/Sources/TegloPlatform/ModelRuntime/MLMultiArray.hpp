#pragma once
// The typed, strided array that models read and write: a shape, strides in elements, one data
// type and a block of memory, owned or borrowed from the caller.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace teglo {

/// Element types, with the platform's numeric codes (they appear in messages and cache keys).
enum class MLMultiArrayDataType : int32_t {
    float16 = 65552,
    float32 = 65568,
    float64 = 65600,
    int32 = 131104,
};

/// Bytes per element: 2, 4, 8 and 4.
size_t elementSize(MLMultiArrayDataType type) noexcept;
/// The numeric code, as written in messages ("got 65552").
int32_t rawValue(MLMultiArrayDataType type) noexcept;
/// "float16", "float32", "float64", "int32".
std::string_view name(MLMultiArrayDataType type) noexcept;
std::optional<MLMultiArrayDataType> parseDataType(std::string_view name) noexcept;
std::optional<MLMultiArrayDataType> dataTypeFromRawValue(int32_t code) noexcept;
/// Every case, in declaration order.
const std::vector<MLMultiArrayDataType>& allDataTypes();

/// "[1, 640, 1]"
std::string describeShape(const std::vector<int64_t>& shape);

/// Row-major strides of a dense layout of `shape` (the innermost stride 1).
std::vector<int64_t> contiguousStrides(const std::vector<int64_t>& shape);

/// A multi-dimensional array. Arrays are shared by reference (hold them in a shared_ptr); the
/// object never moves its memory. Reading or writing one array from two threads at once is the
/// callers' business, as with any buffer.
class MLMultiArray {
public:
    using Deallocator = std::function<void(void* bytes)>;

    /// A new zero-filled array with contiguous strides. Throws std::invalid_argument for an
    /// empty shape or a negative size.
    MLMultiArray(std::vector<int64_t> shape, MLMultiArrayDataType dataType);
    /// An array over the caller's memory with the given strides (in elements, each at least 1).
    /// `deallocator`, when given, is called with `dataPointer` when the array is destroyed;
    /// without one the memory stays the caller's and must outlive the array. Throws
    /// std::invalid_argument when the shape or strides are malformed or an element would lie
    /// beyond the byte buffer (outermost stride × outermost size).
    MLMultiArray(void* dataPointer, std::vector<int64_t> shape, MLMultiArrayDataType dataType,
                 std::vector<int64_t> strides, Deallocator deallocator = nullptr);
    ~MLMultiArray();
    MLMultiArray(const MLMultiArray&) = delete;
    MLMultiArray& operator=(const MLMultiArray&) = delete;

    static std::shared_ptr<MLMultiArray> make(std::vector<int64_t> shape, MLMultiArrayDataType dataType) {
        return std::make_shared<MLMultiArray>(std::move(shape), dataType);
    }

    const std::vector<int64_t>& shape() const noexcept { return shape_; }
    const std::vector<int64_t>& strides() const noexcept { return strides_; }
    MLMultiArrayDataType dataType() const noexcept { return dataType_; }
    /// Number of elements: the product of the shape.
    int64_t count() const noexcept { return count_; }
    void* dataPointer() const noexcept { return data_; }
    /// Length of the byte buffer: outermost stride × outermost size × element size.
    size_t byteCount() const noexcept { return byteCount_; }
    bool isContiguous() const;

    /// Element offset (from the data pointer) of the element at `linearIndex`, counted
    /// row-major over the shape and placed through the strides. Throws std::out_of_range.
    int64_t offset(int64_t linearIndex) const;

    /// The element at a linear index as a number (int32 and float16 values are exact).
    double operator[](int64_t linearIndex) const { return load(offset(linearIndex)); }

    class Element {
    public:
        operator double() const { return array_.load(offset_); }
        Element& operator=(double value) {
            array_.store(offset_, value);
            return *this;
        }
        Element& operator=(const Element& other) { return *this = static_cast<double>(other); }

    private:
        friend class MLMultiArray;
        Element(MLMultiArray& array, int64_t offset) : array_(array), offset_(offset) {}
        MLMultiArray& array_;
        int64_t offset_;
    };
    /// Reads and writes the element at a linear index; a stored value is converted to the
    /// element type (rounded to nearest for float16, truncated toward zero for int32).
    Element operator[](int64_t linearIndex) { return Element(*this, offset(linearIndex)); }

    /// Copies every element into `destination`, which must have the same shape and data type
    /// (std::invalid_argument otherwise); the two layouts may differ. Rows move as blocks where
    /// both innermost strides are 1. The arrays must not overlap unless they are the same one.
    void transfer(MLMultiArray& destination) const;

    /// True when the two byte buffers share any byte.
    bool overlaps(const MLMultiArray& other) const noexcept;

private:
    double load(int64_t elementOffset) const;
    void store(int64_t elementOffset, double value);

    std::vector<int64_t> shape_;
    std::vector<int64_t> strides_;
    MLMultiArrayDataType dataType_;
    int64_t count_ = 0;
    size_t byteCount_ = 0;
    void* data_ = nullptr;
    Deallocator deallocator_;
};

}  // namespace teglo
