#pragma once
// One in-memory matrix per embedding model for the life of the store, kept current by the
// changes of every committed write. A load that races writes is reconciled through the
// generation counter and the history of updates applied while it ran.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DaxelStore/Vectors/VectorMatrix.hpp"

namespace daxel {

/// A cached matrix shared by every search of its model, never copied for one: searches read it
/// under the shared lock; updates change it in place under the exclusive lock. `version`
/// counts the changes, so a search can tell whether rows moved between two of its reads.
class SharedVectorMatrix {
public:
    explicit SharedVectorMatrix(VectorMatrix matrix) : matrix_(std::move(matrix)) {}

    /// Runs `body(const VectorMatrix&, uint64_t version)` under the shared lock.
    template <class F>
    auto read(F&& body) const {
        std::shared_lock lock(lock_);
        return body(static_cast<const VectorMatrix&>(matrix_), version_);
    }
    void apply(const VectorChange& change);

private:
    mutable std::shared_mutex lock_;
    VectorMatrix matrix_;
    uint64_t version_ = 0;
};

class VectorIndexCache {
public:
    struct LoadStart {
        /// The cached matrix, when there is one: no load is needed.
        std::shared_ptr<SharedVectorMatrix> matrix;
        uint64_t generation = 0;
    };

    /// The cached matrix, or (recording a load in flight) the generation the load starts at.
    LoadStart beginLoad(const std::string& modelID);
    /// Ends a load begun at `startedAt`: replays the updates applied meanwhile on the loaded
    /// matrix and caches it; keeps it out of the cache when a reset came in between; answers an
    /// already cached matrix when another load finished first; none for a failed load.
    std::shared_ptr<SharedVectorMatrix> finishLoad(std::optional<VectorMatrix> loaded, const std::string& modelID,
                                                   uint64_t startedAt);
    /// Applies the changes of one committed write (or forgets every matrix) and advances the
    /// generation.
    void apply(const VectorCacheUpdate& update);

    uint64_t generation() const;
    std::shared_ptr<SharedVectorMatrix> cachedMatrix(const std::string& modelID) const;
    size_t historyCount() const;
    size_t loadsInFlightCount() const;

private:
    void pruneHistory();

    mutable std::mutex mutex_;
    uint64_t generation_ = 0;
    std::unordered_map<std::string, std::shared_ptr<SharedVectorMatrix>> matrices_;
    std::vector<std::pair<uint64_t, VectorCacheUpdate>> history_;
    std::vector<uint64_t> loadsInFlight_;
};

}  // namespace daxel
