#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsModelKeys.hpp"

#include <algorithm>
#include <limits>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTtsConstants.hpp"
#include "TegloAudio/TTS/Shared/DecimalInteger.hpp"
#include "TegloAudio/TTS/Shared/SafetensorsFile.hpp"

namespace teglo {

namespace {

constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();

std::optional<int64_t> cacheLayerIndex(const std::string& name) {
    static const std::string prefix = "new_cache_";
    if (name.rfind(prefix, 0) != 0) return std::nullopt;
    const auto underscore = name.find('_', prefix.size());
    if (underscore == std::string::npos) return std::nullopt;
    auto n = parseDecimalInteger(name.substr(prefix.size(), underscore - prefix.size()));
    if (!n) return std::nullopt;
    return (*n - 1) / 2;
}

/// Orders names by a number taken from each (absent counting as the largest), then by text.
template <class NumberOf>
void sortByNumber(std::vector<std::string>& names, NumberOf numberOf) {
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        auto na = numberOf(a).value_or(kLargest), nb = numberOf(b).value_or(kLargest);
        return na != nb ? na < nb : a < b;
    });
}

bool hasShape(const MLFeatureDescription& feature) { return feature.type == MLFeatureType::multiArray; }

struct DescribeLayerError {
    std::string operator()(const PocketTtsLayerKeys::DiscoveryError::ShapeMismatch& c) const {
        return "PocketTTS layer-key discovery on " + c.modelName + ": expected " + std::to_string(c.expectedLayers) +
               " cache outputs, found " + std::to_string(c.actualCaches);
    }
    std::string operator()(const PocketTtsLayerKeys::DiscoveryError::PositionMismatch& c) const {
        return "PocketTTS layer-key discovery on " + c.modelName + ": " + std::to_string(c.cacheCount) +
               " cache outputs but " + std::to_string(c.positionCount) + " position outputs";
    }
    std::string operator()(const PocketTtsLayerKeys::DiscoveryError::MissingFlowLMOutputs& c) const {
        return "PocketTTS " + c.modelName + " missing flowlm outputs (transformer=" + (c.hasTransformer ? "true" : "false") +
               ", eos=" + (c.hasEos ? "true" : "false") + ")";
    }
};

struct DescribeMimiError {
    std::string operator()(const PocketTtsMimiKeys::DiscoveryError::UnmatchedStateInput& c) const {
        return "PocketTTS Mimi decoder: no output of shape " + bracketedList(c.shape) + " for state input '" + c.name + "'";
    }
    std::string operator()(const PocketTtsMimiKeys::DiscoveryError::MissingAudioOutput&) const {
        return "PocketTTS Mimi decoder is missing a [1, 1, 1920] audio output";
    }
};

}  // namespace

PocketTtsLayerKeys::DiscoveryError::DiscoveryError(Case value) : DescribedError(std::move(value), DescribeLayerError{}) {}
PocketTtsMimiKeys::DiscoveryError::DiscoveryError(Case value) : DescribedError(std::move(value), DescribeMimiError{}) {}

std::optional<int64_t> PocketTtsLayerKeys::trailingNumber(const std::string& name) {
    std::u32string scalars = daxel::Text::codePoints(name);
    std::size_t start = scalars.size();
    while (start > 0 && daxel::Text::isNumber(scalars[start - 1])) --start;
    if (start == scalars.size()) return std::nullopt;
    std::string digits;
    for (std::size_t k = start; k < scalars.size(); ++k) {
        if (scalars[k] < U'0' || scalars[k] > U'9') return std::nullopt;
        digits.push_back(static_cast<char>(scalars[k]));
    }
    return parseDecimalInteger(digits);
}

PocketTtsLayerKeys PocketTtsLayerKeys::discover(const MLModelDescription& model, ModelKind kind,
                                                int64_t expectedLayers, const std::string& modelName) {
    const std::vector<int64_t> cacheShape{2, 1, PocketTtsConstants::kvCacheMaxLen, 16, 64};
    const std::vector<int64_t> positionShape{1};
    const std::vector<int64_t> transformerShape{1, 1, PocketTtsConstants::transformerDim};
    const std::vector<int64_t> eosShape{1, 1, 1};
    PocketTtsLayerKeys keys;
    std::optional<std::string> transformer, eos;
    for (const auto& output : model.outputs) {
        if (!hasShape(output)) continue;
        const auto& shape = output.multiArrayConstraint.shape;
        if (shape == cacheShape) keys.cacheKeys.push_back(output.name);
        else if (shape == positionShape) keys.positionKeys.push_back(output.name);
        else if (shape == transformerShape) transformer = output.name;
        else if (shape == eosShape) eos = output.name;
    }
    sortByNumber(keys.cacheKeys, cacheLayerIndex);
    sortByNumber(keys.positionKeys, trailingNumber);
    const auto caches = static_cast<int64_t>(keys.cacheKeys.size());
    const auto positions = static_cast<int64_t>(keys.positionKeys.size());
    if (caches != expectedLayers) throw DiscoveryError(DiscoveryError::ShapeMismatch{modelName, expectedLayers, caches});
    if (positions != expectedLayers)
        throw DiscoveryError(DiscoveryError::PositionMismatch{modelName, expectedLayers, positions});
    if (kind == ModelKind::conditioner) return keys;
    if (!transformer || !eos)
        throw DiscoveryError(DiscoveryError::MissingFlowLMOutputs{modelName, transformer.has_value(), eos.has_value()});
    keys.transformerOut = transformer;
    keys.eosLogit = eos;
    return keys;
}

PocketTtsLayerKeys PocketTtsLayerKeys::aneKeys(int64_t layers, ModelKind kind) {
    PocketTtsLayerKeys keys;
    keys.vCacheKeys.emplace();
    for (int64_t i = 0; i < layers; ++i) {
        keys.cacheKeys.push_back("new_k_cache" + std::to_string(i));
        keys.vCacheKeys->push_back("new_v_cache" + std::to_string(i));
        keys.positionKeys.push_back("new_position" + std::to_string(i));
    }
    if (kind == ModelKind::flowLM) {
        keys.transformerOut = "transformer_out";
        keys.eosLogit = "is_eos";
    }
    return keys;
}

const std::vector<std::string>& PocketTtsMimiKeys::canonicalStateOrder() {
    static const std::vector<std::string> order = {
        "upsample_partial", "attn0_cache",      "attn0_offset",     "attn1_cache",      "attn1_offset",
        "conv0_prev",       "conv0_first",      "convtr0_partial",  "res0_conv0_prev",  "res0_conv0_first",
        "res0_conv1_prev",  "res0_conv1_first", "convtr1_partial",  "res1_conv0_prev",  "res1_conv0_first",
        "res1_conv1_prev",  "res1_conv1_first", "convtr2_partial",  "res2_conv0_prev",  "res2_conv0_first",
        "res2_conv1_prev",  "res2_conv1_first", "conv_final_prev",  "conv_final_first"};
    return order;
}

PocketTtsMimiKeys PocketTtsMimiKeys::discover(const MLModelDescription& model) {
    const std::vector<int64_t> audioShape{1, 1, PocketTtsConstants::samplesPerFrame};
    PocketTtsMimiKeys keys;
    const MLFeatureDescription* audio = nullptr;
    for (const auto& output : model.outputs)
        if (hasShape(output) && output.multiArrayConstraint.shape == audioShape) {
            audio = &output;
            break;
        }
    if (!audio) throw DiscoveryError(DiscoveryError::MissingAudioOutput{});
    keys.audioOutput = audio->name;
    for (const auto& input : model.inputs)
        if (hasShape(input) && input.name != "latent") keys.stateShapes[input.name] = input.multiArrayConstraint.shape;

    std::map<std::string, bool> sameNamed;
    std::map<std::vector<int64_t>, std::vector<std::string>> groups;
    for (const auto& output : model.outputs) {
        if (&output == audio) continue;
        if (keys.stateShapes.count(output.name)) sameNamed[output.name] = true;
        else if (hasShape(output)) groups[output.multiArrayConstraint.shape].push_back(output.name);
    }
    for (auto& group : groups) sortByNumber(group.second, PocketTtsLayerKeys::trailingNumber);
    for (const auto& name : canonicalStateOrder()) {
        auto shape = keys.stateShapes.find(name);
        if (shape == keys.stateShapes.end()) continue;
        if (sameNamed.count(name)) {
            keys.stateMapping.emplace_back(name, name);
            continue;
        }
        auto group = groups.find(shape->second);
        if (group == groups.end() || group->second.empty())
            throw DiscoveryError(DiscoveryError::UnmatchedStateInput{name, shape->second});
        keys.stateMapping.emplace_back(name, group->second.front());
        group->second.erase(group->second.begin());
    }
    return keys;
}

}  // namespace teglo
