// The main window over a fixture store: six conversations, three entities and two memories.
// Run it on a desktop to look around; `--picture FILE` shows the Dashboard and the open palette
// for a moment, saves a picture of the window and ends (also on the offscreen platform).
#include "DaxelUI/AppKit/ApplicationStyle.hpp"
#include "DaxelUI/AppKit/SpokenTexts.hpp"
#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowController.hpp"

#include "DaxelUITests/MainWindow/FixtureStore.hpp"

#include <QApplication>
#include <QQuickWindow>
#include <QTimer>

#include <cstring>
#include <iostream>

namespace {

/// Chat exists in the demo (its section shows nothing), so the palette lists conversations.
class DemoAgent final : public daxel::AgentService {
public:
    daxel::AsyncStream<daxel::AgentEvent> send(const daxel::AgentTurnRequest&) override {
        throw std::logic_error("the demo has no agent");
    }
    daxel::Conversation startConversation(const daxel::ConversationOrigin&, const std::optional<std::string>&) override {
        throw std::logic_error("the demo has no agent");
    }
};

}  // namespace

int main(int argc, char** argv) {
    using namespace daxel;
    using namespace daxel::ui;
    QApplication app(argc, argv);
    ApplicationStyle::select();
    SpokenTexts::install();
    const char* picture = argc == 3 && std::strcmp(argv[1], "--picture") == 0 ? argv[2] : nullptr;

    test::FixtureStore fixture;
    QtMainActor main;
    SystemScheduler scheduler;
    DaxelServices services(fixture.store, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, std::make_shared<DemoAgent>(), fixture.sqlite,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, false);
    MainWindowEmbeds embeds;
    embeds.chat = [](const MainWindowEmbedContext&, const ChatSectionRequest&) { return EmbeddedView{}; };
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    auto scene = std::make_shared<MainWindowScene>(services, nullptr, nullptr, nullptr, embeds,
                                                   std::make_shared<UserDefaultsMainWindowPreferences>(defaults),
                                                   MainWindowActions{}, main, scheduler);
    auto controller = std::make_shared<MainWindowController>(scene, std::make_shared<ActivationPolicyController>(),
                                                             defaults);
    MainMenuController menu(controller, [] { std::cout << "setup guide\n"; });
    menu.install();
    controller->show(NavigationDestination::dashboard());
    if (!controller->window()) return 1;

    if (picture) {
        QTimer::singleShot(300, [&] { scene->togglePalette(); });
        QTimer::singleShot(1200, [&] {
            const bool saved = controller->window()->grabWindow().save(picture, "PNG");
            std::cout << (saved ? "saved " : "not saved ") << picture << "\n";
            app.exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
