#pragma once
// The whole-file diarizer's repository as the tests publish it: four scripted bundles that
// answer with zeros and a "plda-parameters.json" holding psi as little-endian float32 values.

#include <bit>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "../Streaming/ScriptedStreamingModels.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "TegloAudio/ModelNames.hpp"

namespace teglo::testing {

inline std::string offlinePsiBase64(const std::vector<float>& values, size_t extraBytes = 0) {
    std::vector<uint8_t> bytes;
    for (const float v : values) {
        const auto bits = std::bit_cast<uint32_t>(v);
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(bits >> (8 * b)));
    }
    for (size_t i = 0; i < extraBytes; ++i) bytes.push_back(0x7f);
    return daxel::base64Encode(bytes);
}

inline std::string offlinePsiJSON(const std::string& base64) {
    return R"({"version": 2, "tensors": {"psi": {"dtype": "float32", "data_base64": ")" + base64 + R"("}, "mu": {}}})";
}

inline void writeOfflineText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

/// Four bundles that answer with zeros; the bundles named in `failing` throw "<bundle> failed"
/// on every prediction instead.
inline void writeOfflineDiarizerBundles(ScriptedModelSet& models, const std::filesystem::path& folder,
                                        const std::set<std::string>& failing = {}) {
    using DT = MLMultiArrayDataType;
    const auto zeros = [&failing](const char* bundle, const char* name, std::vector<int64_t> shape) {
        return [fails = failing.count(bundle) > 0, bundle = std::string(bundle), name, shape](const MLArrayMap&) {
            if (fails) throw std::runtime_error(bundle + " failed");
            return MLArrayMap{{name, MLMultiArray::make(shape, DT::float32)}};
        };
    };
    namespace names = ModelNames::OfflineDiarizer;
    models.write(folder, names::segmentationFile,
                 {{feature("audio", DT::float32, {1, 1, 160000})}, {feature("segments", DT::float32, {1, 589, 7})}},
                 zeros(names::segmentationFile, "segments", {1, 589, 7}));
    models.write(folder, names::fbankFile, {{feature("audio", DT::float32, {1, 160000})}, {feature("fbank_features", DT::float32, {1, 1, 80, 998})}},
                 zeros(names::fbankFile, "fbank_features", {1, 1, 80, 998}));
    models.write(folder, names::embeddingFile,
                 {{feature("fbank_features", DT::float32, {1, 1, 80, 998}), feature("weights", DT::float32, {1, 589})},
                  {feature("embedding", DT::float32, {1, 256})}},
                 zeros(names::embeddingFile, "embedding", {1, 256}));
    models.write(folder, names::pldaRhoFile, {{feature("embeddings", DT::float32, {1, 256})}, {feature("rho", DT::float32, {1, 128})}},
                 zeros(names::pldaRhoFile, "rho", {1, 128}));
}

}  // namespace teglo::testing
