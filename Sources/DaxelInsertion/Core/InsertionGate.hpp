#pragma once
// The authorizations an inserter has used, each remembered for 240 seconds after its use.

#include <map>

#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/UUID.hpp"

namespace daxel::insertion {

struct InsertionGate {
    static constexpr double retention = 240;

    std::map<UUID, Date> consumed;  ///< authorization id to the time it was used

    /// Keeps only the entries used less than 240 seconds before `now`.
    void pruneConsumed(Date now) {
        std::erase_if(consumed, [&](const auto& e) { return !(now.secondsSince(e.second) < retention); });
    }
    bool operator==(const InsertionGate&) const = default;
};

}  // namespace daxel::insertion
