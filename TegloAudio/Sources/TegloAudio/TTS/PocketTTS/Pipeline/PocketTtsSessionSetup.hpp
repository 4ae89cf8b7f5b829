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

/// A started key-value-cache session for `voiceData` on the bound store's models; a random
/// seed when none is given.
std::shared_ptr<PocketTtsSession> makeSession(const PocketTtsVoiceData& voiceData, float temperature,
                                              std::optional<uint64_t> seed, PocketTtsLanguage language);

}  // namespace teglo::PocketTtsSynthesizer
