#pragma once
// The sentence that tells the user what one deletion of captures removed; the settings'
// exclusions and the memory explorer show it.

#include "DaxelCore/Models/Dashboard/StoreStatistics.hpp"

#include <string>

namespace daxel::ui {

/// "Deleted 3 captures, 2 derived records that relied only on them, 1 kept with less evidence."
std::string describe(const DeletionReport& report);

}  // namespace daxel::ui
