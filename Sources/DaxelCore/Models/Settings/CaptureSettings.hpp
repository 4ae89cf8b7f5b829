#pragma once
// The `capture` section of the settings: what the capture engine reads. Every tool context of
// the chat agent carries a copy.

#include <cstdint>
#include <set>
#include <string>

#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

/// What the capture engine reads.
struct CaptureSettings {
    bool isEnabled = false;
    double minimumInterval = 0;  ///< seconds between two observations of the same window
    std::set<std::string> excludedBundleIDs;
    std::set<std::string> excludedHosts;
    bool captureBrowserURLs = false;
    bool captureFocusedFields = false;
    int64_t maxCharactersPerObservation = 0;
    bool operator==(const CaptureSettings&) const = default;
};
DAXEL_RECORD(CaptureSettings, isEnabled, minimumInterval, excludedBundleIDs, excludedHosts, captureBrowserURLs,
             captureFocusedFields, maxCharactersPerObservation)

}  // namespace daxel
