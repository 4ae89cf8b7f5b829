#pragma once
// The last stage: one latent frame into 1920 samples through the streaming Mimi decoder, whose
// state tensors go in with every call and come back advanced, so that frames join into one
// continuous signal. The first state comes from the pack's "mimi_init_state" files.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsModelKeys.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo::PocketTtsSynthesizer {

struct MimiState {
    /// State input name -> its current tensor; copies share the arrays, a call replaces entries.
    std::map<std::string, std::shared_ptr<MLMultiArray>, std::less<>> tensors;
};

/// One float32 tensor per state shape: "constants_bin/mimi_init_state/<name>.bin" when it holds
/// exactly its values, else zeros. A file that exists but cannot be read is thrown.
MimiState loadMimiInitialState(const std::filesystem::path& languageRoot, const PocketTtsMimiKeys& mimiKeys);

/// One frame: the latent and the mapped state tensors in, 1920 samples out; the state takes the
/// paired outputs.
std::vector<float> runMimiDecoder(const std::vector<float>& latent, MimiState& state, const MLModel& model,
                                  const PocketTtsMimiKeys& mimiKeys);

}  // namespace teglo::PocketTtsSynthesizer
