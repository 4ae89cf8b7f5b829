#include "TegloAudio/Diarizer/Offline/Utils/ProfilingLog.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace teglo {

void writeProfilingLine(std::string_view line, const AppLogger& logger) {
    const std::string text = "[Profiling] " + std::string(line) + "\n";
    if (std::fwrite(text.data(), 1, text.size(), stderr) != text.size() || std::fflush(stderr) != 0)
        logger.warning(std::string("Failed to write profiling log: ") + std::strerror(errno));
}

std::string formattedNumber(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace teglo
