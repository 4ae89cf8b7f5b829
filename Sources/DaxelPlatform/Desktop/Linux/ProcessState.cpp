#include "DaxelPlatform/Desktop/Linux/ProcessState.hpp"

#include <signal.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace daxel::desktop::linux_desktop {

bool isProcessRunning(int32_t processID) {
    if (processID <= 0) return false;
    if (::kill(processID, 0) != 0 && errno != EPERM) return false;
    std::ifstream stat("/proc/" + std::to_string(processID) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    // The state follows the command name, which may itself hold parentheses.
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

}  // namespace daxel::desktop::linux_desktop
