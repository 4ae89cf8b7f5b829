#pragma once
// The session's modifier-key changes from the X server: raw key events of every master device
// on the root window through XInput 2.1, listen-only (nothing is grabbed), turned into the
// (type, macOS key code, flags) triples of the key tap. Events arrive on a thread of the tap's
// own. Access means a display with XInput 2.1 or later; a dropped connection disables the tap.
// The one key it is asked to take is grabbed on the root window (with any modifiers), so the
// focused application never gets it; raw events still report it.

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "DaxelPlatform/Keys/KeyEventTap.hpp"

namespace daxel::desktop {

class XInputKeyTap final : public KeyEventTap {
public:
    XInputKeyTap();
    ~XInputKeyTap() override;

    bool install(KeyTapCallback callback) override;
    /// Reconnects a tap whose connection dropped.
    void enable() override;
    void remove() override;
    bool hasListenAccess() override;
    bool requestListenAccess() override;
    void setTakenKey(std::optional<uint16_t> macCode) override;

private:
    struct Connection;
    bool connect();
    /// Grabs the taken key on the connection's root, letting go of the one grabbed before.
    void grabTakenKeyLocked();
    void run(std::stop_token stop, Connection* connection);

    std::mutex mutex_;
    KeyTapCallback callback_;
    std::unique_ptr<Connection> connection_;
    std::optional<uint16_t> takenKey_;
    /// Connections whose thread was left to end by itself; closed with the tap.
    std::vector<std::unique_ptr<Connection>> retired_;
    std::jthread thread_;
};

}  // namespace daxel::desktop
