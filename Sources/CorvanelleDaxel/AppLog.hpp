#pragma once
// The application entry's log: one line per message on standard error and in the system log,
// under the bundle identifier with the category "app". Only errors and information are written.

#include <string_view>

namespace daxel::app::AppLog {

void error(std::string_view message);
void info(std::string_view message);

}  // namespace daxel::app::AppLog
