// The main window's scene (section models made once, commands, the settings tab), the window
// router's fallbacks and the Agent Chat section's handling of its requests.
#include "DaxelUI/MainWindow/Views/MainWindowChatSection.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowScene.hpp"
#include "DaxelUI/MainWindow/Window/WindowRouter.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUITests/MainWindow/MainWindowFixtures.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace daxel;
using namespace daxel::ui;
using D = NavigationDestination;

namespace {

EmbeddedView emptyView() { return {}; }

MainWindowEmbeds allEmbeds() {
    MainWindowEmbeds e;
    e.chat = [](const MainWindowEmbedContext&, const ChatSectionRequest&) { return emptyView(); };
    e.graph = [](const MainWindowEmbedContext&, const GraphSectionRequest&) { return emptyView(); };
    e.fieldAssist = [](const MainWindowEmbedContext&) { return emptyView(); };
    return e;
}

/// A conversation store that answers no conversation.
class EmptyConversations final : public ConversationStore {
public:
    Conversation createConversation(const Conversation& c) override { return c; }
    std::optional<Conversation> conversation(const TypedID<Conversation>&) override { return std::nullopt; }
    std::vector<ConversationSummary> conversations(const ConversationQuery&) override { return {}; }
    Conversation updateConversation(const Conversation& c) override { return c; }
    void deleteConversation(const TypedID<Conversation>&) override {}
    void deleteAllConversations() override {}
    ChatMessage saveMessage(const ChatMessage& m) override { return m; }
    std::vector<ChatMessage> messages(const TypedID<Conversation>&, int64_t, const std::optional<Date>&) override {
        return {};
    }
    std::vector<ChatMessage> messages(const TypedID<Conversation>&, int64_t, const TypedID<ChatMessage>&) override {
        return {};
    }
    void deleteMessages(const TypedID<Conversation>&, const TypedID<ChatMessage>&) override {}
};

struct SceneBench {
    ManualMainActor main;
    VirtualScheduler scheduler;
    test::Preferences prefs;
    std::vector<WindowRequest> opened;
    int onboarding = 0;
    std::unique_ptr<MainWindowScene> scene;

    explicit SceneBench(MainWindowEmbeds embeds = allEmbeds(), std::shared_ptr<AppStatusModel> status = nullptr) {
        MainWindowActions actions{[this](const WindowRequest& r) { opened.push_back(r); }, [this] { ++onboarding; },
                                  [] {}};
        scene = std::make_unique<MainWindowScene>(
            test::services(nullptr, std::make_shared<EmptyConversations>(), std::make_shared<test::IdleAgent>()),
            std::move(status), nullptr, nullptr, std::move(embeds), prefs.preferences, actions, main, scheduler);
    }
};

}  // namespace

TEST(MainWindowScene, sectionModelsAreMadeOnceAndMemoryAndActivityHaveTheirOwnExplorers) {
    SceneBench b;
    auto& memory = b.scene->memory();
    auto& activity = b.scene->activity();
    EXPECT_NE(&memory, &activity);
    EXPECT_EQ(*memory.section, ExplorerSection::entities);
    EXPECT_EQ(*activity.section, ExplorerSection::activity);
    EXPECT_EQ(&b.scene->memory(), &memory);
    EXPECT_EQ(&b.scene->dashboard(), &b.scene->dashboard());
    auto& settings = b.scene->settings();
    EXPECT_EQ(&b.scene->settings(), &settings);
    EXPECT_EQ(settings.status, b.scene->status) << "over the scene's status model";
    auto& ledger = b.scene->ledger();
    EXPECT_EQ(&b.scene->ledger(), &ledger);
    EXPECT_TRUE(ledger.loaded()->empty()) << "made without fetching";
}

TEST(MainWindowScene, onlyMappedPanesTouchTheSettingsTab) {
    SceneBench b;
    b.scene->model.navigate(D::dashboard());
    b.scene->model.navigate(D::settings(SettingsPane::appearance));
    EXPECT_FALSE(b.scene->hasSettings());
    b.scene->model.navigate(D::privacy(PrivacyPane::ledger));
    ASSERT_TRUE(b.scene->hasSettings());
    EXPECT_EQ(*b.scene->settings().tab, SettingsTab::privacy);
    struct Case {
        D destination;
        SettingsTab tab;
    } cases[] = {
        {D::settings(SettingsPane::models), SettingsTab::models},
        {D::settings(SettingsPane::appearance), SettingsTab::models},  // left as it was
        {D::privacy(PrivacyPane::exclusions), SettingsTab::capture},
        {D::dashboard(), SettingsTab::capture},
        {D::privacy(PrivacyPane::exportAndWipe), SettingsTab::data},
    };
    for (const auto& c : cases) {
        b.scene->model.navigate(c.destination);
        EXPECT_EQ(*b.scene->settings().tab, c.tab);
    }
    // A repeated navigation to the pane shown selects its tab again.
    b.scene->settings().tab.set(SettingsTab::models);
    b.scene->model.navigate(D::privacy(PrivacyPane::exportAndWipe));
    EXPECT_EQ(*b.scene->settings().tab, SettingsTab::data);
}

TEST(MainWindowScene, commandsNewChatChatWindowExportAndSetup) {
    SceneBench b(MainWindowEmbeds{});  // no Agent Chat
    b.scene->run(PaletteCommand::exportData);
    EXPECT_EQ(*b.scene->model.destination, D::privacy(PrivacyPane::exportAndWipe));
    EXPECT_EQ(b.scene->model.backStack(), std::vector<D>{D::dashboard()});
    b.scene->run(PaletteCommand::setupGuide);
    EXPECT_EQ(b.onboarding, 1);

    SceneBench c;
    c.scene->run(PaletteCommand::newChat);
    c.scene->run(PaletteCommand::newChat);
    EXPECT_EQ(*c.scene->model.newChatRequests, 2);
    EXPECT_EQ(*c.scene->model.destination, D::chat());
    const auto context = c.scene->embedContext();
    EXPECT_TRUE(context.consumeNewChatRequest());
    EXPECT_FALSE(context.consumeNewChatRequest());

    c.scene->run(PaletteCommand::openChatWindow);
    c.scene->model.navigate(D::chat(TypedID<Conversation>("c1")));
    c.scene->run(PaletteCommand::openChatWindow);
    c.scene->model.navigate(D::wiki());
    c.scene->run(PaletteCommand::openChatWindow);
    EXPECT_EQ(c.opened, (std::vector<WindowRequest>{WindowRequest::chatWindow(),
                                                    WindowRequest::chatWindow(TypedID<Conversation>("c1")),
                                                    WindowRequest::chatWindow()}));
}

TEST(MainWindowScene, toggleCaptureRunsTheStatusModelsActionWithoutWaiting) {
    ManualMainActor statusMain;
    daxel::testing::StatusServices services;
    auto status = std::make_shared<AppStatusModel>(statusMain, services.container());
    SceneBench b(allEmbeds(), status);
    b.scene->run(PaletteCommand::toggleCapture);  // stopped: start
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (services.capture->calls().empty() && std::chrono::steady_clock::now() < deadline) {
        statusMain.drainUntilIdle();
        std::this_thread::yield();
    }
    statusMain.drainUntilIdle();
    EXPECT_EQ(services.capture->calls(), std::vector<std::string>{"start"});
}

TEST(MainWindowScene, togglingThePaletteTwiceHidesItHavingResetItOnce) {
    SceneBench b;
    EXPECT_FALSE(b.scene->hasPalette());
    b.scene->togglePalette();
    EXPECT_TRUE(*b.scene->model.isPaletteVisible);
    EXPECT_EQ(b.scene->palette().items()->size(), 16u);
    b.scene->palette().setQuery("wiki");
    b.scene->togglePalette();
    EXPECT_FALSE(*b.scene->model.isPaletteVisible);
    EXPECT_EQ(*b.scene->palette().query(), "wiki");
    b.main.drainUntilIdle();
}

TEST(MainWindowScene, theEmbedContextOutlivesNoScene) {
    auto b = std::make_unique<SceneBench>();
    const auto context = b->scene->embedContext();
    b->scene.reset();
    context.navigate(D::wiki());
    context.open(WindowRequest::chatWindow());
    EXPECT_FALSE(context.consumeNewChatRequest());
    EXPECT_TRUE(b->opened.empty());
}

namespace {

class RecordingWindow final : public MainWindowPresenting {
public:
    void show(const D& d) override { shown.push_back(d); }
    std::vector<D> shown;
};

}  // namespace

TEST(WindowRouter, routesEachRequestToTheWindowThatExistsWithTheMainWindowAsFallback) {
    const auto agent = std::make_shared<test::IdleAgent>();
    const auto conversations = std::make_shared<EmptyConversations>();
    const TypedID<Conversation> id("c");
    const TypedID<Node> x("x");
    const FieldDescriptor field{};
    enum Embeds { none, chatOnly, chatWithOpeners, chatNoAgent, fieldAssistOnly };
    struct Case {
        const char* name;
        Embeds embeds;
        WindowRequest request;
        std::vector<D> shown;
        std::vector<std::string> opened;
    } cases[] = {
        {"graph without a graph", chatOnly, WindowRequest::mainWindow(D::graph(x)), {D::dashboard()}, {}},
        {"chat window without agent", chatNoAgent, WindowRequest::chatWindow(id), {D::dashboard()}, {}},
        {"chat window without opener", chatOnly, WindowRequest::chatWindow(), {D::chat()}, {}},
        {"chat window", chatWithOpeners, WindowRequest::chatWindow(id), {}, {"chat:c"}},
        {"field chat", chatWithOpeners, WindowRequest::fieldAssistChat(field), {}, {"field"}},
        {"field chat without opener", chatOnly, WindowRequest::fieldAssistChat(field), {D::chat()}, {}},
        {"field chat without chat", fieldAssistOnly, WindowRequest::fieldAssistChat(field), {D::fieldAssist()}, {}},
        {"field chat with nothing", none, WindowRequest::fieldAssistChat(field), {D::dashboard()}, {}},
        {"main window", none, WindowRequest::mainWindow(D::wiki()), {D::wiki()}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> opened;
        MainWindowEmbeds embeds;
        auto chat = [](const MainWindowEmbedContext&, const ChatSectionRequest&) { return emptyView(); };
        if (c.embeds == chatOnly || c.embeds == chatWithOpeners || c.embeds == chatNoAgent) embeds.chat = chat;
        if (c.embeds == fieldAssistOnly) embeds.fieldAssist = [](const MainWindowEmbedContext&) { return emptyView(); };
        if (c.embeds == chatWithOpeners || c.embeds == chatNoAgent) {
            embeds.openChatWindow = [&](const std::optional<TypedID<Conversation>>& conversation) {
                opened.push_back("chat:" + (conversation ? conversation->rawValue : std::string("-")));
            };
            embeds.openFieldAssistChat = [&](const FieldDescriptor&) { opened.push_back("field"); };
        }
        auto window = std::make_shared<RecordingWindow>();
        WindowRouter router(window, test::services(nullptr, conversations, c.embeds == chatNoAgent ? nullptr : agent),
                            embeds);
        router.handle(c.request);
        EXPECT_EQ(window->shown, c.shown) << c.name;
        EXPECT_EQ(opened, c.opened) << c.name;
    }
}

TEST(WindowRouter, replacedEmbedsRouteTheNextRequest) {
    auto window = std::make_shared<RecordingWindow>();
    WindowRouter router(window, test::services(), {});
    router.handle(WindowRequest::mainWindow(D::fieldAssist()));
    router.embeds.fieldAssist = [](const MainWindowEmbedContext&) { return emptyView(); };
    EXPECT_TRUE(router.availability().hasFieldAssist);
    router.handle(WindowRequest::mainWindow(D::fieldAssist()));
    EXPECT_EQ(window->shown, (std::vector<D>{D::dashboard(), D::fieldAssist()}));
}

namespace {

class ScriptedSessions final : public ChatSessionStoring {
public:
    std::optional<TypedID<Conversation>> current;
    std::vector<std::string> calls;
    std::optional<TypedID<Conversation>> currentConversation() const override { return current; }
    void newChat() override {
        calls.push_back("new");
        current.reset();
    }
    void open(const TypedID<Conversation>& id) override {
        calls.push_back("open:" + id.rawValue);
        current = id;
    }
    EmbeddedView workspace() override { return {"workspace", nullptr}; }
};

}  // namespace

TEST(MainWindowChatSection, aPendingNewChatWinsThenANamedConversationOpensUnlessCurrent) {
    SceneBench b;
    auto sessions = std::make_shared<ScriptedSessions>();
    auto builder = MainWindowChatSection::embed(sessions);
    auto& model = b.scene->model;
    auto show = [&] {
        const auto* chat = model.destination->as<D::Chat>();
        return builder(b.scene->embedContext(), ChatSectionRequest{chat->conversationID, *model.newChatRequests});
    };
    b.scene->run(PaletteCommand::newChat);
    b.scene->run(PaletteCommand::newChat);
    EXPECT_EQ(show().component, "workspace");
    show();  // shown again with the same request: the request was consumed
    EXPECT_EQ(sessions->calls, std::vector<std::string>{"new"});

    model.navigate(D::chat(TypedID<Conversation>("A")));  // the blank new chat has no conversation
    show();
    show();  // A is current: not reopened
    model.navigate(D::chat(TypedID<Conversation>("B")));
    show();
    model.navigate(D::chat());
    show();  // no pending request: the current chat stays
    EXPECT_EQ(sessions->calls, (std::vector<std::string>{"new", "open:A", "open:B"}));
}
