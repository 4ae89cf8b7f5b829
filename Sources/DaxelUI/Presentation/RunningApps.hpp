#pragma once
// The running applications a settings pane offers to pick from.
#include "DaxelPlatform/Desktop/Desktop.hpp"

#include <string>
#include <vector>

namespace daxel::ui {

/// One running application offered in a menu: the name shown and its identifier.
struct RunningAppEntry {
    std::string name;
    std::string bundleID;
    bool operator==(const RunningAppEntry&) const = default;
};

/// The ordinary (regular) applications among `running` that have an identifier other than
/// `ownID`, each under its localised name (else the identifier), sorted by name regardless of case,
/// equal names in the desktop's order.
std::vector<RunningAppEntry> offeredRunningApps(const std::vector<desktop::RunningApplication>& running,
                                                const std::string& ownID);

}  // namespace daxel::ui
