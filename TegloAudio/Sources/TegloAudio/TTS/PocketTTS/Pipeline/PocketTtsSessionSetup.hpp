#pragma once
// The set-up of a streaming session on the bound model store: the voice conditioned once, the
// session started.

#include <optional>
#include <utility>

#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsContext.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsModelStore.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsSession.hpp"

namespace teglo::PocketTtsSynthesizer {

/// A started session for `voiceData` on the bound store's models: of the key-value-cache flavour,
/// or of the model-state flavour for a store placed for it; a random seed when none is given.
std::shared_ptr<PocketTtsSession> makeSession(const PocketTtsVoiceData& voiceData, float temperature,
                                              std::optional<uint64_t> seed, PocketTtsLanguage language);

/// A started model-state session on the bound store's state models, with the chunk budget
/// `maxTokensPerChunk` reduced to the room the voice leaves.
std::shared_ptr<PocketTtsSession> makeStateSession(const PocketTtsVoiceData& voiceData, float temperature,
                                                   std::optional<uint64_t> seed, PocketTtsLanguage language,
                                                   int64_t maxTokensPerChunk);

/// The given seed, else 64 bits from the system's random source.
uint64_t seedOrRandom(std::optional<uint64_t> seed);

}  // namespace teglo::PocketTtsSynthesizer
