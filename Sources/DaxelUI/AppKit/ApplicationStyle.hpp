#pragma once
// The look of the windows' standard controls. Qt Quick's Fusion style fits a Linux desktop and
// follows the palette, but its hover and pressed faces step only a few percent from rest, which a
// dark palette's button colour makes invisible. The application's own style draws Fusion with
// shades that read in either palette; every program that shows the windows selects it before it
// loads their first view.

#include <QObject>
#include <QTimer>

#include <chrono>

namespace daxel::ui::ApplicationStyle {

/// The style's name, as Qt Quick Controls knows it.
inline constexpr const char* name = "DaxelStyle";
/// Makes the application's style the one Qt Quick Controls draw with. Call before the first view
/// that imports the controls is loaded; a later call changes nothing already loaded.
void select();

/// A blinking caret shows where typing goes while the user types. Left alone it blinks on for
/// good, and every blink draws the whole window again, which on a machine that draws in software
/// costs a few percent of a core for as long as the window stays open. As GTK's desktops do, the
/// caret stops blinking (it stays shown) once the application has had no key or mouse input for
/// a while, and the first key, click or wheel turn, or a field or window taking the focus, lets
/// it blink again at the flash time it had.
class RestingCaret final : public QObject {
public:
    /// The quiet span after which GTK's desktops stop the caret (their blink timeout).
    static constexpr std::chrono::milliseconds desktopSpan{10'000};

    /// Watches the application's input from now on; the span runs from now. Needs the GUI
    /// application object.
    explicit RestingCaret(std::chrono::milliseconds span = desktopSpan, QObject* parent = nullptr);
    /// Leaves the caret blinking as it did.
    ~RestingCaret() override;
    RestingCaret(const RestingCaret&) = delete;
    RestingCaret& operator=(const RestingCaret&) = delete;

    /// Whether the caret is held still now.
    bool resting() const { return resting_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rest();
    void wake();

    QTimer quiet_;
    int flashTime_ = 0;
    bool resting_ = false;
};

/// Lets the application's caret rest after the desktop's quiet span. Call once the GUI
/// application object exists; a second call changes nothing.
void restCaretWhenIdle();

}  // namespace daxel::ui::ApplicationStyle
