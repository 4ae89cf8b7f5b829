#include "DaxelUI/Views/Settings/ShortcutRecorder.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/AppKit/QtKeyEvents.hpp"
#include "DaxelUI/Input/ShortcutFormatter.hpp"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>

#include <mutex>

namespace daxel::ui {

namespace {
constexpr uint32_t escapeKeyCode = 53;
constexpr uint32_t chordModifierMask = 0x1900;  // command, option, control
}  // namespace

ShortcutRecorderKeys::Decision ShortcutRecorderKeys::handle(uint32_t keyCode, KeyModifiers modifiers) {
    if (keyCode == escapeKeyCode) return {Outcome::cancel, std::nullopt};
    const uint32_t mask = ShortcutFormatter::carbonModifiers(modifiers);
    if ((mask & chordModifierMask) == 0) return {};
    if (!ShortcutFormatter::keyName(keyCode)) return {};
    return {Outcome::record, KeyboardShortcut{keyCode, mask}};
}

std::string ShortcutRecorderKeys::title(const std::optional<KeyboardShortcut>& shortcut, bool recording) {
    if (recording) return "Press keys\u2026";
    if (!shortcut) return "None";
    return ShortcutFormatter::displayString(*shortcut);
}

bool ShortcutRecorderKeys::offersClear(bool allowsClearing, const std::optional<KeyboardShortcut>& shortcut,
                                       bool recording) {
    return allowsClearing && shortcut.has_value() && !recording;
}

const std::vector<PanelKeyRow>& panelKeyRows() {
    // The keys the panel's chat answers to, and no others.
    static const std::vector<PanelKeyRow> rows{
        {"\u21A9", "Send the message"},
        {"\u2191", "Edit your last message (in an empty message field)"},
        {"Ctrl+K", "Chat history"},
        {"Ctrl+N", "New chat"},
        {"Ctrl+Shift+O", "Open the chat in a window"},
        {"Ctrl+.", "Stop the answer"},
        {"Esc", "Back, then close"},
    };
    return rows;
}

ShortcutRecording::ShortcutRecording(QObject* parent) : QObject(parent) {}

ShortcutRecording::~ShortcutRecording() { stop(); }

void ShortcutRecording::registerType() {
    static std::once_flag once;
    std::call_once(once, [] { qmlRegisterType<ShortcutRecording>("Daxel.Settings", 1, 0, "ShortcutRecording"); });
}

void ShortcutRecording::setHasShortcut(bool has) {
    if (has == hasShortcut_) return;
    hasShortcut_ = has;
    Q_EMIT shortcutChanged();
    Q_EMIT titleChanged();
}

void ShortcutRecording::setKeyCode(int code) {
    if (static_cast<uint32_t>(code) == keyCode_) return;
    keyCode_ = static_cast<uint32_t>(code);
    Q_EMIT shortcutChanged();
    Q_EMIT titleChanged();
}

void ShortcutRecording::setModifiers(int mask) {
    if (static_cast<uint32_t>(mask) == modifiers_) return;
    modifiers_ = static_cast<uint32_t>(mask);
    Q_EMIT shortcutChanged();
    Q_EMIT titleChanged();
}

void ShortcutRecording::setAllowsClearing(bool allows) {
    if (allows == allowsClearing_) return;
    allowsClearing_ = allows;
    Q_EMIT shortcutChanged();
    Q_EMIT titleChanged();
}

std::optional<KeyboardShortcut> ShortcutRecording::shortcut() const {
    if (!hasShortcut_) return std::nullopt;
    return KeyboardShortcut{keyCode_, modifiers_};
}

QString ShortcutRecording::title() const { return displayQString(ShortcutRecorderKeys::title(shortcut(), recording_)); }

bool ShortcutRecording::offersClear() const {
    return ShortcutRecorderKeys::offersClear(allowsClearing_, shortcut(), recording_);
}

void ShortcutRecording::press() {
    if (recording_) stop();
    else start();
}

void ShortcutRecording::start() {
    if (recording_) return;
    recording_ = true;
    if (auto* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        filterInstalled_ = true;
    }
    Q_EMIT recordingChanged();
    Q_EMIT titleChanged();
}

void ShortcutRecording::stop() {
    if (filterInstalled_) {
        if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
        filterInstalled_ = false;
    }
    if (!recording_) return;
    recording_ = false;
    Q_EMIT recordingChanged();
    Q_EMIT titleChanged();
}

void ShortcutRecording::clear() {
    if (offersClear()) Q_EMIT cleared();
}

void ShortcutRecording::keyPressed(uint32_t keyCode, KeyModifiers modifiers) {
    if (!recording_) return;
    const auto decision = ShortcutRecorderKeys::handle(keyCode, modifiers);
    switch (decision.outcome) {
        case ShortcutRecorderKeys::Outcome::cancel: stop(); return;
        case ShortcutRecorderKeys::Outcome::keepRecording: return;
        case ShortcutRecorderKeys::Outcome::record:
            Q_EMIT recorded(static_cast<int>(decision.shortcut->keyCode), static_cast<int>(decision.shortcut->modifiers));
            stop();
            return;
    }
}

bool ShortcutRecording::eventFilter(QObject* watched, QEvent* event) {
    if (!recording_) return QObject::eventFilter(watched, event);
    // A control taken off the screen (its pane closed, its deletion still pending) records
    // nothing more: it stops and the key goes on as usual.
    if (auto* control = qobject_cast<QQuickItem*>(parent()); control && (!control->window() || !control->isVisible())) {
        stop();
        return QObject::eventFilter(watched, event);
    }
    const auto type = event->type();
    // Qt offers a press as a shortcut first; taking that too keeps the window's own shortcuts from
    // firing while recording.
    if (type == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return QObject::eventFilter(watched, event);
    // A press reaches the filter once per object on its way (window, then item): decide on it
    // only at the window, and consume it everywhere.
    if (type == QEvent::KeyPress && watched->isWindowType()) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (auto press = keyPress(key)) keyPressed(press->keyCode, press->modifiers);
    }
    return true;
}

}  // namespace daxel::ui
