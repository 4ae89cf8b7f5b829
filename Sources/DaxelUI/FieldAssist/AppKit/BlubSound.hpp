#pragma once
// Rader Ivadev's working sound: a soft two-note "blub", synthesised once per process as a mono
// WAV clip in memory, replayed every 0.9 s while a fill or an undo runs.

#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelPlatform/Sounds/SystemSounds.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace daxel::ui {

/// Lives on the main actor: start() and stop() are called there and the loop runs there.
class BlubSound {
public:
    static constexpr std::chrono::milliseconds interval{900};
    static constexpr float volume = 0.35f;

    BlubSound(MainActor& mainActor, Scheduler& scheduler, platform::SystemSounds& sounds);
    /// Stops the loop and the sound playing.
    ~BlubSound();
    BlubSound(const BlubSound&) = delete;
    BlubSound& operator=(const BlubSound&) = delete;

    /// The WAV file's bytes (44-byte header, 27,342 signed 16-bit samples at 44.1 kHz), built on
    /// first use and shared for the life of the process.
    static std::shared_ptr<const std::vector<std::uint8_t>> wavData();

    /// Starts the loop unless it runs: the first play comes on the main actor's next turn, then
    /// one every `interval`.
    void start();
    /// Ends the loop and stops the sound playing; nothing while idle.
    void stop();
    bool isRunning() const { return loop_ != nullptr; }

private:
    struct Loop {
        bool cancelled = false;
    };
    void pass(const std::shared_ptr<Loop>& loop);

    MainActor& mainActor_;
    Scheduler& scheduler_;
    platform::SystemSounds& sounds_;
    std::unique_ptr<platform::SoundPlayback> sound_;
    std::shared_ptr<Loop> loop_;
    TimerHandle wait_;
    // What the loop's posted passes hold weakly; gone with the sound.
    std::shared_ptr<BlubSound*> self_ = std::make_shared<BlubSound*>(this);
};

}  // namespace daxel::ui
