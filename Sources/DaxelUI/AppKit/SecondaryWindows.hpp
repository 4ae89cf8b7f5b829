#pragma once
// The application's secondary windows by kind (the setup window is the only kind), held strongly
// while open; the owner hears when one of them starts to close, so the next request builds a
// fresh window. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <map>
#include <memory>

namespace daxel::ui {

class SecondaryWindows final : public QObject {
    Q_OBJECT

public:
    enum class Kind { onboarding };

    /// Owns a window; dropping it deletes the window once control is back in the event loop.
    struct WindowDeleter {
        void operator()(QWindow* window) const {
            if (window) window->deleteLater();
        }
    };
    using Window = std::unique_ptr<QWindow, WindowDeleter>;

    SecondaryWindows();
    /// Deletes the windows still open.
    ~SecondaryWindows() override;

    /// Makes this object the window's close watcher; the owner then stores it under its kind.
    void watch(QWindow* window);
    /// A window is about to close: the entry holding that very window leaves `windows`, then
    /// `onClose` hears its kind. Anything else changes nothing.
    void windowWillClose(QObject* object);

    std::map<Kind, Window> windows;
    std::function<void(Kind)> onClose;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace daxel::ui
