#pragma once
// Whether another process of this session still runs.

#include <cstdint>

namespace daxel::desktop::linux_desktop {

/// The process exists and has not ended as a zombie.
bool isProcessRunning(int32_t processID);

}  // namespace daxel::desktop::linux_desktop
