#include "DaxelUI/AppKit/ApplicationStyle.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QStyleHints>

namespace daxel::ui {

void ApplicationStyle::select() { QQuickStyle::setStyle(QString::fromLatin1(name)); }

namespace ApplicationStyle {

namespace {

/// The events a user makes: typing, clicking, turning the wheel, touching, and the focus coming to
/// a field or window (a caret that reappears there blinks, so it is seen).
bool isInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
        case QEvent::FocusIn:
            return true;
        default:
            return false;
    }
}

}  // namespace

RestingCaret::RestingCaret(std::chrono::milliseconds span, QObject* parent) : QObject(parent) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(span);
    QObject::connect(&quiet_, &QTimer::timeout, this, [this] { rest(); });
    QCoreApplication::instance()->installEventFilter(this);
    quiet_.start();
}

RestingCaret::~RestingCaret() {
    // Made a child of the application, it goes after the application has: nothing to restore.
    auto* app = QCoreApplication::instance();
    if (!app) return;
    app->removeEventFilter(this);
    wake();
}

bool RestingCaret::eventFilter(QObject*, QEvent* event) {
    if (isInput(event->type())) {
        wake();
        quiet_.start();
    }
    return false;
}

void RestingCaret::rest() {
    if (resting_) return;
    auto* hints = QGuiApplication::styleHints();
    flashTime_ = hints->cursorFlashTime();
    // A desktop whose caret does not blink has nothing to stop.
    if (flashTime_ <= 0) return;
    resting_ = true;
    hints->setCursorFlashTime(0);
}

void RestingCaret::wake() {
    if (!resting_) return;
    resting_ = false;
    QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
}

void restCaretWhenIdle() {
    static constexpr const char* objectName = "_daxelRestingCaret";
    auto* app = QCoreApplication::instance();
    if (!app || app->findChild<QObject*>(QString::fromLatin1(objectName), Qt::FindDirectChildrenOnly)) return;
    auto* caret = new RestingCaret(RestingCaret::desktopSpan, app);
    caret->setObjectName(QString::fromLatin1(objectName));
}

}  // namespace ApplicationStyle

}  // namespace daxel::ui
