#include "DaxelUI/Chat/AppKit/ChatWindowController.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/AppKit/WindowFrames.hpp"
#include "DaxelUI/Chat/Views/ChatSessionsAdapter.hpp"
#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"
#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

namespace daxel::ui {

ChatWindowController::ChatWindowController(std::shared_ptr<ChatSessionStore> sessions,
                                           std::shared_ptr<UserDefaults> defaults,
                                           std::shared_ptr<AccessibilityPreferences> accessibility)
    : sessions_(std::move(sessions)), defaults_(std::move(defaults)), accessibility_(std::move(accessibility)) {
    if (!accessibility_) accessibility_ = std::make_shared<AccessibilityPreferences>();
}

ChatWindowController::~ChatWindowController() {
    if (window_) {
        if (window_->isVisible()) WindowFrames::save(*window_, *defaults_, frameKey);
        QObject::disconnect(window_, nullptr, nullptr, nullptr);
        delete window_;
    }
}

bool ChatWindowController::isVisible() const { return window_ && window_->isVisible(); }

void ChatWindowController::show(const std::optional<TypedID<Conversation>>& conversation) {
    if (conversation) sessions_->open(*conversation);
    if (!window_) makeWindow();
    if (!window_) return;
    const bool wasVisible = window_->isVisible();
    if (window_->visibility() == QWindow::Minimized) window_->showNormal();
    window_->show();
    window_->raise();
    window_->requestActivate();
    (*sessions_->current())->focusComposer();
    if (!wasVisible) {
        shown_ = true;
        if (onVisibilityChange) onVisibilityChange(true);
    }
}

void ChatWindowController::close() {
    if (window_) window_->close();
}

void ChatWindowController::makeWindow() {
    ChatViews::install();
    engine_ = std::make_unique<QQmlEngine>();
    adapter_ = std::make_unique<ChatSessionsAdapter>(sessions_);
    PanelTheme::install(*engine_, accessibility_);
    PlatformWordingAdapter::install(*engine_->rootContext());
    engine_->rootContext()->setContextProperty("chatSessions", adapter_.get());
    QQmlComponent component(engine_.get(), QUrl("qrc:/DaxelUI/Chat/qml/ChatWindow.qml"));
    QObject* root = component.create();
    window_ = qobject_cast<QQuickWindow*>(root);
    if (!window_) {
        qWarning("chat window: %s", qPrintable(component.errorString()));
        delete root;
        return;
    }
    window_->setTitle("Daxel Chat");
    window_->setMinimumSize(minimumSize);
    window_->resize(contentSize);
    WindowFrames::restore(*window_, *defaults_, frameKey, minimumSize);
    window_->installEventFilter(new CloseWatcher(window_, [this] { windowWillClose(); }));
}

void ChatWindowController::windowWillClose() {
    // A close of a window already hidden reports nothing more.
    if (!shown_) return;
    shown_ = false;
    WindowFrames::save(*window_, *defaults_, frameKey);
    if (onVisibilityChange) onVisibilityChange(false);
}

}  // namespace daxel::ui
