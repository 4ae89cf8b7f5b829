#include "TegloPlatform/ModelRuntime/MLModelDescription.hpp"

#include "TegloPlatform/ModelRuntime/MLModelConfiguration.hpp"

#include <array>

namespace teglo {

bool MLMultiArrayConstraint::accepts(const MLMultiArray& array) const noexcept {
    if (array.dataType() != dataType || array.shape().size() != shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i] != -1 && shape[i] != array.shape()[i]) return false;
    return true;
}

namespace {
using ByName = std::map<std::string, MLFeatureDescription, std::less<>>;
ByName byName(const std::vector<MLFeatureDescription>& features) {
    ByName table;
    for (const auto& f : features) table.emplace(f.name, f);
    return table;
}
const MLFeatureDescription* find(const std::vector<MLFeatureDescription>& features, std::string_view name) {
    for (const auto& f : features)
        if (f.name == name) return &f;
    return nullptr;
}
}  // namespace

ByName MLModelDescription::inputDescriptionsByName() const { return byName(inputs); }
ByName MLModelDescription::outputDescriptionsByName() const { return byName(outputs); }
const MLFeatureDescription* MLModelDescription::input(std::string_view name) const noexcept { return find(inputs, name); }
const MLFeatureDescription* MLModelDescription::output(std::string_view name) const noexcept { return find(outputs, name); }
const MLFeatureDescription* MLModelDescription::state(std::string_view name) const noexcept { return find(states, name); }

namespace {
constexpr std::array<std::pair<MLComputeUnits, std::string_view>, 4> kUnits{{
    {MLComputeUnits::cpuOnly, "cpuOnly"},
    {MLComputeUnits::cpuAndGPU, "cpuAndGPU"},
    {MLComputeUnits::all, "all"},
    {MLComputeUnits::cpuAndNeuralEngine, "cpuAndNeuralEngine"},
}};
}  // namespace

std::optional<std::string_view> name(MLComputeUnits units) noexcept {
    for (const auto& [u, text] : kUnits)
        if (u == units) return text;
    return std::nullopt;
}

std::optional<MLComputeUnits> parseComputeUnits(std::string_view text) noexcept {
    for (const auto& [u, t] : kUnits)
        if (t == text) return u;
    return std::nullopt;
}

const std::vector<MLComputeUnits>& allComputeUnits() {
    static const std::vector<MLComputeUnits> all{MLComputeUnits::cpuOnly, MLComputeUnits::cpuAndGPU, MLComputeUnits::all,
                                                 MLComputeUnits::cpuAndNeuralEngine};
    return all;
}

}  // namespace teglo
