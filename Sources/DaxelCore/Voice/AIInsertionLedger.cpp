#include "DaxelCore/Voice/AIInsertionLedger.hpp"

namespace daxel {

void InMemoryAIInsertionLedger::record(AIInsertion insertion) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(insertion));
    while (items_.size() > limit_) items_.pop_front();
}

std::vector<AIInsertion> InMemoryAIInsertionLedger::recent(double within, Date now) const {
    std::lock_guard lock(mutex_);
    std::vector<AIInsertion> out;
    for (const auto& item : items_)
        if (now.secondsSince(item.insertedAt) <= within) out.push_back(item);
    return out;
}

}  // namespace daxel
