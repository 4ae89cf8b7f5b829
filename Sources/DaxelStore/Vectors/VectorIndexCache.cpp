#include "DaxelStore/Vectors/VectorIndexCache.hpp"

#include <algorithm>

namespace daxel {

void SharedVectorMatrix::apply(const VectorChange& change) {
    std::unique_lock lock(lock_);
    matrix_.apply(change.target, change.vector);
    ++version_;
}

VectorIndexCache::LoadStart VectorIndexCache::beginLoad(const std::string& modelID) {
    std::lock_guard lock(mutex_);
    if (auto it = matrices_.find(modelID); it != matrices_.end()) return {it->second, generation_};
    loadsInFlight_.push_back(generation_);
    return {nullptr, generation_};
}

std::shared_ptr<SharedVectorMatrix> VectorIndexCache::finishLoad(std::optional<VectorMatrix> loaded,
                                                                 const std::string& modelID, uint64_t startedAt) {
    std::lock_guard lock(mutex_);
    if (auto it = std::find(loadsInFlight_.begin(), loadsInFlight_.end(), startedAt); it != loadsInFlight_.end())
        loadsInFlight_.erase(it);
    if (!loaded) {
        pruneHistory();
        return nullptr;
    }
    if (auto it = matrices_.find(modelID); it != matrices_.end()) {
        pruneHistory();
        return it->second;
    }
    std::vector<const VectorCacheUpdate*> since;
    for (const auto& [generation, update] : history_)
        if (generation > startedAt) since.push_back(&update);
    if (std::any_of(since.begin(), since.end(), [](const VectorCacheUpdate* u) { return u->isReset(); })) {
        pruneHistory();
        return std::make_shared<SharedVectorMatrix>(std::move(*loaded));  // serves this search only
    }
    for (const VectorCacheUpdate* update : since)
        for (const auto& change : std::get<VectorCacheUpdate::Rows>(update->value).changes)
            if (change.modelID == modelID) loaded->apply(change.target, change.vector);
    auto shared = std::make_shared<SharedVectorMatrix>(std::move(*loaded));
    matrices_.emplace(modelID, shared);
    pruneHistory();
    return shared;
}

void VectorIndexCache::apply(const VectorCacheUpdate& update) {
    std::lock_guard lock(mutex_);
    ++generation_;
    if (update.isReset()) {
        matrices_.clear();
    } else {
        for (const auto& change : std::get<VectorCacheUpdate::Rows>(update.value).changes)
            if (auto it = matrices_.find(change.modelID); it != matrices_.end()) it->second->apply(change);
    }
    if (!loadsInFlight_.empty()) history_.emplace_back(generation_, update);
}

void VectorIndexCache::pruneHistory() {
    if (loadsInFlight_.empty()) {
        history_.clear();
        return;
    }
    const uint64_t oldest = *std::min_element(loadsInFlight_.begin(), loadsInFlight_.end());
    std::erase_if(history_, [&](const auto& entry) { return entry.first <= oldest; });
}

uint64_t VectorIndexCache::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

std::shared_ptr<SharedVectorMatrix> VectorIndexCache::cachedMatrix(const std::string& modelID) const {
    std::lock_guard lock(mutex_);
    auto it = matrices_.find(modelID);
    return it == matrices_.end() ? nullptr : it->second;
}

size_t VectorIndexCache::historyCount() const {
    std::lock_guard lock(mutex_);
    return history_.size();
}

size_t VectorIndexCache::loadsInFlightCount() const {
    std::lock_guard lock(mutex_);
    return loadsInFlight_.size();
}

}  // namespace daxel
