#include "CorvanelleDaxel/AppLog.hpp"

#include "DaxelCore/Support/DaxelPaths.hpp"

#include <syslog.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace daxel::app::AppLog {

namespace {

void write(int priority, std::string_view level, std::string_view message) {
    static std::once_flag opened;
    static const std::string ident(DaxelPaths::bundleIdentifier);
    std::call_once(opened, [] { openlog(ident.c_str(), LOG_PID, LOG_USER); });
    const std::string line(message);
    std::fprintf(stderr, "%s [app] %.*s: %s\n", ident.c_str(), static_cast<int>(level.size()), level.data(),
                 line.c_str());
    std::fflush(stderr);
    syslog(priority, "[app] %s", line.c_str());
}

}  // namespace

void error(std::string_view message) { write(LOG_ERR, "error", message); }
void info(std::string_view message) { write(LOG_INFO, "info", message); }

}  // namespace daxel::app::AppLog
