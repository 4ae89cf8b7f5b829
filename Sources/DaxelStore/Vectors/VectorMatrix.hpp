#pragma once
// The in-memory vectors of one embedding model: one contiguous row-major float list, all rows
// of one dimension, and the changes that keep it current after writes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "DaxelCore/Models/Memory/SearchFilters.hpp"

namespace daxel {

struct VectorMatrix {
    std::vector<SearchTarget> targets;
    int64_t dimensions = 0;
    std::vector<float> values;
    std::unordered_map<SearchTarget, size_t> rows;

    VectorMatrix() = default;
    /// `rows` is built from the targets; a target given twice keeps its first position.
    VectorMatrix(std::vector<SearchTarget> targets, int64_t dimensions, std::vector<float> values);

    size_t count() const noexcept { return targets.size(); }
    /// The floats of row i.
    const float* row(size_t i) const noexcept { return values.data() + i * static_cast<size_t>(dimensions); }

    /// Overwrites, appends or (without a vector, or with one of another dimension) removes the
    /// target's row. The first vector of an empty matrix sets its dimension.
    void apply(const SearchTarget& target, const std::optional<std::vector<float>>& vector);

    bool operator==(const VectorMatrix& o) const {
        return targets == o.targets && dimensions == o.dimensions && values == o.values;
    }

private:
    /// Swaps the last row into the removed one.
    void remove(const SearchTarget& target);
};

/// The committed state of one embedding row after a write.
struct VectorChange {
    SearchTarget target;
    std::string modelID;
    std::optional<std::vector<float>> vector;
    bool operator==(const VectorChange&) const = default;
};
DAXEL_HASHABLE(VectorChange, target, modelID, vector)

/// What the cache is told after a write: the changed rows, or forget every matrix.
struct VectorCacheUpdate {
    struct Rows {
        std::vector<VectorChange> changes;
        bool operator==(const Rows&) const = default;
    };
    struct Reset {
        bool operator==(const Reset&) const = default;
    };
    std::variant<Rows, Reset> value;

    static VectorCacheUpdate rows(std::vector<VectorChange> changes) { return {Rows{std::move(changes)}}; }
    static VectorCacheUpdate reset() { return {Reset{}}; }
    bool isReset() const noexcept { return std::holds_alternative<Reset>(value); }
    bool operator==(const VectorCacheUpdate&) const = default;
};

}  // namespace daxel
