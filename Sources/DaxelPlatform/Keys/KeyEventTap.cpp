#include "DaxelPlatform/Keys/KeyEventTap.hpp"

namespace daxel::desktop {

bool ScriptedKeyEventTap::install(KeyTapCallback callback) {
    std::lock_guard lock(mutex_);
    if (!access_ || installed_) return false;
    callback_ = std::move(callback);
    installed_ = enabled_ = true;
    ++installs_;
    return true;
}

void ScriptedKeyEventTap::enable() {
    std::lock_guard lock(mutex_);
    if (!installed_) return;
    enabled_ = true;
    ++enables_;
}

void ScriptedKeyEventTap::remove() {
    KeyTapCallback dropped;
    std::lock_guard lock(mutex_);
    dropped = std::move(callback_);
    callback_ = nullptr;
    installed_ = enabled_ = false;
}

bool ScriptedKeyEventTap::hasListenAccess() {
    std::lock_guard lock(mutex_);
    return access_;
}

bool ScriptedKeyEventTap::requestListenAccess() { return hasListenAccess(); }

void ScriptedKeyEventTap::setAccess(bool granted) {
    std::lock_guard lock(mutex_);
    access_ = granted;
}

bool ScriptedKeyEventTap::send(const KeyTapEvent& event) {
    KeyTapCallback callback;
    {
        std::lock_guard lock(mutex_);
        if (!installed_ || !enabled_) return false;
        callback = callback_;
    }
    callback(event);
    return true;
}

bool ScriptedKeyEventTap::disable(KeyTapEventType notice) {
    KeyTapCallback callback;
    {
        std::lock_guard lock(mutex_);
        if (!installed_) return false;
        enabled_ = false;
        callback = callback_;
    }
    callback(KeyTapEvent{notice, 0, 0});
    return true;
}

bool ScriptedKeyEventTap::isInstalled() const {
    std::lock_guard lock(mutex_);
    return installed_;
}
bool ScriptedKeyEventTap::isEnabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}
int ScriptedKeyEventTap::installCount() const {
    std::lock_guard lock(mutex_);
    return installs_;
}
int ScriptedKeyEventTap::enableCount() const {
    std::lock_guard lock(mutex_);
    return enables_;
}

void ScriptedKeyEventTap::setTakenKey(std::optional<uint16_t> macCode) {
    std::lock_guard lock(mutex_);
    takenKey_ = macCode;
}

std::optional<uint16_t> ScriptedKeyEventTap::takenKey() const {
    std::lock_guard lock(mutex_);
    return takenKey_;
}

}  // namespace daxel::desktop
