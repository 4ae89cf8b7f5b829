// The chat by the keyboard alone and to a screen reader, on a real display with a window manager,
// keys pressed through XTest: from the message field, Tab goes through every control the chat
// offers to screen readers as focusable (the header's buttons, the answers with their Copy and
// Regenerate, the steps, the suggestions, Send) and comes back to the field, in the panel's
// compact chat and in the window's chat alike; Shift+Tab goes back, and no tab character is typed
// into the field. A finished answer shows a notification whose name is the answer in plain text.
#include "DaxelUI/Chat/ViewModels/ChatSessionStore.hpp"
#include "DaxelUI/Chat/Views/ChatSessionsAdapter.hpp"
#include "DaxelUI/Chat/Views/ChatViewAdapter.hpp"
#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"
#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"

#include "DaxelUITests/Chat/ChatFixtures.hpp"
#include "DaxelUITests/Chat/ChatWorld.hpp"
#include "DesktopTestSupport.hpp"

#include <QAccessible>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>

using namespace daxel;
using namespace daxel::ui;

namespace {

namespace key {
inline constexpr uint16_t tab = 15;
}

/// "name (role number)" of an accessible, for messages.
std::string describe(QAccessibleInterface* a) {
    return a->text(QAccessible::Name).toStdString() + " (role " + std::to_string(int(a->role())) + ")";
}

/// Every showing control of the window that says it takes the keyboard focus. (Qt Quick marks
/// static texts and headings focusable too, for a screen reader's own review of the text; they
/// are no Tab stops.)
std::map<QObject*, std::string> focusables(QQuickWindow& window) {
    std::map<QObject*, std::string> found;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* at) {
        for (int i = 0; i < at->childCount(); ++i) {
            auto* child = at->child(i);
            if (!child || child->state().invisible) continue;
            const auto role = child->role();
            const bool text = role == QAccessible::StaticText || role == QAccessible::Heading;
            if (child->state().focusable && !text && child->object()) found[child->object()] = describe(child);
            walk(child);
        }
    };
    if (auto* root = QAccessible::queryAccessibleInterface(&window)) walk(root);
    return found;
}

/// One chat surface in a window of its own, over a stored conversation with one live answer that
/// used a tool and suggested follow-ups.
struct ChatSurface {
    chatworld::ChatWorld world;
    std::shared_ptr<ChatSessionStore> sessions = std::make_shared<ChatSessionStore>(world.dependencies());
    std::unique_ptr<ChatSessionsAdapter> adapter;
    QQuickView view;

    explicit ChatSurface(bool panel) {
        std::optional<ChatSessionsAdapter::PanelHooks> hooks;
        if (panel) hooks = ChatSessionsAdapter::PanelHooks{[] {}, [] {}};
        adapter = std::make_unique<ChatSessionsAdapter>(sessions, hooks);
        world.addConversation("c1", "Budget");
        world.addExchange("c1", 2);
        sessions->start();
        world.main.drainUntilIdle();
        sessions->open(TypedID<Conversation>("c1"));
        world.main.drainUntilIdle();
    }
    ~ChatSurface() {
        world.agent->finishHeld();
        view.setSource({});
    }
    ChatViewModel& chat() { return **sessions->current(); }

    void answerWithStepsAndSuggestions() {
        const TypedID<Conversation> conversation("c1");
        std::vector<AgentEvent> events{
            AgentEvent::userMessageSaved(ChatMessage::make(TypedID<ChatMessage>("q-live"), conversation, ChatRole::user,
                                                           {ChatContentBlock::text("Who is on the budget?")}, {},
                                                           std::nullopt, std::nullopt, ChatMessageStatus::complete(),
                                                           std::nullopt, {}, Date(chatworld::nowSeconds))),
            AgentEvent::assistantMessageStarted(TypedID<ChatMessage>("a-live")),
            AgentEvent::toolStarted(chatfixtures::call("t1")),
            AgentEvent::toolFinished(chatfixtures::call("t1", ToolCallStatus::succeeded), chatfixtures::result("t1")),
            AgentEvent::textDelta("Ann and Ben are on it."),
            AgentEvent::finished(ChatMessage::make(
                TypedID<ChatMessage>("a-live"), conversation, ChatRole::assistant,
                {ChatContentBlock::text("Ann and Ben are on it.")}, {}, LLMUsage{1234, 56}, std::string("claude"),
                ChatMessageStatus::complete(), std::nullopt, {"When is it due?", "Who approved it?"},
                Date(chatworld::nowSeconds)))};
        world.agent->script({events});
        chat().send("Who is on the budget?");
        ASSERT_TRUE(test::waitFor([&] {
            world.main.drain();
            return !*chat().isStreaming() && world.agent->requests().size() == 1;
        }));
    }

    bool show(const std::string& body, int width, int height) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        ChatViews::install();
        const auto source = std::filesystem::path(test::outputDir()) / "chat-keyboard-order.qml";
        std::ofstream(source) << "import QtQuick\nimport \"qrc:/DaxelUI/Chat/qml\"\n"
                                 "Rectangle { width: " << width << "; height: " << height
                              << "; color: \"#1c1e24\"\n" << body << " }\n";
        PanelTheme::install(*view.engine(), std::make_shared<AccessibilityPreferences>());
        view.rootContext()->setContextProperty("sessionsAdapter", adapter.get());
        view.setSource(QUrl::fromLocalFile(QString::fromStdString(source.string())));
        if (view.status() != QQuickView::Ready) return false;
        view.setTitle("Chat keyboard order");
        view.show();
        view.requestActivate();
        return test::waitFor([&] { return view.isActive(); });
    }

    QQuickItem* item(const char* name) {
        return view.rootObject()->findChild<QQuickItem*>(name);
    }
};

/// Presses Tab (Shift+Tab) once and waits for the focus to move; the item that has it then.
QQuickItem* step(test::FakeKeyboard& keyboard, QQuickWindow& window, bool backwards = false) {
    QQuickItem* before = window.activeFocusItem();
    if (backwards) keyboard.chord({test::evdev::leftShift, key::tab});
    else keyboard.tap(key::tab);
    test::waitFor([&] { return window.activeFocusItem() != before; }, std::chrono::seconds(3));
    return window.activeFocusItem();
}

/// From the message field, Tab all the way round: every focusable accessible is reached, in one
/// round that ends back at the field, and Shift+Tab from the field goes to the last of them.
void tabReachesEveryControl(ChatSurface& surface, const char* picture, std::size_t least = 8) {
    auto* editor = surface.item("composerEditor");
    ASSERT_NE(editor, nullptr);
    editor->forceActiveFocus();
    ASSERT_TRUE(test::waitFor([&] { return editor->hasActiveFocus(); }));
    surface.chat().setComposerText("draft");
    const auto expected = focusables(surface.view);
    ASSERT_GE(expected.size(), least) << "the chat offers its controls";

    test::FakeKeyboard keyboard;
    std::set<QObject*> reached;
    std::vector<std::string> order;
    QQuickItem* last = nullptr;
    for (std::size_t i = 0; i < 4 * expected.size(); ++i) {
        QQuickItem* at = step(keyboard, surface.view);
        ASSERT_NE(at, nullptr) << "the focus left the window after " << order.size() << " steps";
        if (at == editor) break;
        last = at;
        reached.insert(at);
        auto* accessible = QAccessible::queryAccessibleInterface(at);
        order.push_back(accessible ? describe(accessible) : at->metaObject()->className());
        if (i == 6) test::saveScreen(QString(picture) + "-tab-7");
    }
    ASSERT_TRUE(editor->hasActiveFocus()) << "Tab came back round to the message field";
    EXPECT_EQ(editor->property("text").toString(), "draft") << "no tab character was typed";
    std::string route;
    for (const auto& o : order) route += "\n  " + o;
    for (const auto& [object, name] : expected) {
        if (object == editor) continue;
        EXPECT_TRUE(reached.count(object)) << name << " is never reached by Tab; the route was:" << route;
    }
    EXPECT_EQ(step(keyboard, surface.view, true), last) << "Shift+Tab from the field goes back to the last control";
    EXPECT_EQ(step(keyboard, surface.view), editor);
}

TEST(ChatAccessUnderOpenbox, tabGoesThroughEveryControlOfThePanelsChat) {
    ChatSurface surface(true);
    ASSERT_NO_FATAL_FAILURE(surface.answerWithStepsAndSuggestions());
    ASSERT_TRUE(surface.show("DaxelChatPanel { anchors.fill: parent; sessions: sessionsAdapter }", 640, 560));
    tabReachesEveryControl(surface, "ChatKeyboardOrderPanel");
}

TEST(ChatAccessUnderOpenbox, tabGoesThroughEveryControlOfTheWindowsChat) {
    ChatSurface surface(false);
    ASSERT_NO_FATAL_FAILURE(surface.answerWithStepsAndSuggestions());
    ASSERT_TRUE(surface.show("ChatWorkspaceView { anchors.fill: parent; model: sessionsAdapter }", 900, 640));
    tabReachesEveryControl(surface, "ChatKeyboardOrderWindow");
}

TEST(ChatAccessUnderOpenbox, anEmptyChatsSuggestionsAreReachedAndSpaceAsksOne) {
    ChatSurface surface(true);
    surface.world.addPerson("Ann");  // the memory's people make the example questions
    surface.sessions->newChat();
    surface.world.main.drainUntilIdle();
    ASSERT_TRUE(surface.show("DaxelChatPanel { anchors.fill: parent; sessions: sessionsAdapter }", 640, 560));
    ASSERT_NO_FATAL_FAILURE(tabReachesEveryControl(surface, "ChatKeyboardOrderEmpty", 5));
    test::FakeKeyboard keyboard;
    QQuickItem* example = nullptr;
    for (int i = 0; i < 30 && !example; ++i) {
        auto* at = step(keyboard, surface.view);
        if (at && at->objectName() == "exampleRow") example = at;
    }
    ASSERT_NE(example, nullptr) << "an example question is reached";
    surface.chat().setComposerText("");
    constexpr uint16_t space = test::evdev::space;
    keyboard.tap(space);
    EXPECT_TRUE(test::waitFor([&] {
        surface.world.main.drain();
        return surface.world.agent->requests().size() == 1;
    })) << "Space asks the example";
}

TEST(ChatAccessUnderOpenbox, aFinishedAnswerShowsANotificationOfItsPlainText) {
    ChatSurface surface(true);
    ASSERT_TRUE(surface.show("DaxelChatPanel { anchors.fill: parent; sessions: sessionsAdapter }", 640, 560));
    auto* notification = surface.item("answerAnnouncement");
    ASSERT_NE(notification, nullptr);
    // A screen reader hears a notification as it comes to show: each answer shows it afresh.
    std::vector<std::string> shown;
    QObject::connect(notification, &QQuickItem::visibleChanged, [&] {
        if (!notification->isVisible()) return;
        if (auto* accessible = QAccessible::queryAccessibleInterface(notification))
            shown.push_back(accessible->text(QAccessible::Name).toStdString());
    });
    const TypedID<Conversation> conversation("c1");
    for (const char* reply : {"**Ann** and `Ben` are on it [1].", "**Ann** and `Ben` are on it [1]."}) {
        surface.world.agent->script({{AgentEvent::assistantMessageStarted(TypedID<ChatMessage>("a-live")),
                                      AgentEvent::finished(ChatMessage::make(
                                          TypedID<ChatMessage>("a-live"), conversation, ChatRole::assistant,
                                          {ChatContentBlock::text(reply)}, {}, std::nullopt, std::nullopt,
                                          ChatMessageStatus::complete(), std::nullopt, {}, Date(chatworld::nowSeconds)))}});
        const auto asked = surface.world.agent->requests().size();
        surface.chat().send("Who is on the budget?");
        ASSERT_TRUE(test::waitFor([&] {
            surface.world.main.drain();
            return !*surface.chat().isStreaming() && surface.world.agent->requests().size() == asked + 1;
        }));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Daxel said: Ann and Ben are on it.", "Daxel said: Ann and Ben are on it."}))
        << "each answer in plain text, the same words twice as two announcements";
    auto* accessible = QAccessible::queryAccessibleInterface(notification);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Notification);
    EXPECT_FALSE(accessible->state().invisible);
}

}  // namespace
