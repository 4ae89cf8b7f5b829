#pragma once
// Global hot keys on X11: each chord is grabbed on the root window over an xcb connection of its
// own, together with its Caps Lock and Num Lock variants, and presses are read on a thread and
// handed to the main actor. Under Wayland the grabs fire only while an X window has focus.

#include "DaxelPlatform/HotKeys/HotKeySystem.hpp"

#include <functional>
#include <memory>
#include <string>

namespace daxel {

class X11HotKeySystem final : public HotKeySystem {
public:
    /// Runs work on the main actor, after what is queued there.
    using PostToMain = std::function<void(std::function<void()>)>;

    /// Connects to `display` ($DISPLAY when empty). Throws std::runtime_error when no X server
    /// answers.
    explicit X11HotKeySystem(PostToMain postToMain, const std::string& display = {});
    /// Gives back every grab and stops reading.
    ~X11HotKeySystem() override;
    X11HotKeySystem(const X11HotKeySystem&) = delete;
    X11HotKeySystem& operator=(const X11HotKeySystem&) = delete;

    std::optional<HotKeyRef> registerHotKey(uint32_t keyCode, uint32_t modifiers, HotKeyID id) override;
    void unregisterHotKey(HotKeyRef ref) override;

    /// The X modifier bits of a Carbon mask: command Control, option Mod1, shift Shift, control
    /// Mod4.
    static uint16_t xModifiers(uint32_t carbonModifiers);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace daxel
