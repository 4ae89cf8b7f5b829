#include "TegloPlatform/Log/JournalLogSystem.hpp"

#include <systemd/sd-journal.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <system_error>

namespace teglo {

namespace {

int priority(LogType type) {
    switch (type) {
        case LogType::debug: return LOG_DEBUG;
        case LogType::info: return LOG_INFO;
        case LogType::defaultType: return LOG_NOTICE;
        case LogType::error: return LOG_ERR;
        case LogType::fault: return LOG_CRIT;
    }
    return LOG_NOTICE;
}

std::mutex currentMutex;
std::shared_ptr<LogSystem>& currentSlot() {
    static std::shared_ptr<LogSystem> slot;
    return slot;
}

}  // namespace

JournalLogSystem::JournalLogSystem() {
    struct stat st {};
    journalAvailable_ = ::stat("/run/systemd/journal/socket", &st) == 0 && S_ISSOCK(st.st_mode);
}

bool JournalLogSystem::isEnabled(LogType) const { return journalAvailable_; }

void JournalLogSystem::write(std::string_view subsystem, std::string_view category, LogType type,
                             std::string_view message) {
    if (!journalAvailable_) return;
    const std::string msg(message), ident(subsystem), cat(category);
    // A static format with the texts as arguments: a message is never read as a format.
    (void)sd_journal_send("MESSAGE=%s", msg.c_str(), "PRIORITY=%i", priority(type), "SYSLOG_IDENTIFIER=%s",
                          ident.c_str(), "TEGLO_CATEGORY=%s", cat.c_str(), nullptr);
}

void JournalLogSystem::writeStandardError(std::string_view bytes) {
    ssize_t n;
    do {
        n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw std::system_error(errno, std::generic_category());
}

void JournalLogSystem::writeStandardOutput(std::string_view bytes) {
    ssize_t n;
    do {
        n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
}

std::shared_ptr<LogSystem> LogSystem::current() {
    std::lock_guard lock(currentMutex);
    auto& slot = currentSlot();
    if (!slot) slot = std::make_shared<JournalLogSystem>();
    return slot;
}

void LogSystem::setCurrent(std::shared_ptr<LogSystem> system) {
    std::lock_guard lock(currentMutex);
    currentSlot() = std::move(system);
}

}  // namespace teglo
