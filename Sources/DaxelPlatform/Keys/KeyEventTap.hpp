#pragma once
// A listen-only tap on the modifier-key changes of the whole session: each change arrives as
// (type, macOS virtual key code, device-independent modifier flags), the same triples whatever
// the desktop underneath. The tap never consumes or alters an event.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace daxel::desktop {

enum class KeyTapEventType {
    flagsChanged,
    /// The system switched the tap off: it answered too slowly, or user input disabled it.
    tapDisabledByTimeout,
    tapDisabledByUserInput,
    other,
};

/// The modifier flags of a flags-changed event; a flag holds while either key of its pair is down.
namespace ModifierFlag {
inline constexpr uint64_t capsLock = 0x10000;
inline constexpr uint64_t shift = 0x20000;
inline constexpr uint64_t control = 0x40000;
inline constexpr uint64_t alternate = 0x80000;
inline constexpr uint64_t command = 0x100000;
inline constexpr uint64_t secondaryFn = 0x800000;
}  // namespace ModifierFlag

struct KeyTapEvent {
    KeyTapEventType type = KeyTapEventType::flagsChanged;
    uint16_t keyCode = 0;
    uint64_t flags = 0;
    bool operator==(const KeyTapEvent&) const = default;
};

using KeyTapCallback = std::function<void(const KeyTapEvent&)>;

class KeyEventTap {
public:
    virtual ~KeyEventTap() = default;
    /// Installs the tap, enabled; events then reach `callback` on the tap's own thread, one at a
    /// time. False when the system refuses (no access to input events). At most one tap at a time.
    virtual bool install(KeyTapCallback callback) = 0;
    /// Switches an installed tap back on after the system disabled it.
    virtual void enable() = 0;
    /// Removes the tap; no callback runs once this returns.
    virtual void remove() = 0;
    /// Whether this process may listen to input events; asks nothing.
    virtual bool hasListenAccess() = 0;
    /// Asks for listen access (which may prompt); whether it is granted now.
    virtual bool requestListenAccess() = 0;
    /// Takes the presses of one key (a macOS key code) from every application for as long as a
    /// tap is installed, or of none: a key that applications act on by themselves (Menu opens
    /// the focused one's context menu) then reaches only the tap. A tap that cannot take keys
    /// only listens.
    virtual void setTakenKey(std::optional<uint16_t> macCode) { (void)macCode; }
};

/// A tap driven by the test or the demo: access is granted or not, events are sent by hand and
/// reach the callback on the sender's thread.
class ScriptedKeyEventTap final : public KeyEventTap {
public:
    bool install(KeyTapCallback callback) override;
    void enable() override;
    void remove() override;
    bool hasListenAccess() override;
    bool requestListenAccess() override;

    void setAccess(bool granted);
    /// Delivers the event when a tap is installed; false otherwise. A disabled tap delivers
    /// nothing but the disable notice that disabled it.
    bool send(const KeyTapEvent& event);
    /// The system switches the tap off and tells it so.
    bool disable(KeyTapEventType notice = KeyTapEventType::tapDisabledByTimeout);
    bool isInstalled() const;
    bool isEnabled() const;
    int installCount() const;
    int enableCount() const;
    void setTakenKey(std::optional<uint16_t> macCode) override;
    std::optional<uint16_t> takenKey() const;

private:
    mutable std::mutex mutex_;
    KeyTapCallback callback_;
    bool access_ = true;
    bool installed_ = false;
    bool enabled_ = false;
    int installs_ = 0;
    int enables_ = 0;
    std::optional<uint16_t> takenKey_;
};

}  // namespace daxel::desktop
