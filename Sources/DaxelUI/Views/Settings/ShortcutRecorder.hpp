#pragma once
// The control that shows one global chord and records a new one. While recording, an
// application-wide event filter takes every key press the application receives, decides on it
// with `ShortcutRecorderKeys::handle` and consumes it; the filter goes with `stop()` and with the
// control. It keeps no copy of the chord: the owner passes the chord to show. The Shortcuts pane
// and the fill-field shortcut's pane both use it. GUI thread only.

#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelUI/Input/KeyCommands.hpp"

#include <QObject>
#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

class QQmlEngine;

namespace daxel::ui {

namespace ShortcutRecorderKeys {

enum class Outcome { cancel, keepRecording, record };
struct Decision {
    Outcome outcome = Outcome::keepRecording;
    std::optional<KeyboardShortcut> shortcut;
    bool operator==(const Decision&) const = default;
};

/// Escape ends recording whatever the modifiers; a chord needs Ctrl, Alt or Super and a named
/// key; anything else keeps recording.
Decision handle(uint32_t keyCode, KeyModifiers modifiers);

/// The main button's title: "Press keys…" while recording, "None" without a chord, else the chord.
std::string title(const std::optional<KeyboardShortcut>& shortcut, bool recording);
/// "Clear" is offered only when allowed, with a chord, and not while recording.
bool offersClear(bool allowsClearing, const std::optional<KeyboardShortcut>& shortcut, bool recording);

}  // namespace ShortcutRecorderKeys

/// The keys the panel handles itself, as the Shortcuts pane lists them.
struct PanelKeyRow {
    std::string_view keys, meaning;
};
const std::vector<PanelKeyRow>& panelKeyRows();

/// The recorder's state and key filter, one per control (QML type "ShortcutRecording").
class ShortcutRecording : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(bool hasShortcut READ hasShortcut WRITE setHasShortcut NOTIFY shortcutChanged)
    Q_PROPERTY(int keyCode READ keyCode WRITE setKeyCode NOTIFY shortcutChanged)
    Q_PROPERTY(int modifiers READ modifiers WRITE setModifiers NOTIFY shortcutChanged)
    Q_PROPERTY(bool allowsClearing READ allowsClearing WRITE setAllowsClearing NOTIFY shortcutChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(bool offersClear READ offersClear NOTIFY titleChanged)

public:
    explicit ShortcutRecording(QObject* parent = nullptr);
    ~ShortcutRecording() override;

    /// Makes the type known to QML engines; once per process.
    static void registerType();

    bool recording() const { return recording_; }
    bool hasShortcut() const { return hasShortcut_; }
    int keyCode() const { return static_cast<int>(keyCode_); }
    int modifiers() const { return static_cast<int>(modifiers_); }
    bool allowsClearing() const { return allowsClearing_; }
    void setHasShortcut(bool has);
    void setKeyCode(int code);
    void setModifiers(int mask);
    void setAllowsClearing(bool allows);
    QString title() const;
    bool offersClear() const;

    /// The main button: starts recording, or ends it without a change.
    Q_INVOKABLE void press();
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void clear();

    /// The decision on one key press while recording (the filter's work, callable directly).
    void keyPressed(uint32_t keyCode, KeyModifiers modifiers);

Q_SIGNALS:
    void recordingChanged();
    void shortcutChanged();
    void titleChanged();
    /// A recorded chord.
    void recorded(int keyCode, int modifiers);
    /// "Clear".
    void cleared();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<KeyboardShortcut> shortcut() const;

    bool recording_ = false;
    bool filterInstalled_ = false;
    bool hasShortcut_ = false;
    uint32_t keyCode_ = 0;
    uint32_t modifiers_ = 0;
    bool allowsClearing_ = false;
};

}  // namespace daxel::ui
