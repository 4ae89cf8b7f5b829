#include "DaxelCore/GraphLayout/ForceDirectedLayoutEngine.hpp"

#include <algorithm>
#include <stop_token>
#include <thread>

#include "DaxelCore/GraphLayout/ForceSimulation.hpp"

namespace daxel {

ForceDirectedLayoutEngine::ForceDirectedLayoutEngine(int64_t yieldInterval, TickObserver observer)
    : yieldInterval_(std::max<int64_t>(yieldInterval, 1)), observer_(std::move(observer)) {}

AsyncStream<GraphLayout> ForceDirectedLayoutEngine::layout(const GraphSnapshot& snapshot,
                                                           const ForceLayoutParameters& parameters,
                                                           const std::optional<GraphLayout>& previous) {
    auto made = AsyncStream<GraphLayout>::makeStream(BufferingPolicy::bufferingNewest(1));
    auto run = [snapshot, parameters, previous, continuation = made.continuation, interval = yieldInterval_,
                observer = observer_](std::stop_token stop) {
        ForceSimulation simulation(snapshot, parameters, previous);
        if (simulation.isSettled()) {
            continuation.yield(simulation.layout());
            continuation.finish();
            return;
        }
        while (!stop.stop_requested()) {
            simulation.tick();
            if (stop.stop_requested()) {
                if (observer) observer(simulation.iterations(), false);
                break;
            }
            const bool settled = simulation.isSettled();
            const bool publish = settled || simulation.iterations() % interval == 0;
            if (publish) continuation.yield(simulation.layout());
            if (observer) observer(simulation.iterations(), publish);
            if (settled) break;
        }
        continuation.finish();
    };
    std::jthread worker(std::move(run));
    made.continuation.onTermination([stop = worker.get_stop_source()](StreamTermination) mutable {
        stop.request_stop();
    });
    // The thread owns its inputs and the producer end; the stop source outlives the handle.
    worker.detach();
    return std::move(made.stream);
}

GraphLayout ForceDirectedLayoutEngine::settledLayout(const GraphSnapshot& snapshot,
                                                     const ForceLayoutParameters& parameters,
                                                     const std::optional<GraphLayout>& previous) {
    ForceSimulation simulation(snapshot, parameters, previous);
    simulation.runToCompletion();
    return simulation.layout();
}

}  // namespace daxel
