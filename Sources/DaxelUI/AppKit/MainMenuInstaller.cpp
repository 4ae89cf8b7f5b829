#include "DaxelUI/AppKit/MainMenuInstaller.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <memory>

namespace daxel::ui {

std::vector<MainMenuSection> MainMenuInstaller::minimalMenu() {
    return {
        // Linux desktops have no command that hides an application: Quit is all it holds.
        {"", {{"Quit", "terminate:", "q"}}},
        {"Edit",
         {{"Undo", "undo:", "z"},
          {"Redo", "redo:", "z", true},
          {"", "", ""},
          {"Cut", "cut:", "x"},
          {"Copy", "copy:", "c"},
          {"Paste", "paste:", "v"},
          {"Select All", "selectAll:", "a"}}},
        {"Window", {{"Close", "performClose:", "w"}, {"Minimize", "performMiniaturize:", "m"}}},
    };
}

namespace {

/// Catches the key equivalents on their way into any window of the application.
class MenuShortcuts final : public QObject {
public:
    MenuShortcuts(std::vector<MainMenuSection> menu, std::function<void()> requestQuit)
        : menu_(std::move(menu)), requestQuit_(std::move(requestQuit)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Key presses reach a window before its focused widget or item: taking them there sees
        // each press once.
        if (event->type() != QEvent::KeyPress || !qobject_cast<QWindow*>(watched)) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const auto modifiers = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
        if (!(modifiers & Qt::ControlModifier) || key->key() < Qt::Key_A || key->key() > Qt::Key_Z) return false;
        const std::string letter(1, char('a' + (key->key() - Qt::Key_A)));
        const bool shift = modifiers & Qt::ShiftModifier;
        if (modifiers & (Qt::AltModifier | Qt::MetaModifier)) return false;
        for (const auto& section : menu_)
            for (const auto& item : section.items)
                if (!item.isSeparator() && item.keyEquivalent == letter && item.shift == shift)
                    return perform(item.action, static_cast<QWindow*>(watched));
        return false;
    }

private:
    bool perform(const std::string& action, QWindow* window) {
        if (action == "terminate:") {
            if (requestQuit_) requestQuit_();
            else QCoreApplication::quit();
        } else if (action == "performClose:") {
            window->close();
        } else if (action == "performMiniaturize:") {
            window->showMinimized();
        } else if (QObject* focus = QGuiApplication::focusObject()) {
            // "undo:" becomes the focused object's undo(); an object without it lets it pass.
            const std::string method = action.substr(0, action.size() - 1);
            if (focus->metaObject()->indexOfMethod((method + "()").c_str()) >= 0)
                QMetaObject::invokeMethod(focus, method.c_str());
        }
        return true;
    }

    std::vector<MainMenuSection> menu_;
    std::function<void()> requestQuit_;
};

std::unique_ptr<MenuShortcuts>& installed() {
    static std::unique_ptr<MenuShortcuts> shortcuts;
    return shortcuts;
}

}  // namespace

void MainMenuInstaller::install(std::function<void()> requestQuit) {
    uninstall();
    installed() = std::make_unique<MenuShortcuts>(minimalMenu(), std::move(requestQuit));
    QCoreApplication::instance()->installEventFilter(installed().get());
}

void MainMenuInstaller::uninstall() {
    if (!installed()) return;
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(installed().get());
    installed().reset();
}

}  // namespace daxel::ui
