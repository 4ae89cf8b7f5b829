#pragma once
// System sounds through libcanberra, from the freedesktop sound theme: each of our sound names
// plays the theme's event of the same character.

#include <mutex>
#include <optional>
#include <string_view>

#include "DaxelDictation/Sounds/SystemSounds.hpp"

struct ca_context;

namespace daxel::dictation {

class CanberraSounds final : public SystemSounds {
public:
    /// The theme's event id for a sound name ("Pop" is "message-new-instant"); none for a name
    /// the table lacks.
    static std::optional<std::string_view> eventID(std::string_view name);

    CanberraSounds();
    ~CanberraSounds() override;
    /// Does nothing for an unknown name or without a sound server.
    void play(const std::string& name) override;

private:
    std::mutex mutex_;
    ca_context* context_ = nullptr;
};

}  // namespace daxel::dictation
