#include "TegloPlatform/Log/InMemoryLogSystem.hpp"

#include <system_error>

namespace teglo {

bool InMemoryLogSystem::isEnabled(LogType type) const {
    std::lock_guard lock(mutex_);
    return !disabled_.contains(type);
}

void InMemoryLogSystem::write(std::string_view subsystem, std::string_view category, LogType type,
                              std::string_view message) {
    std::lock_guard lock(mutex_);
    entries_.push_back({std::string(subsystem), std::string(category), type, std::string(message)});
}

void InMemoryLogSystem::writeStandardError(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    if (stderrError_ != 0) throw std::system_error(stderrError_, std::generic_category());
    stderrWrites_.emplace_back(bytes);
}

void InMemoryLogSystem::writeStandardOutput(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    stdout_.append(bytes);
}

void InMemoryLogSystem::disable(LogType type) {
    std::lock_guard lock(mutex_);
    disabled_.insert(type);
}

void InMemoryLogSystem::failStandardError(int error) {
    std::lock_guard lock(mutex_);
    stderrError_ = error;
}

std::vector<InMemoryLogSystem::Entry> InMemoryLogSystem::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> InMemoryLogSystem::standardErrorWrites() const {
    std::lock_guard lock(mutex_);
    return stderrWrites_;
}

std::string InMemoryLogSystem::standardOutput() const {
    std::lock_guard lock(mutex_);
    return stdout_;
}

std::vector<std::string> InMemoryLogSystem::messagesContaining(std::string_view text) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& e : entries_)
        if (e.message.find(text) != std::string::npos) out.push_back(e.message);
    return out;
}

}  // namespace teglo
