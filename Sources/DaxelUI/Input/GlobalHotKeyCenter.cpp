#include "DaxelUI/Input/GlobalHotKeyCenter.hpp"

#include "DaxelUI/Input/ShortcutFormatter.hpp"

namespace daxel::ui {

GlobalHotKeyCenter::GlobalHotKeyCenter(HotKeySystem& system) : system_(system) {}

GlobalHotKeyCenter::~GlobalHotKeyCenter() {
    for (auto& [action, ref] : hotKeys_) system_.unregisterHotKey(ref);
    if (eventHandler_) system_.removeHandler(*eventHandler_);
}

bool GlobalHotKeyCenter::registerShortcut(const std::optional<KeyboardShortcut>& shortcut, Action action,
                                          std::function<void()> handler) {
    if (auto it = hotKeys_.find(action); it != hotKeys_.end()) {
        system_.unregisterHotKey(it->second);
        hotKeys_.erase(it);
    }
    handlers_.erase(action);
    if (!shortcut) return true;
    if (!eventHandler_)
        eventHandler_ = system_.installHandler([this](HotKeyID id) { return hotKeyEventHandler(id); });
    auto ref = system_.registerHotKey(shortcut->keyCode, shortcut->modifiers,
                                      HotKeyID{signature, static_cast<uint32_t>(action)});
    if (!ref) return false;
    hotKeys_.emplace(action, *ref);
    handlers_.emplace(action, std::move(handler));
    return true;
}

bool GlobalHotKeyCenter::hotKeyEventHandler(HotKeyID id) {
    if (id.signature != signature) return false;
    fire(id.id);
    return true;
}

void GlobalHotKeyCenter::fire(uint32_t id) {
    if (id < 1 || id > 3) return;
    auto it = handlers_.find(static_cast<Action>(id));
    if (it == handlers_.end() || !it->second) return;
    // The handler may register again and so replace itself.
    auto handler = it->second;
    handler();
}

HotKeyRegistration::Outcome HotKeyRegistration::apply(const ShortcutSettings& settings,
                                                      const std::optional<ShortcutSettings>& previous,
                                                      const Register& registerShortcut,
                                                      const IsReservedBySystem& isReservedBySystem) {
    using Action = GlobalHotKeyCenter::Action;
    using ShortcutFormatter::displayString;
    Outcome outcome{settings, {}, {}};

    // Panel: always registered; the only action asked about the desktop's own shortcuts.
    {
        const auto& chord = settings.togglePanel;
        const auto D = displayString(chord);
        if (registerShortcut(chord, Action::togglePanel)) {
            if (isReservedBySystem(chord))
                outcome.notices.push_back(D + " is also a macOS shortcut. Choose a different shortcut in Settings.");
        } else if (previous && previous->togglePanel != chord &&
                   registerShortcut(previous->togglePanel, Action::togglePanel)) {
            outcome.notices.push_back(D + " is reserved by another app, so Daxel still opens with " +
                                      displayString(previous->togglePanel) + ".");
            outcome.registered.togglePanel = previous->togglePanel;
        } else {
            outcome.notices.push_back(D + " is reserved by another app. Choose a different shortcut in Settings.");
            outcome.refused[Action::togglePanel] = outcome.notices.back();
        }
    }

    // Capture: optional.
    if (!settings.toggleCapture) {
        registerShortcut(std::nullopt, Action::toggleCapture);
    } else if (!registerShortcut(settings.toggleCapture, Action::toggleCapture)) {
        const auto D = displayString(*settings.toggleCapture);
        if (previous && previous->toggleCapture != settings.toggleCapture &&
            registerShortcut(previous->toggleCapture, Action::toggleCapture)) {
            outcome.notices.push_back(D + " is reserved by another app, so pausing capture " +
                                      (previous->toggleCapture ? "still uses " + displayString(*previous->toggleCapture)
                                                               : std::string("has no shortcut")) +
                                      ".");
            outcome.registered.toggleCapture = previous->toggleCapture;
        } else {
            outcome.notices.push_back(
                D + " is reserved by another app, so it doesn't pause capture. Choose a different shortcut in Settings.");
            outcome.refused[Action::toggleCapture] = outcome.notices.back();
        }
    }

    // Main window: only while enabled.
    if (settings.openMainWindowEnabled) {
        const auto& chord = settings.openMainWindow;
        if (!registerShortcut(chord, Action::openMainWindow)) {
            const auto D = displayString(chord);
            if (previous && previous->openMainWindowEnabled && previous->openMainWindow != chord &&
                registerShortcut(previous->openMainWindow, Action::openMainWindow)) {
                outcome.notices.push_back(D + " is reserved by another app, so the Daxel window still opens with " +
                                          displayString(previous->openMainWindow) + ".");
                outcome.registered.openMainWindow = previous->openMainWindow;
            } else {
                outcome.notices.push_back(D +
                                          " is reserved by another app, so it doesn't open the Daxel window. Choose a "
                                          "different shortcut in Settings.");
                outcome.refused[Action::openMainWindow] = outcome.notices.back();
            }
        }
    } else {
        registerShortcut(std::nullopt, Action::openMainWindow);
    }
    return outcome;
}

}  // namespace daxel::ui
