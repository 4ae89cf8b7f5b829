#pragma once
// Asked before anything is sent to a model provider.

#include <stop_token>

#include "DaxelCore/Models/Transmission/OutboundTransmission.hpp"

namespace daxel {

/// May be called from any thread, several at once; never fails.
class OutboundDataGate {
public:
    virtual ~OutboundDataGate() = default;

    /// True when the send may go ahead, false when it must not be sent. The answer may wait for
    /// the user; a stop on `token` ends the wait with false.
    virtual bool authorize(const OutboundPreview& preview, std::stop_token token) = 0;
};

}  // namespace daxel
