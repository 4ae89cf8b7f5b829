#pragma once
// System sounds played by name ("Pop", "Tink"), without waiting for them to end.

#include <mutex>
#include <string>
#include <vector>

namespace daxel::dictation {

class SystemSounds {
public:
    virtual ~SystemSounds() = default;
    virtual void play(const std::string& name) = 0;
};

/// Remembers what it was asked to play.
class RecordingSounds final : public SystemSounds {
public:
    void play(const std::string& name) override {
        std::lock_guard lock(mutex_);
        played_.push_back(name);
    }
    std::vector<std::string> played() const {
        std::lock_guard lock(mutex_);
        return played_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> played_;
};

}  // namespace daxel::dictation
