#include "DaxelUI/AppKit/WindowFrames.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace daxel::ui {

void WindowFrames::restore(QWindow& window, UserDefaults& defaults, std::string_view key, QSize minimum) {
    if (auto saved = defaults.value(key)) {
        auto number = [&](std::string_view name) {
            const JSONValue* v = saved->find(name);
            return v ? v->doubleValue() : std::nullopt;
        };
        auto x = number("x"), y = number("y"), w = number("width"), h = number("height");
        if (x && y && w && h) {
            const QRect frame(int(*x), int(*y), std::max(minimum.width(), int(*w)), std::max(minimum.height(), int(*h)));
            for (QScreen* screen : QGuiApplication::screens())
                if (screen->availableGeometry().intersects(frame)) {
                    window.setGeometry(frame);
                    return;
                }
        }
    }
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.setPosition(area.center() - QPoint(window.width() / 2, window.height() / 2));
    }
}

void WindowFrames::save(const QWindow& window, UserDefaults& defaults, std::string_view key) {
    const QRect g = window.geometry();
    defaults.setValue(key, JSONValue::object({{"x", g.x()}, {"y", g.y()}, {"width", g.width()}, {"height", g.height()}}));
}

bool CloseWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && closing_) closing_();
    return QObject::eventFilter(watched, event);
}

}  // namespace daxel::ui
