#pragma once
// The model store a synthesis call works with, bound to the calling thread for the call, and the
// set-up of a streaming session on it: the voice conditioned once, the session started.

#include <optional>
#include <utility>

#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsModelStore.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsSession.hpp"

namespace teglo::PocketTtsSynthesizer {

namespace Context {
/// The store bound to this thread by `withModelStore`, or none.
PocketTtsModelStore* modelStore();
/// The bound store; processingFailed "PocketTtsSynthesizer requires a model store context." without one.
PocketTtsModelStore& requireModelStore();
void bindModelStore(PocketTtsModelStore* store);
}  // namespace Context

/// Runs `operation` with `store` bound to this thread, restoring the previous binding after it,
/// also when it throws; its result or error passes through.
template <class F>
decltype(auto) withModelStore(PocketTtsModelStore& store, F&& operation) {
    struct Binding {
        PocketTtsModelStore* previous = Context::modelStore();
        ~Binding() { Context::bindModelStore(previous); }
    } binding;
    Context::bindModelStore(&store);
    return std::forward<F>(operation)();
}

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
