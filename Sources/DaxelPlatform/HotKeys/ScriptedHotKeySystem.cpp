#include "DaxelPlatform/HotKeys/ScriptedHotKeySystem.hpp"

#include "DaxelPlatform/HotKeys/KeyTable.hpp"

#include <algorithm>

namespace daxel {

namespace {
constexpr uint32_t chordBits = CarbonModifier::chordMask;
}

void ScriptedHotKeySystem::takeByOtherApp(uint32_t keyCode, uint32_t modifiers) {
    otherApps_.insert({keyCode, modifiers & chordBits});
}

void ScriptedHotKeySystem::releaseByOtherApp(uint32_t keyCode, uint32_t modifiers) {
    otherApps_.erase({keyCode, modifiers & chordBits});
}

std::optional<HotKeyRef> ScriptedHotKeySystem::registerHotKey(uint32_t keyCode, uint32_t modifiers, HotKeyID id) {
    attempts_.push_back({keyCode, modifiers, id});
    const std::pair chord{keyCode, modifiers & chordBits};
    if (otherApps_.contains(chord)) return std::nullopt;
    for (auto& [ref, grab] : grabs_)
        if (std::pair{grab.keyCode, grab.modifiers & chordBits} == chord) return std::nullopt;
    auto ref = next_++;
    grabs_.push_back({ref, {keyCode, modifiers, id}});
    return ref;
}

void ScriptedHotKeySystem::unregisterHotKey(HotKeyRef ref) {
    std::erase_if(grabs_, [&](const auto& entry) { return entry.first == ref; });
}

bool ScriptedHotKeySystem::press(uint32_t keyCode, uint32_t modifiers) {
    for (auto& [ref, grab] : grabs_)
        if (grab.keyCode == keyCode && (grab.modifiers & chordBits) == (modifiers & chordBits))
            return dispatch(grab.id);
    return false;
}

std::vector<ScriptedHotKeySystem::Grab> ScriptedHotKeySystem::grabs() const {
    std::vector<Grab> out;
    for (auto& [ref, grab] : grabs_) out.push_back(grab);
    return out;
}

}  // namespace daxel
