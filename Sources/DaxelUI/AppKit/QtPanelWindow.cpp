#include "DaxelUI/AppKit/QtPanelWindow.hpp"
#include "DaxelPlatform/HotKeys/HotKeySystem.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/AppKit/QtScreens.hpp"
#include "DaxelUI/AppKit/X11WindowShape.hpp"
#include "DaxelUI/Views/Daxel/DaxelRootView.hpp"
#include "DaxelUI/Views/Daxel/DictationPillAdapter.hpp"
#include "DaxelUI/Views/Daxel/FilesPanelAdapter.hpp"
#include "DaxelUI/Views/Daxel/PillStatusAdapter.hpp"
#include "DaxelUI/Views/Daxel/ReminderAlertAdapter.hpp"
#include "DaxelUI/Views/Shared/DaxelShape.hpp"
#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainterPath>
#include <QPlatformSurfaceEvent>
#include <QQmlContext>
#include <QQuickItem>
#include <QScreen>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>


namespace daxel::ui {

namespace {

xcb_connection_t* panelConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

constexpr Qt::WindowFlags panelIdleFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                      Qt::NoDropShadowWindowHint | Qt::WindowDoesNotAcceptFocus;

QPainterPath panelOutline(const DaxelShape& shape, const ScreenRect& rect) {
    QPainterPath path;
    for (const PathElement& e : shape.path(rect.x, rect.y, rect.width, rect.height)) {
        switch (e.kind) {
            case PathElement::Kind::move: path.moveTo(e.x, e.y); break;
            case PathElement::Kind::line: path.lineTo(e.x, e.y); break;
            case PathElement::Kind::quad: path.quadTo(e.controlX, e.controlY, e.x, e.y); break;
            case PathElement::Kind::close: path.closeSubpath(); break;
        }
    }
    return path;
}

/// The name the running window manager gives its check window ("Xfwm4", "Openbox", …), empty without one.
std::string windowManagerName(xcb_ewmh_connection_t& ewmh) {
    xcb_window_t manager = XCB_WINDOW_NONE;
    if (!xcb_ewmh_get_supporting_wm_check_reply(&ewmh, xcb_ewmh_get_supporting_wm_check(&ewmh, ewmh.screens[0]->root),
                                                &manager, nullptr) ||
        manager == XCB_WINDOW_NONE)
        return {};
    xcb_ewmh_get_utf8_strings_reply_t name;
    if (!xcb_ewmh_get_wm_name_reply(&ewmh, xcb_ewmh_get_wm_name(&ewmh, manager), &name, nullptr)) return {};
    std::string result(name.strings, name.strings_len);
    xcb_ewmh_get_utf8_strings_reply_wipe(&name);
    return result;
}

}  // namespace

QtPanelWindow::QtPanelWindow(DaxelViewModel& model, DaxelLayoutModel& layout, MainActor& main,
                             std::shared_ptr<AccessibilityPreferences> preferences,
                             std::shared_ptr<const WallClock> clock)
    : model_(model), layout_(layout), hover_([this](bool hovering) {
          if (onHoverChange) onHoverChange(hovering);
      }) {
    setObjectName("daxelPanel");
    setTitle("Daxel");
    setFlags(panelIdleFlags);
    setColor(Qt::transparent);
    QSurfaceFormat format = this->format();
    format.setAlphaBufferSize(8);
    setFormat(format);
    setResizeMode(QQuickView::SizeRootObjectToView);
    resize(200, 32);

    // Closing, the item with the keyboard goes with the open panel's content, and the keyboard
    // would fall back to the content's loader (a focus scope) while this window still has it: a
    // screen reader hears the pill take the keyboard just before it goes back to the window the
    // user returns to. Observed before the scene's adapter is, this runs before the scene lets
    // the content go: the window's own root item takes the keyboard, which is no element, so
    // nothing is said.
    phaseWatch_ = model_.state().observe([this](const DaxelState& state) {
        if (state.phase != DaxelPhase::open) releaseContentFocus();
    });
    root_ = std::make_unique<DaxelRootAdapter>(model_, layout_, main);
    pill_ = std::make_unique<PillStatusAdapter>(model_.status(), *layout_.metrics);
    metricsWatch_ = layout_.metrics.observe([this](const DaxelMetrics& metrics) { pill_->setMetrics(metrics); });
    dictation_ = std::make_unique<DictationPillAdapter>(model_);
    if (model_.reminders()) reminder_ = std::make_unique<ReminderAlertAdapter>(model_.reminders());
    if (model_.drops()) files_ = std::make_unique<FilesPanelAdapter>(model_.drops(), std::move(clock));

    PanelTheme::install(*engine(), std::move(preferences));
    FilesPanelAdapter::install(*engine());
    PlatformWordingAdapter::install(*rootContext());
    rootContext()->setContextProperty("daxel", root_.get());
    rootContext()->setContextProperty("pillStatus", pill_.get());
    rootContext()->setContextProperty("dictationPill", dictation_.get());
    rootContext()->setContextProperty("reminderAlert", reminder_.get());
    rootContext()->setContextProperty("filesPanel", files_.get());
    rootContext()->setContextProperty("windowButton", &root_->windowButton());
    setSource(QUrl("qrc:/DaxelUI/Panel/qml/DaxelRoot.qml"));

    qGuiApp->installEventFilter(this);
    connect(this, &QWindow::activeChanged, this, [this] {
        if (!isActive() && onResignKey) onResignKey();
    });
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watchScreen(screen);
        screensChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen*) { screensChanged(); });
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this](QScreen*) { screensChanged(); });
}

QtPanelWindow::~QtPanelWindow() {
    if (qGuiApp) qGuiApp->removeEventFilter(this);
    if (filtering_ && qGuiApp) qGuiApp->removeNativeEventFilter(this);
    // The scene goes before the adapters it reads.
    setSource(QUrl());
    // The images the scene drew (the open panel's shadow) leave their textures to the render
    // context, which deletes them only when it syncs a frame, not when the window goes: a window
    // closed before its next frame (or hidden, with no frame to come) would keep them to the end
    // of the process. Drawing the empty scene once, exposed or not, lets them go.
    grabWindow();
    engine()->clearComponentCache();
}

std::unique_ptr<PanelWindow> QtPanelWindow::make(DaxelViewModel& model, DaxelLayoutModel& layout, MainActor& main,
                                                 std::shared_ptr<AccessibilityPreferences> preferences,
                                                 std::shared_ptr<const WallClock> clock) {
    return std::make_unique<QtPanelWindow>(model, layout, main, std::move(preferences), std::move(clock));
}

QScreen* QtPanelWindow::qtScreen(const ScreenDescriptor& screen) {
    for (QScreen* candidate : QGuiApplication::screens())
        if (ScreenDescriptor(*candidate) == screen) return candidate;
    return QGuiApplication::primaryScreen();
}

void QtPanelWindow::watchScreen(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, [this] { screensChanged(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { screensChanged(); });
}

void QtPanelWindow::screensChanged() {
    if (onScreensChanged) onScreensChanged();
}

void QtPanelWindow::setFrame(const ScreenRect& frame) {
    const QRect geometry = QtScreens::qtGeometry(frame);
    if (geometry != this->geometry()) setGeometry(geometry);
    applyInputShape();
    update();
}

void QtPanelWindow::orderFront() {
    if (!isVisible()) {
        create();
        applyDesktopHints();
        if (!filtering_ && panelConnection()) {
            qGuiApp->installNativeEventFilter(this);
            filtering_ = true;
        }
        watchRootStacking();
        show();
        applyInputShape();
    }
    raise();
}

void QtPanelWindow::orderOut() {
    wantsKey_ = false;
    focusOffer_.reset();
    hide();
}

void QtPanelWindow::setAllowsKey(bool allows) {
    if (flags().testFlag(Qt::WindowDoesNotAcceptFocus) != allows) return;
    setFlag(Qt::WindowDoesNotAcceptFocus, !allows);
}

bool QtPanelWindow::isKey() const { return isActive(); }

void QtPanelWindow::makeKeyAndOrderFront() {
    orderFront();
    auto* connection = panelConnection();
    if (!connection) return requestActivate();
    if (isActive()) return;
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
    const auto self = static_cast<xcb_window_t>(winId());
    focusBeforeKey_ = focus && focus->focus != self ? focus->focus : 0;
    // The moment of the user's action that opened the panel: the hot key's press or the latest
    // input the panel had (a click on the pill), whichever came later on the server's clock.
    const uint32_t pressed = HotKeySystem::latestPressTime();
    const uint32_t time = int32_t(pressed - lastInputTime_) > 0 ? pressed : lastInputTime_;
    wantsKey_ = true;
    xcb_ewmh_connection_t ewmh;
    const bool managed = xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(connection, &ewmh), nullptr);
    xcb_window_t manager = XCB_WINDOW_NONE;
    if (managed && xcb_ewmh_get_supporting_wm_check_reply(&ewmh, xcb_ewmh_get_supporting_wm_check(&ewmh, ewmh.screens[0]->root),
                                                          &manager, nullptr) &&
        manager != XCB_WINDOW_NONE) {
        // An application's request (source 1) at the time of the press, beside the window's own
        // user time: a manager that prevents focus stealing compares them with the focused
        // window's, and one that trusts no application still honours the press's.
        xcb_window_t active = XCB_WINDOW_NONE;
        xcb_ewmh_get_active_window_reply(&ewmh, xcb_ewmh_get_active_window(&ewmh, 0), &active, nullptr);
        activeBeforeKey_ = active != self ? active : xcb_window_t(XCB_WINDOW_NONE);
        if (time != XCB_CURRENT_TIME) xcb_ewmh_set_wm_user_time(&ewmh, self, time);
        xcb_ewmh_request_change_active_window(&ewmh, 0, self, XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL, time, active);
        // A manager that answered the click by offering the keyboard (WM_TAKE_FOCUS, which the
        // panel could not take then) counts the panel as the window it activated, and may leave
        // the request above unanswered, as kwin does: the offer is taken up now, with its own time.
        if (focusOffer_ && time == lastInputTime_ && int32_t(*focusOffer_ - time) >= 0)
            xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, self, *focusOffer_);
        focusOffer_.reset();
    } else {
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, self, time);
    }
    if (managed) xcb_ewmh_connection_wipe(&ewmh);
    xcb_flush(connection);
    // A window manager that ignores the request leaves the keyboard where it was: the panel then
    // takes it itself, once the manager has had its moment to answer.
    QTimer::singleShot(300, this, [this, time] {
        auto* connection = panelConnection();
        if (!wantsKey_ || isActive() || !isVisible() || !connection) return;
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(winId()), time);
        xcb_flush(connection);
    });
}

void QtPanelWindow::resignKey() {
    wantsKey_ = false;
    focusOffer_.reset();
    if (!isActive()) return;
    // The keyboard goes back to the window that had it before the panel took it, else it follows
    // the pointer; a window manager may then hand it to the application asked for.
    if (auto* connection = panelConnection()) {
        const xcb_window_t previous = std::exchange(focusBeforeKey_, 0);
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT,
                            previous != XCB_WINDOW_NONE ? previous : xcb_window_t(XCB_INPUT_FOCUS_POINTER_ROOT),
                            XCB_CURRENT_TIME);
        // A window manager that keeps track of the active window (and may otherwise hand the
        // keyboard to one of its own) is asked to make the previous one active again, as a pager
        // would, which it does without weighing times.
        if (const xcb_window_t active = std::exchange(activeBeforeKey_, 0); active != XCB_WINDOW_NONE) {
            xcb_ewmh_connection_t ewmh;
            if (xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(connection, &ewmh), nullptr)) {
                xcb_ewmh_request_change_active_window(&ewmh, 0, active, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                                      XCB_CURRENT_TIME, XCB_WINDOW_NONE);
                xcb_ewmh_connection_wipe(&ewmh);
            }
        }
        xcb_flush(connection);
    }
}

void QtPanelWindow::setHoverRect(const ScreenRect& rect) {
    const QPoint local = mapFromGlobal(QCursor::pos());
    hover_.setRect(rect, PanelPoint{double(local.x()), double(local.y())});
    applyInputShape();
}

std::optional<PanelPoint> QtPanelWindow::pointer() const {
    if (!QGuiApplication::primaryScreen()) return std::nullopt;
    const ScreenRect at = QtScreens::frame(QRect(QCursor::pos(), QSize(0, 0)));
    return PanelPoint{at.x, at.y};
}

std::vector<ScreenDescriptor> QtPanelWindow::screens() const { return QtScreens::screens(); }

std::optional<ScreenDescriptor> QtPanelWindow::mainScreen() const {
    if (QScreen* primary = QGuiApplication::primaryScreen()) return ScreenDescriptor(*primary);
    return std::nullopt;
}

bool QtPanelWindow::applicationHasKeyWindow() const { return QGuiApplication::focusWindow() != nullptr; }

void QtPanelWindow::presentationChanged() { root_->refresh(); }

void QtPanelWindow::releaseContentFocus() {
    // The outermost item that holds the focus within the root's scope: with its focus gone, the
    // keyboard is the root's.
    QQuickItem* holder = nullptr;
    for (QQuickItem* item = activeFocusItem(); item && item != contentItem(); item = item->parentItem())
        if (item->hasFocus()) holder = item;
    if (holder) holder->setFocus(false);
}

void QtPanelWindow::applyInputShape() {
    const ScreenRect& rect = hover_.rect();
    const bool expanded = model_.presentation().isExpanded();
    const DaxelMetrics& metrics = *layout_.metrics;
    const DaxelShape shape{metrics.topFlare, expanded ? 16 : metrics.anchorRect.height / 2, expanded ? 22.0 : 10.0};
    inputRegion_ = QRegion(panelOutline(shape, rect).toFillPolygon().toPolygon());
    applyX11Shape(*this, inputRegion_);
}

void QtPanelWindow::applyDesktopHints() {
    auto* connection = panelConnection();
    if (!connection) return;
    xcb_ewmh_connection_t ewmh;
    if (!xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(connection, &ewmh), nullptr)) return;
    const auto window = static_cast<xcb_window_t>(winId());
    // Qt adds the stays-on-top state to these when it maps the window.
    xcb_atom_t states[] = {ewmh._NET_WM_STATE_STICKY, ewmh._NET_WM_STATE_SKIP_TASKBAR, ewmh._NET_WM_STATE_SKIP_PAGER};
    xcb_ewmh_set_wm_state(&ewmh, window, 3, states);
    xcb_ewmh_set_wm_desktop(&ewmh, window, 0xFFFFFFFF);
    // xfwm4 keeps 29 px of every window it moves on screen below the top edge (and right of the
    // left one), so the 26 px pill, moved back after it has grown, would stand 3 px low; it leaves
    // docks where they ask to be. Qt keeps the type it reads back when it changes the flags.
    if (windowManagerName(ewmh) == "Xfwm4") {
        xcb_atom_t types[] = {ewmh._NET_WM_WINDOW_TYPE_DOCK, ewmh._NET_WM_WINDOW_TYPE_UTILITY};
        xcb_ewmh_set_wm_window_type(&ewmh, window, 2, types);
    }
    xcb_flush(connection);
    xcb_ewmh_connection_wipe(&ewmh);
}

void QtPanelWindow::watchRootStacking() {
    if (watchingRoot_ || !watchX11RootStacking()) return;
    watchingRoot_ = true;
}

bool QtPanelWindow::isManaged() const {
    auto* connection = panelConnection();
    if (!connection || !handle()) return false;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, static_cast<xcb_window_t>(winId())), nullptr),
        &std::free);
    // A window manager puts its clients into frames of its own.
    return tree && tree->parent != tree->root;
}

bool QtPanelWindow::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !isVisible() || !handle()) return false;
    const auto self = static_cast<unsigned>(winId());
    if (const auto offer = x11FocusOffer(message, self); offer && !wantsKey_) focusOffer_ = offer;
    if (watchingRoot_ && x11ManagedWindowRestacked(message, self) && !isManaged()) raise();
    return false;
}

bool QtPanelWindow::event(QEvent* event) {
    const bool handled = QQuickView::event(event);
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
        applyInputShape();
    return handled;
}

bool QtPanelWindow::interceptKey(QKeyEvent& event) {
    if (!keyInterceptor) return false;
    const auto press = keyPress(event);
    if (!press) return false;
    QQuickItem* focused = activeFocusItem();
    const bool multiline = focused && focused->inherits("QQuickTextEdit");
    const bool composing = focused && !focused->property("preeditText").toString().isEmpty();
    return keyInterceptor(*press, multiline, composing);
}

bool QtPanelWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            // Each key event reaches a window first, then its items: the window's turn counts.
            if (!watched->isWindowType()) break;
            auto& key = static_cast<QKeyEvent&>(*event);
            if (watched == this) lastInputTime_ = static_cast<uint32_t>(key.timestamp());
            if (keyMonitor)
                if (const auto press = keyPress(key))
                    keyMonitor(PanelKeyEvent{press->keyCode, event->type() == QEvent::KeyRelease, key.isAutoRepeat(),
                                             watched == this});
            if (watched == this && event->type() == QEvent::KeyPress && interceptKey(key)) return true;
            break;
        }
        case QEvent::Enter:
        case QEvent::MouseMove:
            // Positions are taken from the global point: a window that has just grown or moved
            // still reports some in its old geometry.
            if (watched == this) {
                const QPointF global = event->type() == QEvent::Enter
                                           ? static_cast<QEnterEvent&>(*event).globalPosition()
                                           : static_cast<QMouseEvent&>(*event).globalPosition();
                const QPointF at = mapFromGlobal(global);
                hover_.pointerAt(at.x(), at.y());
            }
            break;
        case QEvent::Leave:
            // The server also reports a leave when the window or its input shape changes under a
            // still pointer: the pointer itself is asked where it is.
            if (watched == this) {
                const QPoint at = mapFromGlobal(QCursor::pos());
                hover_.pointerAt(at.x(), at.y());
            }
            break;
        case QEvent::MouseButtonPress:
            if (watched == this) lastInputTime_ = static_cast<uint32_t>(static_cast<QMouseEvent&>(*event).timestamp());
            break;
        default: break;
    }
    return QQuickView::eventFilter(watched, event);
}

}  // namespace daxel::ui
