#include "DaxelStore/Vectors/VectorMatrix.hpp"

#include <algorithm>

namespace daxel {

VectorMatrix::VectorMatrix(std::vector<SearchTarget> t, int64_t d, std::vector<float> v)
    : targets(std::move(t)), dimensions(d), values(std::move(v)) {
    rows.reserve(targets.size());
    for (size_t i = 0; i < targets.size(); ++i) rows.emplace(targets[i], i);
}

void VectorMatrix::apply(const SearchTarget& target, const std::optional<std::vector<float>>& vector) {
    if (!vector || vector->empty()) {
        remove(target);
        return;
    }
    const auto n = static_cast<int64_t>(vector->size());
    if (targets.empty()) dimensions = n;
    else if (n != dimensions) {
        remove(target);
        return;
    }
    if (auto it = rows.find(target); it != rows.end()) {
        std::copy(vector->begin(), vector->end(), values.begin() + static_cast<std::ptrdiff_t>(it->second * vector->size()));
        return;
    }
    rows.emplace(target, targets.size());
    targets.push_back(target);
    values.insert(values.end(), vector->begin(), vector->end());
}

void VectorMatrix::remove(const SearchTarget& target) {
    auto it = rows.find(target);
    if (it == rows.end()) return;
    const size_t i = it->second;
    rows.erase(it);
    const size_t last = targets.size() - 1;
    const auto d = static_cast<size_t>(dimensions);
    if (i != last) {
        targets[i] = targets[last];
        rows[targets[i]] = i;
        std::copy(values.begin() + static_cast<std::ptrdiff_t>(last * d),
                  values.begin() + static_cast<std::ptrdiff_t>((last + 1) * d),
                  values.begin() + static_cast<std::ptrdiff_t>(i * d));
    }
    targets.pop_back();
    values.resize(values.size() - d);
}

}  // namespace daxel
