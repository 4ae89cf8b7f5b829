#pragma once
// The texts the system itself inserted into other applications, remembered in memory so that
// they are not learned as the user's writing.

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/Hashing.hpp"

namespace daxel {

/// One text inserted into another application's field.
struct AIInsertion {
    std::string text;
    AppIdentity app;
    std::optional<std::string> windowTitle;
    Date insertedAt;
    bool operator==(const AIInsertion&) const = default;
};
DAXEL_HASHABLE(AIInsertion, text, app, windowTitle, insertedAt)

class AIInsertionLedger {
public:
    virtual ~AIInsertionLedger() = default;
    /// Remembers an insertion.
    virtual void record(AIInsertion insertion) = 0;
    /// The remembered insertions not older than `within` seconds at `now`, oldest first;
    /// insertions dated after `now` are always included.
    virtual std::vector<AIInsertion> recent(double within, Date now) const = 0;
};

/// Keeps the newest `limit` insertions; calls run one at a time, so a `recent` call sees all or
/// none of a concurrent `record`. Nothing is saved.
class InMemoryAIInsertionLedger final : public AIInsertionLedger {
public:
    explicit InMemoryAIInsertionLedger(std::size_t limit) : limit_(limit) {}

    void record(AIInsertion insertion) override;
    std::vector<AIInsertion> recent(double within, Date now) const override;

    std::size_t limit() const noexcept { return limit_; }

private:
    const std::size_t limit_;
    mutable std::mutex mutex_;
    std::deque<AIInsertion> items_;
};

}  // namespace daxel
