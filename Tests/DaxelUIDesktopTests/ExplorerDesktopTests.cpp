// The Memory and Activity sections on a real display with a window manager, over the browsing
// preset, driven by XTest keys and pointer: Ctrl+3 shows Memory; an entity row opens its detail
// and ring diagram; a ring neighbour becomes the focus; a memory row opens the inspector with its
// evidence cards. Ctrl+5 shows Activity; the pointer over a row shows its hover fill; a capture
// shows its text; the exclusion dialog opens from the menu, cancelling and choosing the other item
// opens it with that target; "Exclude and Delete History" removes the host's captures from the
// database and adds the host to the settings. A screenshot is saved at every step. The entity
// list takes in what the pipeline adds while it shows.
#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/MainWindow/Explorer/ActivitySectionAdapter.hpp"
#include "DaxelUI/MainWindow/Explorer/MemorySectionAdapter.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowController.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUITests/MainWindow/FixtureStore.hpp"
#include "DaxelUITests/MainWindow/MainWindowFixtures.hpp"
#include "DaxelUITests/MainWindow/MainWindowViewSupport.hpp"
#include "DesktopTestSupport.hpp"
#include "Fixtures/app/MemorySeeds.hpp"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace daxel;
using namespace daxel::ui;

namespace {

using ExplorerDestination = NavigationDestination;

struct ExplorerDesktopBench : test::FixtureStore {
    QtMainActor main;
    VirtualScheduler scheduler;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<ActivationPolicyController> activation = std::make_shared<ActivationPolicyController>(
        std::make_shared<test::QuietApplication>(), [this](std::function<void()> work) { main.post(std::move(work)); });
    std::shared_ptr<JSONSettingsStore> settings;
    std::shared_ptr<MainWindowScene> scene;
    std::shared_ptr<MainWindowController> controller;
    std::unique_ptr<MainMenuController> menu;

    /// The application's status model, which hears the pipeline's reports (`withStatus`).
    std::shared_ptr<AppStatusModel> status;

    explicit ExplorerDesktopBench(bool withStatus = false) {
        seeds::seedBrowse(*sqlite);
        settings = std::make_shared<JSONSettingsStore>(folder.path() / "settings.json",
                                                       std::make_shared<FixedWallClock>(seeds::seededNow()));
        auto services = test::services(store, sqlite, std::make_shared<test::IdleAgent>());
        services.clock = std::make_shared<FixedWallClock>(seeds::seededNow());
        services.settings = settings;
        if (withStatus) status = std::make_shared<AppStatusModel>(main, services);
        scene = std::make_shared<MainWindowScene>(std::move(services), status, nullptr, nullptr, MainWindowEmbeds{},
                                                  std::make_shared<UserDefaultsMainWindowPreferences>(defaults),
                                                  MainWindowActions{}, main, scheduler);
        controller = std::make_shared<MainWindowController>(scene, activation, defaults);
        menu = std::make_unique<MainMenuController>(controller, [] {});
        menu->install();
    }
    ~ExplorerDesktopBench() {
        // The window's items (and the images their menus hold) go before the application does.
        menu.reset();
        controller.reset();
        scene.reset();
        // Textures are let go a turn after their images, so a few turns.
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    QQuickWindow& window() { return *controller->window(); }
    QQuickItem* item(const QString& name) { return test::findItem(window().contentItem(), name); }
    bool shown(const QString& name) {
        auto* found = item(name);
        return found && found->isVisible() && found->width() > 0;
    }
    /// Moves the pointer over the item's centre; false when it never appeared.
    bool hover(test::FakePointer& pointer, const QString& name) {
        if (!test::waitFor([&] { return shown(name); })) return false;
        auto* target = item(name);
        test::scrollIntoView(target);
        QTest::qWait(50);
        const QPoint centre = target->mapToGlobal(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        pointer.moveTo(centre.x(), centre.y());
        return true;
    }
    bool click(test::FakePointer& pointer, const QString& name) {
        if (!hover(pointer, name)) return false;
        pointer.click();
        return true;
    }
    MemorySectionAdapter* memory() {
        auto* view = item("memorySection");
        return view ? qobject_cast<MemorySectionAdapter*>(view->property("model").value<QObject*>()) : nullptr;
    }
};

namespace key {
// evdev codes of a PC keyboard.
inline constexpr uint16_t three = 4, five = 6;
}  // namespace key

}  // namespace

TEST(ExplorerUnderOpenbox, memoryAndActivityFollowThePointerFromEntityToExclusion) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    ExplorerDesktopBench b;
    b.controller->show(ExplorerDestination::dashboard());
    ASSERT_TRUE(test::waitFor([&] { return b.window().isExposed() && b.window().isActive(); }))
        << "the main window never became the active window";
    test::FakeKeyboard keyboard;
    test::FakePointer pointer;

    keyboard.chord({test::evdev::leftCtrl, key::three});
    ASSERT_TRUE(test::waitFor([&] { return b.scene->model.section() == MainWindowSection::memory; }))
        << "Ctrl+3 did not show Memory";
    ASSERT_TRUE(test::waitFor([&] { return b.shown("row_ent-alma"); })) << "the entity list never loaded";
    test::saveScreen("explorer-desktop-1-memory");

    ASSERT_TRUE(b.click(pointer, "row_ent-alma"));
    ASSERT_TRUE(test::waitFor([&] { return b.shown("neighbor_ent-bridge"); })) << "no ring diagram";
    EXPECT_EQ(*b.scene->model.destination, ExplorerDestination::entity(TypedID<Node>("ent-alma")));
    test::saveScreen("explorer-desktop-2-entity");

    ASSERT_TRUE(b.click(pointer, "neighbor_ent-bridge"));
    ASSERT_TRUE(test::waitFor([&] {
        return b.item("entityName") && b.item("entityName")->property("text").toString() == "Harbour Bridge";
    })) << "the neighbour did not become the focus";
    test::saveScreen("explorer-desktop-3-neighbour");

    ASSERT_TRUE(b.click(pointer, "entityMemory_mem-c4"));
    ASSERT_TRUE(test::waitFor([&] { return b.shown("memoryInspector") && b.shown("evidenceCard_0"); }))
        << "the memory's inspector and evidence did not show";
    test::scrollIntoView(b.item("evidenceCard_0"));
    QSignalSpy scrolled(&b.window(), &QQuickWindow::frameSwapped);
    ASSERT_TRUE(scrolled.wait(5000));
    test::saveScreen("explorer-desktop-4-inspector");

    keyboard.chord({test::evdev::leftCtrl, key::five});
    ASSERT_TRUE(test::waitFor([&] { return b.scene->model.section() == MainWindowSection::activity; }))
        << "Ctrl+5 did not show Activity";
    ASSERT_TRUE(test::waitFor([&] { return b.shown("capture_src-1495"); })) << "the captures never loaded";
    // The pointer over a row fills it.
    ASSERT_TRUE(b.hover(pointer, "capture_src-1496"));
    auto* hovered = b.item("capture_src-1496");
    ASSERT_TRUE(test::waitFor([&] { return hovered->property("hovered").toBool(); })) << "no hover";
    EXPECT_NEAR(test::findItem(hovered, "rowFill")->property("color").value<QColor>().alphaF(), 0.1, 0.01);
    test::saveScreen("explorer-desktop-5-activity-hover");

    ASSERT_TRUE(b.click(pointer, "capture_src-1495"));
    ASSERT_TRUE(test::waitFor([&] { return b.shown("sourceText"); })) << "the capture did not show";
    EXPECT_EQ(b.item("sourceText")->property("text").toString(),
              "Notes 495: the Harbour Bridge rollout with Alma and the Tidewater team.");
    auto* pane = b.item("sourceDetail");
    test::saveScreen("explorer-desktop-6-capture");

    // The exclusion dialog keeps the target it was opened for until it is cancelled.
    ASSERT_TRUE(b.click(pointer, "excludeMenuButton"));
    ASSERT_TRUE(b.click(pointer, "excludeSiteItem"));
    ASSERT_TRUE(test::waitFor([&] { return pane->property("exclusion").toString() == "site"; }));
    ASSERT_TRUE(b.click(pointer, "excludeCancel"));
    ASSERT_TRUE(test::waitFor([&] { return pane->property("exclusion").toString().isEmpty(); }));
    ASSERT_TRUE(b.click(pointer, "excludeMenuButton"));
    ASSERT_TRUE(b.click(pointer, "excludeAppItem"));
    ASSERT_TRUE(test::waitFor([&] { return pane->property("exclusion").toString() == "app"; }));
    // The menu has closed and the dialog finished opening before the picture.
    auto* dialog = b.window().findChild<QObject*>("excludeDialog");
    auto* menu = b.window().findChild<QObject*>("excludeMenu");
    ASSERT_TRUE(dialog && menu);
    ASSERT_TRUE(test::waitFor([&] { return dialog->property("opened").toBool() && !menu->property("visible").toBool(); }));
    QSignalSpy swapped(&b.window(), &QQuickWindow::frameSwapped);
    b.window().update();
    ASSERT_TRUE(swapped.wait(5000));
    test::saveScreen("explorer-desktop-7-exclude-app");
    ASSERT_TRUE(b.click(pointer, "excludeCancel"));
    ASSERT_TRUE(test::waitFor([&] { return pane->property("exclusion").toString().isEmpty(); }));

    ASSERT_TRUE(b.click(pointer, "excludeMenuButton"));
    ASSERT_TRUE(b.click(pointer, "excludeSiteItem"));
    ASSERT_TRUE(b.click(pointer, "excludeAndDelete"));
    ASSERT_TRUE(test::waitFor([&] { return !b.sqlite->source(TypedID<SourceRecord>("src-1000")).has_value(); }))
        << "the host's captures were not deleted";
    EXPECT_EQ(b.settings->current().capture.excludedHosts, (std::set<std::string>{"docs.example.org"}));
    EXPECT_TRUE(b.sqlite->source(TypedID<SourceRecord>("src-1003")).has_value());
    test::saveScreen("explorer-desktop-8-excluded");
}

TEST(ExplorerUnderOpenbox, theEntityListTakesInWhatThePipelineAddsWhileItShows) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    ExplorerDesktopBench b(true);
    b.controller->show(ExplorerDestination::memoryList());
    ASSERT_TRUE(test::waitFor([&] { return b.window().isExposed() && b.shown("row_ent-alma"); }))
        << "the entity list never showed";
    test::FakePointer pointer;
    ASSERT_TRUE(b.click(pointer, "row_ent-alma"));
    ASSERT_TRUE(test::waitFor([&] { return b.shown("neighbor_ent-bridge"); }));

    // An extraction runs, stores a new person, and the pipeline goes idle again.
    PipelineStatus working;
    working.phase = PipelineStatus::Phase::extracting;
    b.status->applyPipelineStatus(working);
    Node person;
    person.id = TypedID<Node>("ent-noor");
    person.kind = NodeKind::person;
    person.name = "Noor Haddad";
    person.confidence = Confidence(0.8);
    person.provenance.producer = "pipeline/v1";
    person.createdAt = person.updatedAt = seeds::seededNow().adding(600);
    b.sqlite->upsertNode(person);
    PipelineStatus done;
    done.phase = PipelineStatus::Phase::idle;
    done.lastExtractionAt = seeds::seededNow().adding(600);
    b.status->applyPipelineStatus(done);

    ASSERT_TRUE(test::waitFor([&] { return b.shown("row_ent-noor"); })) << "the new person was never listed";
    EXPECT_EQ(*b.scene->model.destination, ExplorerDestination::entity(TypedID<Node>("ent-alma")));
    EXPECT_TRUE(b.shown("neighbor_ent-bridge")) << "the open entity stays open";
    test::saveScreen("explorer-desktop-new-entity");
}
