#pragma once
// A cooling force simulation that lays out one graph snapshot tick by tick: springs along the
// links, Barnes-Hut repulsion, a pull toward the origin, disc collisions, damping. The same
// snapshot, parameters and previous layout always give the same positions.

#include <cstdint>
#include <optional>
#include <vector>

#include "DaxelCore/GraphLayout/BarnesHutTree.hpp"
#include "DaxelCore/Models/Graph/GraphSnapshot.hpp"

namespace daxel {

class ForceSimulation {
public:
    struct Link {
        int32_t source = 0;  ///< the smaller node index
        int32_t target = 0;  ///< the larger node index
        double distance = 0;
        double strength = 0;
        double bias = 0;  ///< the share of the correction taken by the target
        bool operator==(const Link&) const = default;
    };

    static constexpr double alphaMinimum = 0.001;

    ForceSimulation(const GraphSnapshot& snapshot, const ForceLayoutParameters& parameters,
                    const std::optional<GraphLayout>& previous = std::nullopt);

    /// One step; returns the mean distance moved per node. Does nothing and returns 0 with no
    /// nodes or once settled.
    double tick();
    void runToCompletion();
    GraphLayout layout() const;

    const std::vector<TypedID<Node>>& ids() const { return ids_; }
    const std::vector<double>& x() const { return x_; }
    const std::vector<double>& y() const { return y_; }
    const std::vector<double>& radii() const { return radii_; }
    const std::vector<bool>& seeded() const { return seeded_; }
    const std::vector<Link>& links() const { return links_; }
    const ForceLayoutParameters& parameters() const { return parameters_; }
    double alpha() const { return alpha_; }
    double alphaDecay() const { return alphaDecay_; }
    int64_t iterations() const { return iterations_; }
    double lastMeanDisplacement() const { return lastMeanDisplacement_; }
    bool isSettled() const { return isSettled_; }
    size_t nodeCount() const { return ids_.size(); }

private:
    std::vector<TypedID<Node>> ids_;
    std::vector<double> x_, y_;
    std::vector<double> radii_;
    std::vector<bool> seeded_;
    ForceLayoutParameters parameters_;
    double alpha_ = 1;
    int64_t iterations_ = 0;
    double lastMeanDisplacement_;
    bool isSettled_ = false;
    std::vector<double> vx_, vy_;
    std::vector<Link> links_;
    BarnesHutTree tree_;
    CollisionGrid collisionGrid_;
    std::vector<double> predictedX_, predictedY_;
    std::vector<double> paddedRadii_;
    double alphaDecay_ = 0;
};

}  // namespace daxel
