#include "DaxelUI/AppKit/SecondaryWindows.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <stdexcept>

namespace daxel::ui {

namespace {
void requireGuiThread(const char* what) {
    auto* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        throw std::logic_error(std::string(what) + " runs on the GUI thread only");
}
}  // namespace

SecondaryWindows::SecondaryWindows() { requireGuiThread("SecondaryWindows"); }

SecondaryWindows::~SecondaryWindows() {
    for (auto& [kind, window] : windows) delete window.release();
}

void SecondaryWindows::watch(QWindow* window) {
    if (window) window->installEventFilter(this);
}

void SecondaryWindows::windowWillClose(QObject* object) {
    requireGuiThread("SecondaryWindows::windowWillClose");
    auto* window = qobject_cast<QWindow*>(object);
    if (!window) return;
    for (auto it = windows.begin(); it != windows.end(); ++it) {
        if (it->second.get() != window) continue;
        const Kind kind = it->first;
        // The window is deleted after its close has been handled, not inside it.
        windows.erase(it);
        if (onClose) onClose(kind);
        return;
    }
}

bool SecondaryWindows::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) windowWillClose(watched);
    return QObject::eventFilter(watched, event);
}

}  // namespace daxel::ui
