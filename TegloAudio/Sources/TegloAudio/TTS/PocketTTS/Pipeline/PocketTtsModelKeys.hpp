#pragma once
// The state outputs the synthesizer feeds back on every call, found in the models' descriptions:
// per-layer key-value caches and positions of the conditioner and flow language model (by shape,
// ordered by the numbers in their names), and each Mimi decoder state input's next-value output
// (by name, else by shape).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "TegloAudio/TTS/Shared/DescribedError.hpp"
#include "TegloPlatform/ModelRuntime/MLModelDescription.hpp"

namespace teglo {

struct PocketTtsLayerKeys {
    enum class ModelKind { conditioner, flowLM };

    struct DiscoveryErrorCases {
        struct ShapeMismatch { std::string modelName; int64_t expectedLayers; int64_t actualCaches; };
        struct PositionMismatch { std::string modelName; int64_t cacheCount; int64_t positionCount; };
        struct MissingFlowLMOutputs { std::string modelName; bool hasTransformer; bool hasEos; };
        using Case = std::variant<ShapeMismatch, PositionMismatch, MissingFlowLMOutputs>;
    };
    class DiscoveryError : public DiscoveryErrorCases, public DescribedError<DiscoveryErrorCases::Case> {
    public:
        using Case = DiscoveryErrorCases::Case;
        explicit DiscoveryError(Case value);
    };

    std::vector<std::string> cacheKeys;
    std::optional<std::vector<std::string>> vCacheKeys;
    std::vector<std::string> positionKeys;
    std::optional<std::string> transformerOut;
    std::optional<std::string> eosLogit;
    bool operator==(const PocketTtsLayerKeys&) const = default;

    static PocketTtsLayerKeys discover(const MLModelDescription& model, ModelKind kind, int64_t expectedLayers,
                                       const std::string& modelName);
    /// The fixed names of the ANE variants: "new_k_cache"+i, "new_v_cache"+i, "new_position"+i.
    static PocketTtsLayerKeys aneKeys(int64_t layers, ModelKind kind);
    /// The number written by the longest run of number characters ending the name.
    static std::optional<int64_t> trailingNumber(const std::string& name);
};

struct PocketTtsMimiKeys {
    struct DiscoveryErrorCases {
        struct UnmatchedStateInput { std::string name; std::vector<int64_t> shape; };
        struct MissingAudioOutput {};
        using Case = std::variant<UnmatchedStateInput, MissingAudioOutput>;
    };
    class DiscoveryError : public DiscoveryErrorCases, public DescribedError<DiscoveryErrorCases::Case> {
    public:
        using Case = DiscoveryErrorCases::Case;
        explicit DiscoveryError(Case value);
    };

    std::string audioOutput;
    std::vector<std::pair<std::string, std::string>> stateMapping;  ///< (input, output), canonical order
    std::map<std::string, std::vector<int64_t>> stateShapes;
    bool operator==(const PocketTtsMimiKeys&) const = default;

    static const std::vector<std::string>& canonicalStateOrder();
    static PocketTtsMimiKeys discover(const MLModelDescription& model);
};

}  // namespace teglo
