#include "DaxelCore/Support/Log.hpp"

#include <syslog.h>

#include <mutex>
#include <string>
#include <utility>

#include "DaxelCore/Support/DaxelPaths.hpp"

namespace daxel::Log {

namespace {
std::mutex& sinkLock() {
    static std::mutex lock;
    return lock;
}

void systemLog(Level level, std::string_view category, std::string_view message) {
    static const std::string ident(DaxelPaths::bundleIdentifier);
    static std::once_flag opened;
    std::call_once(opened, [] { ::openlog(ident.c_str(), LOG_PID, LOG_USER); });
    int priority = level == Level::error ? LOG_ERR : level == Level::warning ? LOG_WARNING : LOG_INFO;
    ::syslog(priority, "[%.*s] %.*s", static_cast<int>(category.size()), category.data(),
             static_cast<int>(message.size()), message.data());
}

Sink& currentSink() {
    static Sink sink = systemLog;
    return sink;
}

void emit(Level level, std::string_view category, std::string_view message) {
    Sink sink;
    {
        std::lock_guard lock(sinkLock());
        sink = currentSink();
    }
    if (sink) sink(level, category, message);
}
}  // namespace

void info(std::string_view category, std::string_view message) { emit(Level::info, category, message); }
void warning(std::string_view category, std::string_view message) { emit(Level::warning, category, message); }
void error(std::string_view category, std::string_view message) { emit(Level::error, category, message); }

ScopedSink::ScopedSink(Sink sink) {
    std::lock_guard lock(sinkLock());
    previous_ = std::exchange(currentSink(), std::move(sink));
}

ScopedSink::~ScopedSink() {
    std::lock_guard lock(sinkLock());
    currentSink() = std::move(previous_);
}

}  // namespace daxel::Log
