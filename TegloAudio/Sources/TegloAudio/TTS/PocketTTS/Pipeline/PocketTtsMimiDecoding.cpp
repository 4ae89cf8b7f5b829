#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsMimiDecoding.hpp"

#include <algorithm>
#include <cstring>

#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsFlowDecoding.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTtsConstants.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo::PocketTtsSynthesizer {

MimiState loadMimiInitialState(const std::filesystem::path& languageRoot, const PocketTtsMimiKeys& mimiKeys) {
    const auto folder = languageRoot / "constants_bin" / "mimi_init_state";
    MimiState state;
    for (const auto& [name, shape] : mimiKeys.stateShapes) {
        auto tensor = MLMultiArray::make(shape, MLMultiArrayDataType::float32);
        if (tensor->count() > 0) {
            const auto file = folder / (name + ".bin");
            if (FileManager::fileExists(file)) {
                const std::string bytes = FileManager::contents(file);
                if (bytes.size() == static_cast<std::size_t>(tensor->count()) * sizeof(float))
                    std::memcpy(tensor->dataPointer(), bytes.data(), bytes.size());
            }
        }
        state.tensors[name] = std::move(tensor);
    }
    return state;
}

std::vector<float> runMimiDecoder(const std::vector<float>& latent, MimiState& state, const MLModel& model,
                                  const PocketTtsMimiKeys& mimiKeys) {
    auto input = MLMultiArray::make({1, PocketTtsConstants::latentDim}, MLMultiArrayDataType::float32);
    std::copy_n(latent.begin(), std::min<std::size_t>(latent.size(), PocketTtsConstants::latentDim),
                static_cast<float*>(input->dataPointer()));
    MLArrayMap inputs{{"latent", input}};
    for (const auto& [in, out] : mimiKeys.stateMapping) {
        auto tensor = state.tensors.find(in);
        if (tensor == state.tensors.end()) throw PocketTTSError::processingFailed("Mimi state missing tensor '" + in + "'");
        inputs[in] = tensor->second;
    }
    const auto outputs = model.prediction(MLDictionaryFeatureProvider(inputs));
    const auto audio = outputs->multiArray(mimiKeys.audioOutput);
    if (!audio) throw PocketTTSError::processingFailed("Missing Mimi audio output");
    auto samples = leadingFloats(*audio, PocketTtsConstants::samplesPerFrame, "Mimi audio output " + mimiKeys.audioOutput);
    for (const auto& [in, out] : mimiKeys.stateMapping) {
        auto next = outputs->multiArray(out);
        if (!next) throw PocketTTSError::processingFailed("Missing Mimi state output: " + out + " (for " + in + ")");
        state.tensors[in] = std::move(next);
    }
    return samples;
}

}  // namespace teglo::PocketTtsSynthesizer
