#pragma once
// Where the capture engine hands every observation over for processing.

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"

namespace daxel {

class ObservationSink {
public:
    virtual ~ObservationSink() = default;

    /// Takes the observation over for processing. Never fails.
    virtual void ingest(const CaptureObservation& observation) = 0;
};

}  // namespace daxel
