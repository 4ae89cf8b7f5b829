#include "DaxelDictation/Sounds/CanberraSounds.hpp"

#include <canberra.h>

#include <array>
#include <utility>

namespace daxel::dictation {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 2> table{{
    {"Pop", "message-new-instant"},
    {"Tink", "complete"},
}};

}  // namespace

std::optional<std::string_view> CanberraSounds::eventID(std::string_view name) {
    for (const auto& [sound, event] : table)
        if (sound == name) return event;
    return std::nullopt;
}

CanberraSounds::CanberraSounds() {
    if (ca_context_create(&context_) != CA_SUCCESS) context_ = nullptr;
    if (context_) ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "corvan-daxel", nullptr);
}

CanberraSounds::~CanberraSounds() {
    if (context_) ca_context_destroy(context_);
}

void CanberraSounds::play(const std::string& name) {
    const auto event = eventID(name);
    std::lock_guard lock(mutex_);
    if (!event || !context_) return;
    const std::string id(*event);
    ca_context_play(context_, 0, CA_PROP_EVENT_ID, id.c_str(), CA_PROP_EVENT_DESCRIPTION, name.c_str(), nullptr);
}

}  // namespace daxel::dictation
