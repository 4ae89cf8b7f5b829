#pragma once
// The layout engine: runs one force simulation per request on its own background thread and
// streams its layouts as it cools, keeping only the newest undelivered one; the last layout of a
// stream is the settled one. Dropping the stream stops the thread within one tick.

#include <cstdint>
#include <functional>
#include <optional>

#include "DaxelCore/Protocols/GraphLayoutEngine.hpp"

namespace daxel {

class ForceDirectedLayoutEngine final : public GraphLayoutEngine {
public:
    /// Called on the background thread after every tick (and after publishing its layout, if
    /// one was published) with the ticks done so far; for watching a run (diagnostics, tests).
    using TickObserver = std::function<void(int64_t iterations, bool published)>;

    /// Publishes every `yieldInterval` ticks; 0 and below mean every tick.
    explicit ForceDirectedLayoutEngine(int64_t yieldInterval, TickObserver observer = {});

    int64_t yieldInterval() const noexcept { return yieldInterval_; }

    AsyncStream<GraphLayout> layout(const GraphSnapshot& snapshot, const ForceLayoutParameters& parameters,
                                    const std::optional<GraphLayout>& previous) override;

    /// Runs the whole simulation on the caller's thread and returns the settled layout; the same
    /// as the last layout of `layout` for the same inputs.
    static GraphLayout settledLayout(const GraphSnapshot& snapshot, const ForceLayoutParameters& parameters,
                                     const std::optional<GraphLayout>& previous);

private:
    int64_t yieldInterval_;
    TickObserver observer_;
};

}  // namespace daxel
