#include "TegloAudio/Shared/AppLogger.hpp"

#include <charconv>
#include <mutex>
#include <system_error>

#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "TegloPlatform/Log/LogSystem.hpp"

namespace teglo {

namespace {

struct ConfigurationBox {
    std::mutex lock;
    AppLogger::Configuration value;
};

ConfigurationBox& configuration() {
    // Created once on first use and never destroyed, so loggers stay usable during exit.
    static ConfigurationBox* box = new ConfigurationBox();
    return *box;
}

std::string& defaultSubsystemSlot() {
    static std::string* subsystem = new std::string("zov.azizavevazizur");
    return *subsystem;
}

LogType logType(AppLogger::Level level) {
    switch (level) {
        case AppLogger::Level::debug: return LogType::debug;
        case AppLogger::Level::info: return LogType::info;
        case AppLogger::Level::notice: return LogType::defaultType;
        case AppLogger::Level::warning:
        case AppLogger::Level::error: return LogType::error;
        case AppLogger::Level::fault: return LogType::fault;
    }
    return LogType::defaultType;
}

}  // namespace

std::optional<AppLogger::Level> AppLogger::level(int32_t rawValue) {
    if (rawValue < 0 || rawValue > 5) return std::nullopt;
    return static_cast<Level>(rawValue);
}

std::string_view AppLogger::consoleName(Level level) {
    switch (level) {
        case Level::debug: return "DEBUG";
        case Level::info: return "INFO";
        case Level::notice: return "NOTICE";
        case Level::warning: return "WARN";
        case Level::error: return "ERROR";
        case Level::fault: return "FAULT";
    }
    return "";
}

AppLogger::AppLogger(std::string category) : AppLogger(defaultSubsystem(), std::move(category)) {}

AppLogger::AppLogger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

AppLogger::Level AppLogger::minimumLevel() {
    auto& c = configuration();
    std::lock_guard lock(c.lock);
    return c.value.minimumLevel;
}

void AppLogger::setMinimumLevel(Level level) {
    auto& c = configuration();
    std::lock_guard lock(c.lock);
    c.value.minimumLevel = level;
}

bool AppLogger::mirrorsToConsole() {
    auto& c = configuration();
    std::lock_guard lock(c.lock);
    return c.value.mirrorsToConsole;
}

void AppLogger::setMirrorsToConsole(bool mirrors) {
    auto& c = configuration();
    std::lock_guard lock(c.lock);
    c.value.mirrorsToConsole = mirrors;
}

std::string AppLogger::defaultSubsystem() { return defaultSubsystemSlot(); }

void AppLogger::setDefaultSubsystem(std::string subsystem) { defaultSubsystemSlot() = std::move(subsystem); }

void AppLogger::log(Level level, std::string_view message) const {
    Configuration config;
    {
        auto& c = configuration();
        std::lock_guard lock(c.lock);
        config = c.value;
    }
    if (level < config.minimumLevel) return;

    auto system = LogSystem::current();
    const LogType type = logType(level);
    if (system->isEnabled(type)) system->write(subsystem_, category_, type, message);

    if (!config.mirrorsToConsole || level < Level::warning) return;
    std::string line = "[";
    line += daxel::formatDate(daxel::Date::systemNow(), "HH:mm:ss.SSS", daxel::TimeZone::current());
    line += "] [";
    line += consoleName(level);
    line += "] [TegloAudio.";
    line += category_;
    line += "] ";
    line += message;
    line += "\n";
    try {
        system->writeStandardError(line);
    } catch (const std::system_error& e) {
        system->writeStandardOutput("Failed to write to stderr: " + e.code().message() + "\n");
    } catch (const std::exception& e) {
        system->writeStandardOutput(std::string("Failed to write to stderr: ") + e.what() + "\n");
    }
}

std::string describeFloating(double value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    std::string text(buf, ec == std::errc() ? end : buf);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";  // "nan"/"inf" stay as they are
    return text;
}

}  // namespace teglo
