#pragma once
// The model store a synthesis call works with: bound to the calling thread for the call by
// `withModelStore`, and carried into the threads the call starts (a stream's generator, a
// session's generation loop) for as long as they run.

#include <utility>

namespace teglo {
class PocketTtsModelStore;
}

namespace teglo::PocketTtsSynthesizer {

namespace Context {
/// The store bound to this thread by `withModelStore` (or inherited), or none.
PocketTtsModelStore* modelStore();
/// The bound store; processingFailed "PocketTtsSynthesizer requires a model store context." without one.
PocketTtsModelStore& requireModelStore();
void bindModelStore(PocketTtsModelStore* store);

/// `body` wrapped to run with this thread's binding, for a thread started here.
template <class F>
auto inheritingBinding(F body) {
    return [store = modelStore(), body = std::move(body)]() mutable {
        bindModelStore(store);
        body();
    };
}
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

}  // namespace teglo::PocketTtsSynthesizer
