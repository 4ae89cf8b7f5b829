#pragma once
// The speech toolkit's logger. Each component holds one, made with a category naming it. Every
// message goes to the system log under the logger's subsystem and category; warnings and above
// are mirrored to standard error as one line:
//   [14:03:07.215] [WARN] [TegloAudio.ModelRegistry] message
// One process-wide configuration (minimum level, console mirror) governs every logger.

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace teglo {

class AppLogger {
public:
    enum class Level : int32_t { debug = 0, info = 1, notice = 2, warning = 3, error = 4, fault = 5 };

    struct Configuration {
        Level minimumLevel = Level::debug;
        bool mirrorsToConsole = true;
        bool operator==(const Configuration&) const = default;
    };

    /// The level with this raw value, none outside 0...5.
    static std::optional<Level> level(int32_t rawValue);
    /// The name a level has in console lines ("DEBUG", "INFO", "NOTICE", "WARN", "ERROR", "FAULT").
    static std::string_view consoleName(Level level);

    /// A logger under the current default subsystem.
    explicit AppLogger(std::string category);
    AppLogger(std::string subsystem, std::string category);

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    void debug(std::string_view message) const { log(Level::debug, message); }
    void info(std::string_view message) const { log(Level::info, message); }
    void notice(std::string_view message) const { log(Level::notice, message); }
    void warning(std::string_view message) const { log(Level::warning, message); }
    void error(std::string_view message) const { log(Level::error, message); }
    void fault(std::string_view message) const { log(Level::fault, message); }

    static Level minimumLevel();
    static void setMinimumLevel(Level level);
    static bool mirrorsToConsole();
    static void setMirrorsToConsole(bool mirrors);
    /// The subsystem of loggers made afterwards with a category only; "zov.azizavevazizur" at first.
    static std::string defaultSubsystem();
    static void setDefaultSubsystem(std::string subsystem);

private:
    void log(Level level, std::string_view message) const;

    std::string subsystem_;
    std::string category_;
};

inline auto operator<=>(AppLogger::Level a, AppLogger::Level b) {
    return static_cast<int32_t>(a) <=> static_cast<int32_t>(b);
}

/// A floating-point value in its shortest round-trip form, always with a fraction or exponent
/// ("48000.0", "0.5", "1e-07"), as the toolkit's log lines print rates and ratios.
std::string describeFloating(double value);

}  // namespace teglo
