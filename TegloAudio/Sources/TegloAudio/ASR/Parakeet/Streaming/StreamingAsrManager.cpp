#include "TegloAudio/ASR/Parakeet/Streaming/StreamingAsrManager.hpp"

#include <array>

namespace teglo::StreamingModelVariants {

namespace {

struct VariantRow {
    StreamingModelVariant variant;
    std::string_view rawValue;
    std::string_view displayName;
    EngineFamily family;
    Repo repo;
};

using V = StreamingModelVariant;
using F = EngineFamily;

constexpr std::array<VariantRow, 11> variantRows{{
    {V::parakeetEou160ms, "parakeet-eou-160ms", "Parakeet EOU 120M (160ms)", F::parakeetEou, Repo::parakeetEou160},
    {V::parakeetEou320ms, "parakeet-eou-320ms", "Parakeet EOU 120M (320ms)", F::parakeetEou, Repo::parakeetEou320},
    {V::parakeetEou1280ms, "parakeet-eou-1280ms", "Parakeet EOU 120M (1280ms)", F::parakeetEou, Repo::parakeetEou1280},
    {V::nemotron2240ms, "nemotron-2240ms", "Nemotron 0.6B (2240ms)", F::nemotron, Repo::nemotronStreaming2240},
    {V::nemotron1120ms, "nemotron-1120ms", "Nemotron 0.6B (1120ms)", F::nemotron, Repo::nemotronStreaming1120},
    {V::nemotron560ms, "nemotron-560ms", "Nemotron 0.6B (560ms)", F::nemotron, Repo::nemotronStreaming560},
    {V::parakeetUnified2080ms, "parakeet-unified-2080ms", "Parakeet Unified 0.6B (2080ms)", F::parakeetUnified, Repo::parakeetUnified},
    {V::parakeetUnified1120ms, "parakeet-unified-1120ms", "Parakeet Unified 0.6B (1120ms)", F::parakeetUnified, Repo::parakeetUnified},
    {V::parakeetUnified320ms, "parakeet-unified-320ms", "Parakeet Unified 0.6B (320ms)", F::parakeetUnified, Repo::parakeetUnified},
    {V::parakeetUnified640ms, "parakeet-unified-640ms", "Parakeet Unified 0.6B (640ms)", F::parakeetUnified, Repo::parakeetUnified},
    {V::parakeetUnifiedOffline15s, "parakeet-unified-offline-15s", "Parakeet Unified 0.6B (offline 15s batch)", F::parakeetUnified,
     Repo::parakeetUnified},
}};

const VariantRow& rowOf(StreamingModelVariant variant) { return variantRows.at(static_cast<size_t>(variant)); }

}  // namespace

std::string_view rawValue(EngineFamily family) {
    switch (family) {
        case F::parakeetEou: return "parakeet-eou";
        case F::nemotron: return "nemotron";
        case F::parakeetUnified: return "parakeet-unified";
    }
    return "";
}

std::optional<EngineFamily> engineFamily(std::string_view raw) {
    for (F family : {F::parakeetEou, F::nemotron, F::parakeetUnified})
        if (rawValue(family) == raw) return family;
    return std::nullopt;
}

const std::vector<StreamingModelVariant>& allCases() {
    static const std::vector<StreamingModelVariant> cases = [] {
        std::vector<StreamingModelVariant> out;
        for (const auto& row : variantRows) out.push_back(row.variant);
        return out;
    }();
    return cases;
}

std::string_view rawValue(StreamingModelVariant variant) { return rowOf(variant).rawValue; }

std::optional<StreamingModelVariant> variant(std::string_view raw) {
    for (const auto& row : variantRows)
        if (row.rawValue == raw) return row.variant;
    return std::nullopt;
}

std::string_view displayName(StreamingModelVariant variant) { return rowOf(variant).displayName; }
EngineFamily engineFamily(StreamingModelVariant variant) { return rowOf(variant).family; }
Repo repo(StreamingModelVariant variant) { return rowOf(variant).repo; }

}  // namespace teglo::StreamingModelVariants
