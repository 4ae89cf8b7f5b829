// The chat by the keyboard alone and to a screen reader, on a real display with a window manager,
// keys pressed through XTest: from the message field, Tab goes through every control the chat
// offers to screen readers as focusable (the header's buttons, the answers with their Copy and
// Regenerate, the steps, the suggestions, Send) and comes back to the field, in the panel's
// compact chat and in the window's chat alike; Shift+Tab goes back, and no tab character is typed
// into the field. A finished answer shows a notification whose name is the answer in plain text,
// and Orca, started on the same desktop, says it once.
#include "DaxelUI/AppKit/AtspiAnnouncer.hpp"
#include "DaxelUI/Chat/ViewModels/ChatSessionStore.hpp"
#include "DaxelUI/Chat/Views/ChatSessionsAdapter.hpp"
#include "DaxelUI/Chat/Views/ChatViewAdapter.hpp"
#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"
#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"

#include "DaxelUITests/Chat/ChatFixtures.hpp"
#include "DaxelUITests/Chat/ChatWorld.hpp"
#include "DesktopTestSupport.hpp"
#include "DaxelUIDesktopTests/ApplicationScenario.hpp"
#include "DaxelUIDesktopTests/OrcaOnDisplay.hpp"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
/// are no Tab stops. Nor is a list's scroll bar, which Qt may mark focusable as well: the pointer
/// and the list's own keys move it.)
std::map<QObject*, std::string> focusables(QQuickWindow& window) {
    std::map<QObject*, std::string> found;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* at) {
        for (int i = 0; i < at->childCount(); ++i) {
            auto* child = at->child(i);
            if (!child || child->state().invisible) continue;
            const auto role = child->role();
            const bool text = role == QAccessible::StaticText || role == QAccessible::Heading;
            const bool scrollBar = role == QAccessible::ScrollBar;
            if (child->state().focusable && !text && !scrollBar && child->object())
                found[child->object()] = describe(child);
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

    explicit ChatSurface(bool panel, int messages = 2) {
        std::optional<ChatSessionsAdapter::PanelHooks> hooks;
        if (panel) hooks = ChatSessionsAdapter::PanelHooks{[] {}, [] {}};
        adapter = std::make_unique<ChatSessionsAdapter>(sessions, hooks);
        world.addConversation("c1", "Budget");
        world.addExchange("c1", messages);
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

    /// Asks a question that is answered at once with `reply`, and waits for the answer to finish.
    void askAndGet(const char* reply) {
        const TypedID<Conversation> conversation("c1");
        world.agent->script({{AgentEvent::assistantMessageStarted(TypedID<ChatMessage>("a-live")),
                              AgentEvent::finished(ChatMessage::make(
                                  TypedID<ChatMessage>("a-live"), conversation, ChatRole::assistant,
                                  {ChatContentBlock::text(reply)}, {}, std::nullopt, std::nullopt,
                                  ChatMessageStatus::complete(), std::nullopt, {}, Date(chatworld::nowSeconds)))}});
        const auto asked = world.agent->requests().size();
        chat().send("Who is on the budget?");
        ASSERT_TRUE(test::waitFor([&] {
            world.main.drain();
            return !*chat().isStreaming() && world.agent->requests().size() == asked + 1;
        }));
    }

    bool show(const std::string& body, int width, int height) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        ChatViews::install();
        // A file of each process's own: the suites of this file run side by side, and the QML
        // engine reads a file it maps, which another's rewrite would cut from under it.
        const auto source = std::filesystem::path(test::outputDir()) /
                            ("chat-keyboard-order-" + std::to_string(::getpid()) + ".qml");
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

/// The same chat in a window of its own beside the surface's view, as File › Open Chat in Window
/// or the main window's Agent Chat shows it: its workspace over the surface's sessions.
struct ChatWindowBeside {
    ChatSessionsAdapter adapter;
    QQuickView window;

    /// `file` names the QML file written for it (with the process's id: suites run side by side).
    ChatWindowBeside(ChatSurface& surface, const std::string& file) : adapter(surface.sessions) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        ChatViews::install();
        PanelTheme::install(*window.engine(), std::make_shared<AccessibilityPreferences>());
        window.rootContext()->setContextProperty("sessionsAdapter", &adapter);
        source = std::filesystem::path(test::outputDir()) / (file + std::to_string(::getpid()) + ".qml");
        std::ofstream(source) << "import QtQuick\nimport \"qrc:/DaxelUI/Chat/qml\"\nRectangle { width: 820; height: 560; "
                                 "color: \"#1c1e24\"\nChatWorkspaceView { anchors.fill: parent; model: sessionsAdapter } }\n";
    }

    /// Shows the window to the right of the surface's and waits for it on screen (and a while for
    /// the window manager's keyboard).
    bool show() {
        window.setSource(QUrl::fromLocalFile(QString::fromStdString(source.string())));
        if (window.status() != QQuickView::Ready) return false;
        window.setTitle("Chat window");
        window.setPosition(660, 0);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) return false;
        test::waitFor([&] { return window.isActive(); }, std::chrono::milliseconds(1500));
        return true;
    }

private:
    std::filesystem::path source;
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
    for (const char* reply : {"**Ann** and `Ben` are on it [1].", "**Ann** and `Ben` are on it [1]."}) {
        ASSERT_NO_FATAL_FAILURE(surface.askAndGet(reply));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Daxel said: Ann and Ben are on it.", "Daxel said: Ann and Ben are on it."}))
        << "each answer in plain text, the same words twice as two announcements";
    auto* accessible = QAccessible::queryAccessibleInterface(notification);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Notification);
    EXPECT_FALSE(accessible->state().invisible);
}

/// The accessibility events this program sends on the accessibility bus, as a listener of its
/// own hears them (dbus-monitor): each signal's object path, member and first detail (the state
/// or property it is about, with the state's new value).
class BusEvents {
public:
    struct Event {
        std::string path, member, detail;
        int value = 0;
    };

    BusEvents() {
        // A plain call: an interface object would leave the launcher's description in the
        // connection's cache, which LeakSanitizer reports at exit.
        const QDBusReply<QString> address = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
        if (!address.isValid()) return;
        // A screen reader registers for the events it wants, and Qt sends only those: this
        // listener asks for every object event, as one does.
        QDBusConnection listener = QDBusConnection::connectToBus(address.value(), QStringLiteral("daxel-test-listener"));
        QDBusMessage registration = QDBusMessage::createMethodCall(
            "org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry", "RegisterEvent");
        registration << QStringLiteral("object:");
        registered_ = listener.call(registration).type() == QDBusMessage::ReplyMessage;
        monitor_.setProcessChannelMode(QProcess::MergedChannels);
        monitor_.start("dbus-monitor", {"--address", address.value(), "type='signal',path_namespace='/org/a11y/atspi'"});
    }
    ~BusEvents() {
        monitor_.terminate();
        monitor_.waitForFinished();
        QDBusConnection::disconnectFromBus(QStringLiteral("daxel-test-listener"));
    }
    bool listening() {
        return registered_ && monitor_.waitForStarted() && test::waitFor([&] {
                   read();
                   return !raw_.isEmpty();
               });
    }
    /// The events heard from this program so far.
    std::vector<Event> heard() {
        read();
        const QString sender = QDBusConnection(QStringLiteral("a11y")).baseService();
        std::vector<Event> events;
        for (const QByteArray& line : raw_.split('\n')) {
            if (line.startsWith("signal ")) {
                pending_ = line.contains(("sender=" + sender.toUtf8() + " ").constData()) &&
                           line.contains("interface=org.a11y.atspi.Event.");
                if (!pending_) continue;
                Event event;
                event.path = field(line, "path=", ';');
                event.member = field(line, "member=", '\n');
                events.push_back(event);
                detailLines_ = 0;
            } else if (pending_ && !events.empty()) {
                const QByteArray trimmed = line.trimmed();
                if (detailLines_ == 0 && trimmed.startsWith("string \"")) events.back().detail = field(trimmed, "string \"", '"');
                if (detailLines_ == 1 && trimmed.startsWith("int32 ")) events.back().value = trimmed.mid(6).toInt();
                ++detailLines_;
            }
        }
        return events;
    }
    /// The bus path of an element of this program.
    static std::string pathOf(QObject* object) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
        return accessible ? "/org/a11y/atspi/accessible/" + std::to_string(QAccessible::uniqueId(accessible)) : "";
    }

private:
    void read() { raw_ += monitor_.readAll(); }
    static std::string field(const QByteArray& line, const char* key, char end) {
        const auto at = line.indexOf(key);
        if (at < 0) return {};
        const auto from = at + qsizetype(std::strlen(key));
        const auto stop = line.indexOf(end, from);
        return line.mid(from, stop < 0 ? -1 : stop - from).toStdString();
    }
    QProcess monitor_;
    bool registered_ = false;
    QByteArray raw_;
    bool pending_ = false;
    int detailLines_ = 0;
};

/// The chat's announcements sent as the application sends them: through the view on screen, else
/// as the bus's own announcement event.
void announceAsTheApplicationDoes(ChatSurface& surface, AtspiAnnouncer& announcer) {
    ChatActions actions;
    actions.announce = [&announcer](const std::string& text) { ChatAnnouncementGate::announce(announcer, text, 50); };
    surface.sessions->setActions(actions);
}

/// The same chat in the panel and in a window at once: an answer streamed in over a hundred
/// batches is said once on the bus, by one notification in the view the user is in and no
/// announcement event beside it, and sends the bus far fewer events than batches (a name is set
/// once a paragraph, not once a word).
TEST(ChatAccessUnderOpenbox, anAnswerInThePanelAndAWindowIsOneNotificationAndNoFlood) {
    // Qt's bridge joins the accessibility bus once the desktop says a screen reader may listen.
    ASSERT_TRUE(test::enableAccessibility());
    ChatSurface surface(true);
    AtspiAnnouncer announcer;
    announceAsTheApplicationDoes(surface, announcer);
    ASSERT_TRUE(surface.show("DaxelChatPanel { anchors.fill: parent; sessions: sessionsAdapter }", 640, 560));
    ASSERT_TRUE(test::waitFor([] {
        QCoreApplication::processEvents();
        return QDBusConnection(QStringLiteral("a11y")).isConnected();
    })) << "the bridge is on the accessibility bus";
    ChatWindowBeside beside(surface, "chat-two-views-");
    QQuickView& window = beside.window;
    // A window manager gives the keyboard to a window it maps, a while after it is shown: the
    // user moves to the panel only once the window is up, and stays there.
    ASSERT_TRUE(beside.show());
    surface.view.requestActivate();
    ASSERT_TRUE(test::waitFor([&] { return surface.view.isActive() && !window.isActive(); }));
    QTest::qWait(300);
    ASSERT_TRUE(surface.view.isActive()) << "the panel kept the keyboard";

    std::set<std::string> notifications;
    for (QQuickWindow* w : {static_cast<QQuickWindow*>(&surface.view), static_cast<QQuickWindow*>(&window)})
        if (auto* n = w->contentItem()->findChild<QQuickItem*>("answerAnnouncement")) notifications.insert(BusEvents::pathOf(n));
    ASSERT_EQ(notifications.size(), 2u) << "each view holds its notification";
    const std::string panelNotification = BusEvents::pathOf(surface.item("answerAnnouncement"));

    BusEvents bus;
    ASSERT_TRUE(bus.listening()) << "dbus-monitor hears the accessibility bus";
    const TypedID<Conversation> conversation("c1");
    surface.world.agent->script({{AgentEvent::userMessageSaved(ChatMessage::make(
                                      TypedID<ChatMessage>("q-live"), conversation, ChatRole::user,
                                      {ChatContentBlock::text("Tell me everything")}, {}, std::nullopt, std::nullopt,
                                      ChatMessageStatus::complete(), std::nullopt, {}, Date(chatworld::nowSeconds))),
                                  AgentEvent::assistantMessageStarted(TypedID<ChatMessage>("a-live"))},
                                 chatworld::ScriptedAgent::Ending::hold});
    surface.chat().send("Tell me everything");
    ASSERT_TRUE(test::waitFor([&] {
        surface.world.main.drain();
        return surface.world.agent->heldCount() > 0;
    }));
    const std::size_t before = bus.heard().size();
    std::string reply;
    constexpr int batches = 120;
    // Words added to a paragraph already shown (the second, from its sixth batch to its 36th).
    std::size_t midParagraphFrom = 0, midParagraphTo = 0;
    for (int i = 0; i < batches; ++i) {
        if (i == 45) midParagraphFrom = bus.heard().size();
        if (i == 75) midParagraphTo = bus.heard().size();
        const std::string piece = (i % 40 == 39 ? "**end** of part.\n\n" : "word" + std::to_string(i) + " ");
        reply += piece;
        surface.world.agent->yieldToHeld(AgentEvent::textDelta(piece));
        test::waitFor([&] {
            surface.world.scheduler->advance(std::chrono::milliseconds(33));
            surface.world.main.drain();
            QCoreApplication::processEvents();
            return surface.chat().transcript().turns.back().text().size() == reply.size();
        });
    }
    surface.world.agent->yieldToHeld(AgentEvent::finished(ChatMessage::make(
        TypedID<ChatMessage>("a-live"), conversation, ChatRole::assistant, {ChatContentBlock::text(reply)}, {},
        std::nullopt, std::nullopt, ChatMessageStatus::complete(), std::nullopt, {}, Date(chatworld::nowSeconds))));
    surface.world.agent->finishHeld();
    ASSERT_TRUE(test::waitFor([&] {
        surface.world.main.drain();
        return !*surface.chat().isStreaming();
    }));
    // What the bus carried of it, once the last events have come through.
    std::vector<BusEvents::Event> events;
    test::waitFor([&] {
        QCoreApplication::processEvents();
        events = bus.heard();
        return std::any_of(events.begin(), events.end(), [&](const auto& e) { return notifications.count(e.path); });
    });
    QTest::qWait(500);
    QCoreApplication::processEvents();
    events = bus.heard();
    std::vector<std::string> shown;
    std::map<std::string, int> kinds;
    for (std::size_t i = before; i < events.size(); ++i) {
        const auto& e = events[i];
        if (notifications.count(e.path) && e.member == "StateChanged" && e.detail == "showing" && e.value == 1)
            shown.push_back(e.path);
        ++kinds[e.member + (e.detail.empty() ? "" : ":" + e.detail)];
    }
    std::string counts;
    for (const auto& [kind, n] : kinds) counts += "\n  " + kind + " " + std::to_string(n);
    EXPECT_EQ(shown, std::vector<std::string>{panelNotification}) << "one notification, the panel's" << counts;
    EXPECT_EQ(kinds["Announcement"], 0) << "and no announcement beside it:" << counts;
    EXPECT_LE(midParagraphTo - midParagraphFrom, 4u) << "30 batches of words in a shown paragraph are all but silent";
    EXPECT_LT(kinds["PropertyChange:accessible-name"], batches) << "names set once a piece, not once a batch:" << counts;
    std::size_t total = 0;
    for (const auto& [kind, n] : kinds) total += std::size_t(n);
    EXPECT_LT(total, 150u) << "the whole answer in both views, far from a flood:" << counts;
    std::printf("accessibility events while %d batches streamed:%s\n", batches, counts.c_str());
    window.setSource({});
}

/// Opening the panel over a conversation: what the bus carries while its chat is made and shown
/// is as much for 90 messages as for 30 (the latest turns are made, the others as the reader
/// goes up to them), and little beside what it takes to say the panel opened.
TEST(ChatAccessUnderOpenbox, openingThePanelOverALongConversationSendsABoundedNumberOfEvents) {
    ASSERT_TRUE(test::enableAccessibility());
    {
        // The bridge joins the bus with the first window shown.
        QQuickWindow first;
        first.resize(10, 10);
        first.show();
        ASSERT_TRUE(test::waitFor([] {
            QCoreApplication::processEvents();
            return QDBusConnection(QStringLiteral("a11y")).isConnected();
        })) << "the bridge is on the accessibility bus";
    }
    std::vector<std::size_t> counts;
    std::string kinds;
    for (int messages : {30, 90}) {
        ChatSurface surface(true, messages);
        BusEvents bus;
        ASSERT_TRUE(bus.listening()) << "dbus-monitor hears the accessibility bus";
        const std::size_t before = bus.heard().size();
        ASSERT_TRUE(surface.show("DaxelChatPanel { anchors.fill: parent; sessions: sessionsAdapter }", 640, 560));
        QTest::qWait(800);
        QCoreApplication::processEvents();
        QTest::qWait(200);
        const auto events = bus.heard();
        counts.push_back(events.size() - before);
        std::map<std::string, int> byKind;
        for (std::size_t i = before; i < events.size(); ++i)
            ++byKind[events[i].member + (events[i].detail.empty() ? "" : ":" + events[i].detail)];
        kinds += "\n " + std::to_string(messages) + " messages:";
        for (const auto& [kind, n] : byKind) kinds += " " + kind + " " + std::to_string(n);
        if (messages == 90) test::saveScreen("ChatPanelOpenedOverNinetyMessages");
    }
    std::printf("accessibility events on opening the panel: %zu over 30 messages, %zu over 90%s\n", counts[0], counts[1],
                kinds.c_str());
    EXPECT_LE(counts[1], counts[0] + 8) << "as many over 90 messages as over 30:" << kinds;
    // What the made turns' items tell of themselves as they are made (that they exist, their
    // first names, that they show) stays off the bus: a screen reader reads them when it gets there.
    EXPECT_LT(counts[0], 60u) << "little beside the panel's opening:" << kinds;
}

/// The answer told as the application tells it (the notification of the view on screen, the
/// bus's announcement event without one). Orca speaks each answer as it arrives, once; a second
/// answer, heard after the first, shows that nothing of the first is still to come.
TEST(ChatWithOrcaUnderOpenbox, anAnswerIsSpokenOnceWhenItArrives) {
    ChatSurface surface(true);
    AtspiAnnouncer announcer;
    announceAsTheApplicationDoes(surface, announcer);
    test::Orca orca;
    ASSERT_TRUE(orca.cameUp());
    ASSERT_TRUE(surface.show("DaxelChatPanel { anchors.fill: parent; sessions: sessionsAdapter }", 640, 560));
    ASSERT_TRUE(test::waitFor([&] { return orca.times("Message Daxel") > 0; }, std::chrono::seconds(60)))
        << "Orca follows the chat's message field:" << orca.transcript();

    // Answers come seconds apart: each is heard before the next is asked.
    for (const auto& [reply, words] : {std::pair{"**Ann** and `Ben` are on it.", "Daxel said: Ann and Ben are on it."},
                                       std::pair{"Cara checked it.", "Daxel said: Cara checked it."}}) {
        ASSERT_NO_FATAL_FAILURE(surface.askAndGet(reply));
        const std::string heard = words;
        ASSERT_TRUE(test::waitFor([&] { return orca.times(heard) > 0; }, std::chrono::seconds(30)))
            << "the answer is heard as it arrives:" << orca.transcript();
    }
    EXPECT_EQ(orca.times("Daxel said: Ann and Ben are on it."), 1u)
        << "the first answer, in plain text, once:" << orca.transcript();
    EXPECT_EQ(orca.times("Daxel said: Cara checked it."), 1u) << orca.transcript();
}

/// The chat in a window and in the panel at once, as when the user opens the panel over the main
/// window's chat: opening the panel over a conversation of 30 messages, and an answer shown in
/// both, leave Orca unflooded (it logs "FLOOD" when events come faster than it can take them).
TEST(ChatWithOrcaUnderOpenbox, withBothViewsShownNeitherOpeningThePanelNorAnAnswerFloodsOrca) {
    ChatSurface surface(true, 30);
    AtspiAnnouncer announcer;
    announceAsTheApplicationDoes(surface, announcer);
    test::Orca orca;
    ASSERT_TRUE(orca.cameUp());
    ChatWindowBeside beside(surface, "chat-two-views-orca-");
    ASSERT_TRUE(beside.show());
    QTest::qWait(1000);
    const std::size_t beforeOpening = orca.floods();

    ASSERT_TRUE(surface.show("DaxelChatPanel { anchors.fill: parent; sessions: sessionsAdapter }", 640, 560));
    ASSERT_TRUE(test::waitFor([&] { return orca.times("Message Daxel") > 0; }, std::chrono::seconds(60)))
        << "Orca follows the panel's message field:" << orca.transcript();
    QTest::qWait(1000);
    const std::size_t opening = orca.floods() - beforeOpening;

    ASSERT_NO_FATAL_FAILURE(surface.askAndGet("Cara checked it."));
    ASSERT_TRUE(test::waitFor([&] { return orca.times("Daxel said: Cara checked it.") > 0; }, std::chrono::seconds(30)))
        << "the answer is heard as it arrives:" << orca.transcript();
    QTest::qWait(1000);
    const std::size_t answer = orca.floods() - beforeOpening - opening;
    std::printf("Orca's FLOOD lines with both views shown: %zu on opening the panel, %zu for an answer\n", opening, answer);
    EXPECT_EQ(opening, 0u) << orca.transcript();
    EXPECT_EQ(answer, 0u) << orca.transcript();
    EXPECT_EQ(orca.times("Daxel said: Cara checked it."), 1u) << "heard once, in the view the user is in:" << orca.transcript();
}

}  // namespace
