#pragma once
// System sounds through libcanberra, from the freedesktop sound theme: each of our sound names
// plays the theme's event of the same character. Clips are written once each to a private file
// under $XDG_RUNTIME_DIR and played from there.

#include <memory>
#include <optional>
#include <string_view>

#include "DaxelPlatform/Sounds/SystemSounds.hpp"

namespace daxel::platform {

class CanberraSounds final : public SystemSounds {
public:
    /// The theme's event id for a sound name ("Pop" is "message-new-instant"); none for a name
    /// the table lacks.
    static std::optional<std::string_view> eventID(std::string_view name);
    /// The volume given to the sound server: decibels of the linear factor `volume`.
    static double decibels(float volume);

    CanberraSounds();
    ~CanberraSounds() override;
    /// Does nothing for an unknown name or without a sound server.
    void play(const std::string& name) override;
    /// Plays nothing without a sound server or a runtime folder to hold the clip.
    std::unique_ptr<SoundPlayback> playClip(std::shared_ptr<const std::vector<std::uint8_t>> wav,
                                            float volume) override;

    /// This object's clips and playbacks, kept by its playbacks too.
    struct Context;
    /// The process's one sound context, which every CanberraSounds plays through.
    struct SharedContext;

private:
    std::shared_ptr<Context> context_;
};

}  // namespace daxel::platform
