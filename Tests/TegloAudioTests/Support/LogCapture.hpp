#pragma once
// Installs an in-memory log backend for the life of a test and restores the logger's
// process-wide configuration afterwards.

#include <memory>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloPlatform/Log/InMemoryLogSystem.hpp"

namespace teglo::testing {

class LogCapture {
public:
    LogCapture() : log(std::make_shared<InMemoryLogSystem>()) {
        AppLogger::setMinimumLevel(AppLogger::Level::debug);
        AppLogger::setMirrorsToConsole(true);
        LogSystem::setCurrent(log);
    }
    ~LogCapture() {
        LogSystem::setCurrent(nullptr);
        AppLogger::setMinimumLevel(AppLogger::Level::debug);
        AppLogger::setMirrorsToConsole(true);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::shared_ptr<InMemoryLogSystem> log;
};

}  // namespace teglo::testing
