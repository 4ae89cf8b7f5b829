#pragma once
// The one timing line each offline stage writes to standard error, and the printf-style number
// form of the stages' log lines.

#include <string>
#include <string_view>

#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

/// Writes "[Profiling] " + line + newline to standard error; a failed write is logged as a
/// warning on `logger`, never thrown.
void writeProfilingLine(std::string_view line, const AppLogger& logger);

/// One number in a printf format such as "%.3f".
std::string formattedNumber(const char* format, double value);

}  // namespace teglo
