#pragma once
// The display-top panel's window on X11: a frameless tool window above the others on every
// desktop, out of the task bar and pager, that takes the keyboard only while the controller lets
// it. It hosts qml/DaxelRoot.qml, reports hover over the pill's rectangle, takes clicks only
// inside the pill's outline (X Shape input region; also the bounding region without a
// compositor), maps panel keys, reports every key to the key monitor, and tells of screen changes
// and of giving up the keyboard. Main thread only.

#include "DaxelUI/AppKit/PanelWindow.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/ViewModels/DaxelViewModel/DaxelViewModel.hpp"
#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"
#include "DaxelUI/Views/Shared/DaxelLayoutModel.hpp"

#include <QAbstractNativeEventFilter>
#include <QQuickView>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <optional>

class QScreen;

namespace daxel::ui {

class DaxelRootAdapter;
class DictationPillAdapter;
class FilesPanelAdapter;
class PillStatusAdapter;
class ReminderAlertAdapter;

class QtPanelWindow final : public QQuickView, public PanelWindow, private QAbstractNativeEventFilter {
    Q_OBJECT

public:
    QtPanelWindow(DaxelViewModel& model, DaxelLayoutModel& layout, MainActor& main,
                  std::shared_ptr<AccessibilityPreferences> preferences, std::shared_ptr<const WallClock> clock);
    ~QtPanelWindow() override;

    /// A factory for the controller.
    static std::unique_ptr<PanelWindow> make(DaxelViewModel& model, DaxelLayoutModel& layout, MainActor& main,
                                             std::shared_ptr<AccessibilityPreferences> preferences,
                                             std::shared_ptr<const WallClock> clock);
    /// The Qt screen a snapshot describes, or the primary screen.
    static QScreen* qtScreen(const ScreenDescriptor& screen);

    // PanelWindow
    void setFrame(const ScreenRect& frame) override;
    void orderFront() override;
    void orderOut() override;
    void setAllowsKey(bool allows) override;
    bool isKey() const override;
    void makeKeyAndOrderFront() override;
    void resignKey() override;
    void setHoverRect(const ScreenRect& rect) override;
    std::optional<PanelPoint> pointer() const override;
    std::vector<ScreenDescriptor> screens() const override;
    std::optional<ScreenDescriptor> mainScreen() const override;
    bool applicationHasKeyWindow() const override;
    void presentationChanged() override;

    bool isHovering() const { return hover_.isHovering(); }
    /// The clickable region of the window (window coordinates).
    const QRegion& inputRegion() const { return inputRegion_; }
    DaxelRootAdapter& rootAdapter() const { return *root_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// With no window manager nothing keeps the panel above the others: it watches the root's
    /// children and raises itself whenever another one is mapped or restacked. It also hears the
    /// window manager's offers of the keyboard.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void watchRootStacking();
    bool isManaged() const;
    void watchScreen(QScreen* screen);
    void screensChanged();
    void applyInputShape();
    void applyDesktopHints();
    bool interceptKey(QKeyEvent& event);
    /// Gives the keyboard of the open panel's items to the window's root item.
    void releaseContentFocus();

    DaxelViewModel& model_;
    DaxelLayoutModel& layout_;
    std::unique_ptr<DaxelRootAdapter> root_;
    std::unique_ptr<PillStatusAdapter> pill_;
    std::unique_ptr<DictationPillAdapter> dictation_;
    std::unique_ptr<ReminderAlertAdapter> reminder_;
    std::unique_ptr<FilesPanelAdapter> files_;
    PanelHover hover_;
    QRegion inputRegion_;
    Observation metricsWatch_;
    Observation phaseWatch_;
    bool watchingRoot_ = false;
    /// The X window that had the keyboard when the panel took it (0 for none).
    uint32_t focusBeforeKey_ = 0;
    /// The window the window manager had active then (0 for none or no manager).
    uint32_t activeBeforeKey_ = 0;
    /// Between asking for the keyboard and giving it up (or hiding).
    bool wantsKey_ = false;
    /// The display server's time of the latest key or button the window had.
    uint32_t lastInputTime_ = 0;
    /// The time of the window manager's latest offer of the keyboard (WM_TAKE_FOCUS), made while
    /// the panel took none; none since the panel last asked for the keyboard or gave it up.
    std::optional<uint32_t> focusOffer_;
    bool filtering_ = false;
};

}  // namespace daxel::ui
