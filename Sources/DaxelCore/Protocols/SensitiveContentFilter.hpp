#pragma once
// The rule that decides whether a reading of the screen may be kept, and in what form.

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Models/Runtime/FilterDecision.hpp"
#include "DaxelCore/Models/Settings/CaptureSettings.hpp"

namespace daxel {

class SensitiveContentFilter {
public:
    virtual ~SensitiveContentFilter() = default;

    /// Keep, with the copy that may be stored and the number of redactions made, or drop, with
    /// the reason. Reads nothing but its arguments and fixed rules, so the same arguments give
    /// the same decision; never fails.
    virtual FilterDecision evaluate(const CaptureObservation& observation, const CaptureSettings& settings) const = 0;

protected:
    SensitiveContentFilter() = default;
    SensitiveContentFilter(const SensitiveContentFilter&) = default;
    SensitiveContentFilter& operator=(const SensitiveContentFilter&) = default;
};

}  // namespace daxel
