#pragma once
// The fill shortcut: one exclusive hot-key registration under the identity ("ZQFA", 1) on the
// application's hot-key system, and one handler that takes every "ZQFA" press for its action.

#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelPlatform/HotKeys/HotKeySystem.hpp"

#include <functional>
#include <optional>

namespace daxel::ui {

class FieldAssistHotKey {
public:
    static constexpr HotKeyID identity{fourCharCode("ZQFA"), 1};

    explicit FieldAssistHotKey(HotKeySystem& system) : system_(system) {}
    ~FieldAssistHotKey() { invalidate(); }
    FieldAssistHotKey(const FieldAssistHotKey&) = delete;
    FieldAssistHotKey& operator=(const FieldAssistHotKey&) = delete;

    /// Drops the current registration, then takes `shortcut` (nothing for none, which succeeds);
    /// false when another holder has the chord, leaving nothing registered.
    bool register_(const std::optional<KeyboardShortcut>& shortcut, std::function<void()> action);
    /// Drops the registration and the handler.
    void invalidate();
    const std::optional<KeyboardShortcut>& registered() const { return registered_; }

private:
    void unregister();

    HotKeySystem& system_;
    std::optional<HotKeyRef> hotKey_;
    std::optional<HotKeyHandlerRef> handler_;
    std::function<void()> action_;
    std::optional<KeyboardShortcut> registered_;
};

}  // namespace daxel::ui
