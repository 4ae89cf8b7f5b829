#pragma once
// What the graph model and canvas tests share: a snapshot provider answering from a function the
// test sets (holding a call until released, on request), a layout engine whose streams the test
// feeds frame by frame, and builders of small graphs and layouts.

#include "DaxelCore/Models/Graph/GraphSnapshot.hpp"
#include "DaxelCore/Protocols/GraphLayoutEngine.hpp"
#include "DaxelCore/Protocols/GraphSnapshotProvider.hpp"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace daxel::test {

class ScriptedGraphProvider final : public GraphSnapshotProvider {
public:
    /// Answers call number `index` (0 for the first); throwing fails it. Set it before the calls.
    using Answer = std::function<GraphSnapshot(const GraphQuery&, std::size_t index)>;
    void setAnswer(Answer answer) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }
    /// Every call answers `snapshot`.
    void answerAlways(GraphSnapshot snapshot) {
        setAnswer([snapshot](const GraphQuery&, std::size_t) { return snapshot; });
    }

    GraphSnapshot graph(const GraphQuery& query) override {
        Answer handler;
        std::size_t index = 0;
        {
            std::unique_lock lock(mutex_);
            queries_.push_back(query);
            index = queries_.size() - 1;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !holding_ || released_.contains(index); });
            handler = answer_;
        }
        return handler(query, index);
    }

    /// From now on every call waits until release() names it.
    void hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    /// Lets every held call and every later one go on.
    void resume() {
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        changed_.notify_all();
    }
    /// Lets call `index` (0 for the first) go on.
    void release(std::size_t index) {
        {
            std::lock_guard lock(mutex_);
            released_.emplace(index, true);
        }
        changed_.notify_all();
    }
    void waitForCalls(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return queries_.size() >= count; });
    }
    std::vector<GraphQuery> queries() {
        std::lock_guard lock(mutex_);
        return queries_;
    }
    std::size_t calls() {
        std::lock_guard lock(mutex_);
        return queries_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Answer answer_ = [](const GraphQuery&, std::size_t) { return GraphSnapshot{}; };
    std::vector<GraphQuery> queries_;
    bool holding_ = false;
    std::map<std::size_t, bool> released_;
};

/// Each layout request opens a run whose frames the test yields.
class ScriptedLayoutEngine final : public GraphLayoutEngine {
public:
    struct Run {
        GraphSnapshot snapshot;
        std::optional<GraphLayout> previous;
        AsyncStream<GraphLayout>::Continuation continuation;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };

    AsyncStream<GraphLayout> layout(const GraphSnapshot& snapshot, const ForceLayoutParameters&,
                                    const std::optional<GraphLayout>& previous) override {
        auto made = AsyncStream<GraphLayout>::makeStream(BufferingPolicy::bufferingNewest(1));
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        made.continuation.onTermination([cancelled](StreamTermination how) {
            if (how == StreamTermination::cancelled) *cancelled = true;
        });
        std::lock_guard lock(mutex_);
        runs_.push_back(std::make_shared<Run>(Run{snapshot, previous, made.continuation, cancelled}));
        return std::move(made.stream);
    }

    std::size_t runCount() {
        std::lock_guard lock(mutex_);
        return runs_.size();
    }
    std::shared_ptr<Run> run(std::size_t index) {
        std::lock_guard lock(mutex_);
        return runs_.at(index);
    }
    std::shared_ptr<Run> last() {
        std::lock_guard lock(mutex_);
        return runs_.back();
    }

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<Run>> runs_;
};

inline GraphNodeSummary graphNode(const std::string& id, const std::string& name, int64_t degree = 0,
                                  NodeKind kind = NodeKind::person, double confidence = 0.9) {
    return GraphNodeSummary{TypedID<Node>(id), kind, name, confidence, degree, 0, Date(0), false};
}

inline GraphEdgeSummary graphEdge(const std::string& id, const std::string& from, const std::string& to,
                                  double confidence = 0.8, const char* kind = "WORKS_ON") {
    return GraphEdgeSummary{TypedID<Edge>(id), EdgeKind(kind), TypedID<Node>(from), TypedID<Node>(to), confidence};
}

inline GraphLayout graphLayout(std::map<TypedID<Node>, GraphPoint> positions, bool settled = false,
                               int64_t iterations = 4) {
    GraphLayout layout;
    layout.bounds = boundsOf(positions);
    layout.positions = std::move(positions);
    layout.isSettled = settled;
    layout.iterations = iterations;
    return layout;
}

}  // namespace daxel::test
