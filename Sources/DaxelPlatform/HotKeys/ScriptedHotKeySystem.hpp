#pragma once
// Hot keys without a desktop: chords "taken by other apps" are refused, presses are simulated.

#include "DaxelPlatform/HotKeys/HotKeySystem.hpp"

#include <set>
#include <utility>
#include <vector>

namespace daxel {

class ScriptedHotKeySystem final : public HotKeySystem {
public:
    struct Grab {
        uint32_t keyCode;
        uint32_t modifiers;
        HotKeyID id;
        bool operator==(const Grab&) const = default;
    };

    /// Chords another application holds; compared on the four modifier bits.
    void takeByOtherApp(uint32_t keyCode, uint32_t modifiers);
    void releaseByOtherApp(uint32_t keyCode, uint32_t modifiers);

    std::optional<HotKeyRef> registerHotKey(uint32_t keyCode, uint32_t modifiers, HotKeyID id) override;
    void unregisterHotKey(HotKeyRef ref) override;

    /// A press of the chord: dispatched when one of ours holds it. True when a handler took it.
    bool press(uint32_t keyCode, uint32_t modifiers);

    /// What is registered now, in registration order.
    std::vector<Grab> grabs() const;
    /// Every registration attempt, refused ones too.
    const std::vector<Grab>& attempts() const { return attempts_; }

private:
    std::set<std::pair<uint32_t, uint32_t>> otherApps_;
    std::vector<std::pair<HotKeyRef, Grab>> grabs_;
    std::vector<Grab> attempts_;
    HotKeyRef next_ = 1;
};

}  // namespace daxel
