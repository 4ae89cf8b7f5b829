#pragma once
// System sounds played by name ("Pop", "Tink"), without waiting for them to end, and short WAV
// clips of our own played at a volume.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace daxel::platform {

/// A clip that was started. Dropping the handle lets the clip play on; stop() ends it early
/// (nothing once it has ended).
class SoundPlayback {
public:
    virtual ~SoundPlayback() = default;
    virtual void stop() = 0;
};

class SystemSounds {
public:
    virtual ~SystemSounds() = default;
    virtual void play(const std::string& name) = 0;
    /// Plays the bytes of a WAV file at `volume` (0 silent … 1 full). Returns a handle even when
    /// nothing could be played.
    virtual std::unique_ptr<SoundPlayback> playClip(std::shared_ptr<const std::vector<std::uint8_t>> wav,
                                                    float volume) = 0;
};

/// Remembers what it was asked to play and which clips were stopped.
class RecordingSounds final : public SystemSounds {
public:
    struct ClipPlay {
        std::size_t bytes = 0;
        float volume = 0;
        bool stopped = false;
        bool operator==(const ClipPlay&) const = default;
    };

    void play(const std::string& name) override {
        std::lock_guard lock(state_->mutex);
        played_.push_back(name);
    }
    std::unique_ptr<SoundPlayback> playClip(std::shared_ptr<const std::vector<std::uint8_t>> wav,
                                            float volume) override {
        std::lock_guard lock(state_->mutex);
        state_->clips.push_back({wav ? wav->size() : 0, volume, false});
        return std::make_unique<Playback>(state_, state_->clips.size() - 1);
    }
    std::vector<std::string> played() const {
        std::lock_guard lock(state_->mutex);
        return played_;
    }
    std::vector<ClipPlay> clips() const {
        std::lock_guard lock(state_->mutex);
        return state_->clips;
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<ClipPlay> clips;
    };
    class Playback final : public SoundPlayback {
    public:
        Playback(std::shared_ptr<State> state, std::size_t index) : state_(std::move(state)), index_(index) {}
        void stop() override {
            std::lock_guard lock(state_->mutex);
            state_->clips[index_].stopped = true;
        }

    private:
        std::shared_ptr<State> state_;
        std::size_t index_;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::vector<std::string> played_;  // guarded by state_->mutex
};

}  // namespace daxel::platform
