#pragma once
// Owns the stand-alone chat window "Daxel Chat": made at the first show around the chat workspace
// over the session store, dark whatever the desktop's theme, kept and hidden when closed and
// brought back with the store's current chat. It keeps its frame under "CorvanelleDaxel.Chat"
// and reports its visibility: true when a show brings it from hidden, false once per close.
// GUI thread only.

#include "DaxelPlatform/UserDefaults/UserDefaults.hpp"
#include "DaxelUI/Chat/ViewModels/ChatSessionStore.hpp"

#include <QSize>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class QQmlEngine;
class QQuickWindow;

namespace daxel::ui {

class AccessibilityPreferences;
class ChatSessionsAdapter;

class ChatWindowController {
public:
    static constexpr std::string_view frameKey = "CorvanelleDaxel.Chat";
    static constexpr QSize contentSize{820, 640};
    static constexpr QSize minimumSize{520, 420};

    ChatWindowController(std::shared_ptr<ChatSessionStore> sessions, std::shared_ptr<UserDefaults> defaults,
                         std::shared_ptr<AccessibilityPreferences> accessibility);
    ~ChatWindowController();
    ChatWindowController(const ChatWindowController&) = delete;
    ChatWindowController& operator=(const ChatWindowController&) = delete;

    /// False before the first show and after a close.
    bool isVisible() const;
    /// Opens the conversation first when one is given, makes the window when needed, brings it
    /// to the front, moves the keyboard focus to the composer.
    void show(const std::optional<TypedID<Conversation>>& conversation = std::nullopt);
    /// Closes the window as its close button would; nothing without a window.
    void close();

    std::function<void(bool)> onVisibilityChange;

    /// Null until the first show.
    QQuickWindow* window() const { return window_; }
    ChatSessionsAdapter* adapter() const { return adapter_.get(); }

private:
    void makeWindow();
    void windowWillClose();

    std::shared_ptr<ChatSessionStore> sessions_;
    std::shared_ptr<UserDefaults> defaults_;
    std::shared_ptr<AccessibilityPreferences> accessibility_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<ChatSessionsAdapter> adapter_;
    QQuickWindow* window_ = nullptr;
    bool shown_ = false;
};

}  // namespace daxel::ui
