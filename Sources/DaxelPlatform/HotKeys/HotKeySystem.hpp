#pragma once
// System-wide hot keys: a chord taken exclusively under an identity (a four-character signature
// and an id), and one dispatcher that hands each press to the handlers in turn until one takes
// it, so several registrants (the global shortcuts, the fill-field key) share the presses, each
// seeing only its own signature.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace daxel {

constexpr uint32_t fourCharCode(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint32_t(uint8_t(code[3]));
}

struct HotKeyID {
    uint32_t signature = 0;
    uint32_t id = 0;
    bool operator==(const HotKeyID&) const = default;
};

using HotKeyRef = uint64_t;
using HotKeyHandlerRef = uint64_t;

class HotKeySystem {
public:
    /// Answers whether it took the press; a press nobody takes is dropped.
    using Handler = std::function<bool(HotKeyID)>;

    virtual ~HotKeySystem() = default;

    /// Takes the chord (a macOS key code and Carbon modifier mask) for `id`, exclusively: nothing
    /// comes back when another application holds it, when another registrant of this process
    /// holds it, or when the key cannot be bound here.
    virtual std::optional<HotKeyRef> registerHotKey(uint32_t keyCode, uint32_t modifiers, HotKeyID id) = 0;
    virtual void unregisterHotKey(HotKeyRef ref) = 0;

    /// Handlers are asked newest first. Main actor only.
    HotKeyHandlerRef installHandler(Handler handler);
    void removeHandler(HotKeyHandlerRef ref);

    /// Hands a press to the handlers; called on the main actor. True when one took it.
    bool dispatch(HotKeyID id);
    /// The same for a press at `serverTime` (the display server's clock, milliseconds), which
    /// `latestPressTime` then gives while the handlers run and after.
    bool dispatch(HotKeyID id, uint32_t serverTime);

    /// The display server's time of the latest press dispatched with one, 0 before any: the
    /// moment of the user's action, which a window it brings up names when it asks the window
    /// manager for the keyboard (focus-stealing prevention compares it with the focused window's).
    static uint32_t latestPressTime();

private:
    HotKeyHandlerRef nextHandler_ = 1;
    std::map<HotKeyHandlerRef, Handler> handlers_;
};

}  // namespace daxel
