#include "DaxelUI/Onboarding/WelcomeTourController.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/Onboarding/OnboardingResources.hpp"
#include "DaxelUI/Onboarding/WelcomeTourAdapter.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSurfaceFormat>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <utility>

namespace daxel::ui {

namespace {

/// The panel, and whatever else of ours stays on top, goes above the tour.
void raiseStayOnTopWindows(QWindow* tour) {
    for (QWindow* other : QGuiApplication::topLevelWindows()) {
        if (other != tour && other->isVisible() && other->flags().testFlag(Qt::WindowStaysOnTopHint))
            other->raise();
    }
}

/// Makes `window` a transient of `parent` for the window manager, or of nobody (its own
/// transient parent, if any, again). A window manager keeps a transient above its parent and in
/// the parent's layer: openbox moves a focused undecorated window that fills its monitor, as the
/// tour does, into the layer of full-screen windows, above every window that merely stays on top.
/// Nothing happens off X11.
void setTransientFor(QWindow& window, const QWindow* parent) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    if (!parent) parent = window.transientParent();
    const auto id = xcb_window_t(window.winId());
    if (parent) {
        const auto parentID = xcb_window_t(parent->winId());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                            &parentID);
    } else {
        xcb_delete_property(connection, id, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    xcb_flush(connection);
}

/// Raises the stay-on-top windows above the tour after each event that follows the window
/// manager stacking the tour on top: its exposure, its activation and a press on it.
class RestackOnActivation final : public QObject {
public:
    explicit RestackOnActivation(QWindow* tour) : QObject(tour), tour_(tour) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Expose:
            case QEvent::FocusIn:
            case QEvent::MouseButtonPress:
                // After the event: the window manager's own restacking comes first.
                QMetaObject::invokeMethod(this, [this] {
                    if (tour_->isVisible()) raiseStayOnTopWindows(tour_);
                }, Qt::QueuedConnection);
                break;
            default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWindow* tour_;
};

}  // namespace

WelcomeTourController::WelcomeTourController() : self_(std::make_shared<WelcomeTourController*>(this)) {}

WelcomeTourController::~WelcomeTourController() {
    for (const QPointer<QWindow>& other : keptAbove_)
        if (other) setTransientFor(*other, nullptr);
    // The window and its views go before the model they read.
    window_.reset();
    adapter_.reset();
    model_.reset();
}

void WelcomeTourController::present(const std::string& name, QScreen* screen, QRectF daxelFrame,
                                    const std::string& shortcut, const std::string& dictationKey,
                                    std::function<void()> onFinish) {
    if (window_ || !screen) return;
    onFinish_ = std::move(onFinish);
    fadingOut_ = false;

    const QRect frame = screen->geometry();
    const QRectF daxel = daxelFrame.translated(-frame.topLeft());
    std::weak_ptr<WelcomeTourController*> weak = self_;
    model_ = std::make_unique<WelcomeTourModel>(
        name, ScreenRect{daxel.x(), daxel.y(), daxel.width(), daxel.height()}, shortcut, dictationKey, [weak] {
            if (auto self = weak.lock()) (*self)->finish();
        });
    model_->reduceMotion = reducesMotion_;
    adapter_ = std::make_unique<WelcomeTourAdapter>(*model_);

    window_ = std::make_unique<QQuickView>();
    window_->setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    QSurfaceFormat format = window_->format();
    format.setAlphaBufferSize(8);
    window_->setFormat(format);
    window_->setColor(Qt::transparent);
    window_->setScreen(screen);
    window_->setResizeMode(QQuickView::SizeRootObjectToView);
    window_->rootContext()->setContextProperty("tour", adapter_.get());
    PlatformWordingAdapter::install(*window_->rootContext());
    window_->setSource(onboardingView("WelcomeTourView.qml"));
    window_->setGeometry(frame);
    window_->setOpacity(0);
    // A window manager maps and activates the tour after `show()` returns, and raises it again
    // on every click, above the panel in the same layer: the panel is put back on top each
    // time the tour is exposed, focused or pressed, once the window manager has done so.
    window_->installEventFilter(new RestackOnActivation(window_.get()));
    window_->show();
    // And the window manager keeps them in the tour's layer, above it, while the tour shows.
    for (QWindow* other : QGuiApplication::topLevelWindows()) {
        if (other == window_.get() || !other->isVisible() || !other->flags().testFlag(Qt::WindowStaysOnTopHint)) continue;
        setTransientFor(*other, window_.get());
        keptAbove_.emplace_back(other);
    }
    window_->requestActivate();
    if (auto* root = window_->rootObject()) root->forceActiveFocus();
    raiseStayOnTopWindows(window_.get());

    auto* fadeIn = new QPropertyAnimation(window_.get(), "opacity", window_.get());
    fadeIn->setDuration(fadeInMilliseconds);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
}

void WelcomeTourController::finish() {
    if (!window_ || fadingOut_) return;
    fadingOut_ = true;
    auto onFinish = std::exchange(onFinish_, {});

    auto* fadeOut = new QPropertyAnimation(window_.get(), "opacity", window_.get());
    fadeOut->setDuration(fadeOutMilliseconds);
    fadeOut->setEndValue(0.0);
    std::weak_ptr<WelcomeTourController*> weak = self_;
    QObject::connect(fadeOut, &QAbstractAnimation::finished, [weak, onFinish = std::move(onFinish)]() mutable {
        // Out of the animation's own signal: the window it belongs to is about to go.
        QTimer::singleShot(0, [weak, onFinish = std::move(onFinish)] {
            auto self = weak.lock();
            if (!self) return;
            (*self)->release();
            if (onFinish) onFinish();
        });
    });
    fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
}

void WelcomeTourController::release() {
    for (const QPointer<QWindow>& other : std::exchange(keptAbove_, {}))
        if (other) setTransientFor(*other, nullptr);
    if (window_) window_->hide();
    window_.reset();
    adapter_.reset();
    model_.reset();
    fadingOut_ = false;
}

}  // namespace daxel::ui
