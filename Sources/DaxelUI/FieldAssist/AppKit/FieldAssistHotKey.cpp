#include "DaxelUI/FieldAssist/AppKit/FieldAssistHotKey.hpp"

namespace daxel::ui {

void FieldAssistHotKey::unregister() {
    if (hotKey_) system_.unregisterHotKey(*hotKey_);
    hotKey_.reset();
    action_ = nullptr;
    registered_.reset();
}

bool FieldAssistHotKey::register_(const std::optional<KeyboardShortcut>& shortcut, std::function<void()> action) {
    unregister();
    if (!shortcut) return true;
    if (!handler_) {
        handler_ = system_.installHandler([this](HotKeyID id) {
            if (id.signature != identity.signature) return false;
            if (action_) action_();
            return true;
        });
    }
    const auto ref = system_.registerHotKey(shortcut->keyCode, shortcut->modifiers, identity);
    if (!ref) return false;
    hotKey_ = ref;
    action_ = std::move(action);
    registered_ = shortcut;
    return true;
}

void FieldAssistHotKey::invalidate() {
    unregister();
    if (handler_) system_.removeHandler(*handler_);
    handler_.reset();
}

}  // namespace daxel::ui
