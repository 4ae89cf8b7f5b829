#pragma once
// A window's place and size kept in the user defaults under a name: restored only when the saved
// frame meets a screen (else the window is centred on the primary screen), never below the
// window's minimum size; and the watcher that hears a window close, whoever closes it. GUI thread.

#include "DaxelPlatform/UserDefaults/UserDefaults.hpp"

#include <QObject>
#include <QSize>

#include <functional>
#include <string_view>

class QWindow;

namespace daxel::ui {

namespace WindowFrames {
/// Puts the window at its saved frame, or centres it at its current size.
void restore(QWindow& window, UserDefaults& defaults, std::string_view key, QSize minimum);
void save(const QWindow& window, UserDefaults& defaults, std::string_view key);
}  // namespace WindowFrames

/// Hears the window's close (its close button, a close item, the window manager).
class CloseWatcher final : public QObject {
public:
    CloseWatcher(QObject* parent, std::function<void()> closing) : QObject(parent), closing_(std::move(closing)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> closing_;
};

}  // namespace daxel::ui
