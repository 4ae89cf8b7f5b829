// The chat composer on a real display with a window manager, keys pressed through XTest: Ctrl+K
// with text after the caret fires the window's own Ctrl+K shortcut and leaves the text whole (on
// X11 Qt's text editing would take it as "delete to the end of the line"), and Ctrl+. in the
// composer stops a held reply through the stop button's shortcut.
#include "DaxelUI/Chat/Views/ChatViewAdapter.hpp"
#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"
#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"

#include "DaxelUITests/Chat/ChatWorld.hpp"
#include "DaxelUITests/MainWindow/MainWindowViewSupport.hpp"
#include "DesktopTestSupport.hpp"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

using namespace daxel;
using namespace daxel::ui;

namespace {

namespace key {
// evdev codes of a PC keyboard.
inline constexpr uint16_t k = 37, dot = 52;
}  // namespace key

TEST(ChatComposerKeysUnderOpenbox, ctrlKKeepsTheTextAndFiresTheShortcutAndCtrlPeriodStopsAHeldReply) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    chatworld::ChatWorld world;
    auto conversation = world.addConversation("conv-1", "Budget");
    auto chat = std::make_shared<ChatViewModel>(world.dependencies(), ConversationOrigin::daxel(), conversation);
    ChatViewAdapter adapter(chat, ChatEnvironment{});
    ChatViews::install();

    // A file of this process's own, as the other window managers' runs of this test write theirs.
    const auto source = std::filesystem::path(test::outputDir()) /
                        ("chat-composer-keys-" + std::to_string(::getpid()) + ".qml");
    std::ofstream(source) << "import QtQuick\nimport \"qrc:/DaxelUI/Chat/qml\"\n"
                             "Rectangle { id: sheetRoot; width: 480; height: 120; color: \"#1c1e24\"\n"
                             "property int searches: 0\n"
                             "Shortcut { sequence: \"Ctrl+K\"; onActivated: sheetRoot.searches += 1 }\n"
                             "ChatComposerBar { x: 12; y: 12; width: parent.width - 24; chat: chatAdapter } }\n";
    QQuickView view;
    PanelTheme::install(*view.engine(), std::make_shared<AccessibilityPreferences>());
    view.rootContext()->setContextProperty("chatAdapter", &adapter);
    view.setSource(QUrl::fromLocalFile(QString::fromStdString(source.string())));
    ASSERT_EQ(view.status(), QQuickView::Ready);
    view.setTitle("Chat composer keys");
    view.show();
    view.requestActivate();
    auto* editor = test::findItem(view.rootObject(), "composerEditor");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(test::waitFor([&] { return view.isActive() && editor->hasActiveFocus(); }));

    chat->setComposerText("hello world");
    editor->setProperty("cursorPosition", 5);
    test::FakeKeyboard keyboard;
    keyboard.chord({test::evdev::leftCtrl, key::k});
    EXPECT_TRUE(test::waitFor([&] { return view.rootObject()->property("searches").toInt() == 1; }))
        << "the window's Ctrl+K shortcut fired";
    EXPECT_EQ(editor->property("text").toString(), "hello world") << "the text after the caret stays";
    EXPECT_EQ(*chat->composerText(), "hello world");
    test::saveScreen("ChatComposerAfterCtrlK");

    chat->setComposerText("");
    world.agent->script({{}, chatworld::ScriptedAgent::Ending::hold});
    chat->send("Is the budget final?");
    ASSERT_TRUE(test::waitFor([&] {
        world.main.drain();
        return world.agent->requests().size() == 1;
    }));
    ASSERT_TRUE(*chat->isStreaming());
    ASSERT_TRUE(test::waitFor([&] { return editor->hasActiveFocus(); }));
    keyboard.chord({test::evdev::leftCtrl, key::dot});
    EXPECT_TRUE(test::waitFor([&] {
        world.main.drain();
        return !*chat->isStreaming();
    })) << "Ctrl+. pressed the stop button";
    test::saveScreen("ChatComposerAfterCtrlPeriod");
    world.agent->finishHeld();
    world.main.drainUntilIdle();
}

}  // namespace
