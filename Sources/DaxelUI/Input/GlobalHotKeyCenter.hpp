#pragma once
// The three system-wide shortcuts of the application (panel, capture, main window): registered
// under the signature "QVRK" with the action as id, their presses delivered to a handler each.
// Main actor only.

#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelPlatform/HotKeys/HotKeySystem.hpp"

#include <array>
#include <functional>
#include <map>
#include <optional>

namespace daxel::ui {

class GlobalHotKeyCenter {
public:
    enum class Action : uint32_t { togglePanel = 1, toggleCapture = 2, openMainWindow = 3 };
    static constexpr std::array<Action, 3> allActions{Action::togglePanel, Action::toggleCapture,
                                                      Action::openMainWindow};
    static constexpr uint32_t signature = fourCharCode("QVRK");

    explicit GlobalHotKeyCenter(HotKeySystem& system);
    /// Gives back every key and the press handler.
    ~GlobalHotKeyCenter();
    GlobalHotKeyCenter(const GlobalHotKeyCenter&) = delete;
    GlobalHotKeyCenter& operator=(const GlobalHotKeyCenter&) = delete;

    /// Registers the action's key, or removes it with no shortcut. The old key is gone first,
    /// whatever happens next; true when the action is now as requested.
    bool registerShortcut(const std::optional<KeyboardShortcut>& shortcut, Action action,
                          std::function<void()> handler);

    /// The press handler installed on the hot-key system: takes only presses of "QVRK".
    bool hotKeyEventHandler(HotKeyID id);

    bool isRegistered(Action action) const { return hotKeys_.contains(action); }

private:
    void fire(uint32_t id);

    HotKeySystem& system_;
    std::map<Action, HotKeyRef> hotKeys_;
    std::map<Action, std::function<void()>> handlers_;
    std::optional<HotKeyHandlerRef> eventHandler_;
};

namespace HotKeyRegistration {

struct Outcome {
    /// The set really in force after applying.
    ShortcutSettings registered;
    /// Sentences for the user, in the order they arose.
    std::vector<std::string> notices;
    /// The actions whose chord in force another application holds, each with its notice: they
    /// have no working shortcut until the user chooses another.
    std::map<GlobalHotKeyCenter::Action, std::string> refused;
    bool operator==(const Outcome&) const = default;
};

using Register = std::function<bool(const std::optional<KeyboardShortcut>&, GlobalHotKeyCenter::Action)>;
using IsReservedBySystem = std::function<bool(const KeyboardShortcut&)>;

/// Applies a whole shortcut set, falling back per action to the chord of `previous` (what the
/// last call put in force) when another application holds the new one.
Outcome apply(const ShortcutSettings& settings, const std::optional<ShortcutSettings>& previous,
              const Register& registerShortcut, const IsReservedBySystem& isReservedBySystem);

}  // namespace HotKeyRegistration

}  // namespace daxel::ui
