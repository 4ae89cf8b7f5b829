#pragma once
// The ledger of sends to model providers.

#include <cstdint>
#include <optional>
#include <vector>

#include "DaxelCore/Models/Transmission/OutboundTransmission.hpp"
#include "DaxelCore/Support/Date.hpp"

namespace daxel {

/// Every operation may be called from any thread, several at once; failures are thrown as
/// DaxelError.
class TransmissionLog {
public:
    virtual ~TransmissionLog() = default;

    virtual void recordTransmission(const OutboundTransmission& transmission) = 0;
    /// At most `limit` entries, newest first; only those that occurred before `before` when a
    /// time is given.
    virtual std::vector<OutboundTransmission> transmissions(int64_t limit, const std::optional<Date>& before) = 0;
};

}  // namespace daxel
