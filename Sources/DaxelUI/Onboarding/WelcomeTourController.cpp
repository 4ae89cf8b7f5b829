#include "DaxelUI/Onboarding/WelcomeTourController.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/Onboarding/OnboardingResources.hpp"
#include "DaxelUI/Onboarding/WelcomeTourAdapter.hpp"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSurfaceFormat>
#include <QTimer>

namespace daxel::ui {

WelcomeTourController::WelcomeTourController() : self_(std::make_shared<WelcomeTourController*>(this)) {}

WelcomeTourController::~WelcomeTourController() {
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
    window_->show();
    window_->requestActivate();
    if (auto* root = window_->rootObject()) root->forceActiveFocus();

    // The panel, and whatever else of ours stays on top, goes above the tour.
    for (QWindow* other : QGuiApplication::topLevelWindows()) {
        if (other != window_.get() && other->isVisible() && other->flags().testFlag(Qt::WindowStaysOnTopHint))
            other->raise();
    }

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
    if (window_) window_->hide();
    window_.reset();
    adapter_.reset();
    model_.reset();
    fadingOut_ = false;
}

}  // namespace daxel::ui
