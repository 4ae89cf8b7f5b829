// The Dashboard's page on a real display: the pointer, moved through XTest, over a reminder row
// shows its time and delete buttons, and over the bar of the 14:00 hour names that hour in the
// caption under the strip; in the main window under a window manager, a sentence typed into the
// reminders card and Return store the reminder at the time it names. A screenshot is saved at
// each step.
#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/MainWindow/Dashboard/DashboardSectionAdapter.hpp"
#include "DaxelUI/MainWindow/Dashboard/DashboardViewModel.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowController.hpp"
#include "DaxelUI/Reminders/ReminderEngine.hpp"
#include "DaxelUI/Reminders/ReminderTime.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelStore/Settings/JSONTodoStore.hpp"
#include "DaxelUITests/MainWindow/FixtureStore.hpp"
#include "DaxelUITests/MainWindow/MainWindowFixtures.hpp"
#include "DaxelUITests/MainWindow/MainWindowViewSupport.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"
#include "DesktopTestSupport.hpp"
#include "Fixtures/app/MemorySeeds.hpp"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSGRendererInterface>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

using namespace daxel;
using namespace daxel::ui;

namespace {

/// Moves the pointer through XTest on a connection of its own.
class FakePointer {
public:
    FakePointer() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~FakePointer() { xcb_disconnect(connection_); }
    FakePointer(const FakePointer&) = delete;
    FakePointer& operator=(const FakePointer&) = delete;
    void click(QPoint global) {
        moveTo(global);
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection_);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    void moveTo(QPoint global) {
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(global.x()),
                            int16_t(global.y()), 0);
        xcb_flush(connection_);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
};

/// Saves the screen once the window has drawn a frame after what the test just saw changed.
void saveDashboardScreen(QQuickWindow& window, const QString& name) {
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    window.update();
    swapped.wait(2000);
    test::saveScreen(name);
}

/// The seeded memory database, a real to-do store, the shared status model and the reminder
/// engine, on the real event loop and virtual time from `now`.
struct DashboardStores : test::FixtureStore {
    QtMainActor main;
    VirtualScheduler scheduler;
    std::shared_ptr<VirtualWallClock> clock;
    daxel::testing::StatusServices fakes;
    std::shared_ptr<JSONTodoStore> todos;
    DaxelServices services = fakes.container();
    std::shared_ptr<AppStatusModel> status;
    std::shared_ptr<ReminderEngine> reminders;

    explicit DashboardStores(Date now) : clock(std::make_shared<VirtualWallClock>(scheduler, now)) {
        seeds::seedBrowse(*sqlite);
        todos = std::make_shared<JSONTodoStore>(folder.path() / "reminders.json", clock);
        services.clock = clock;
        services.store = store;
        services.dashboard = sqlite;
        services.todos = todos;
        status = std::make_shared<AppStatusModel>(main, services);
        reminders = std::make_shared<ReminderEngine>(services, status, main, scheduler);
        reminders->playSound = [] {};
    }
};

/// The page alone in a window over the seeded memory (captures every ten minutes up to 14:00
/// UTC of its last day, read half an hour later) and one reminder.
struct DashboardDesktopBench : DashboardStores {
    std::shared_ptr<const GregorianCalendar> calendar =
        std::make_shared<const GregorianCalendar>(TimeZone::utc());
    std::unique_ptr<DashboardViewModel> model;
    std::unique_ptr<DashboardSectionAdapter> adapter;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;

    DashboardDesktopBench() : DashboardStores(seeds::seededNow().adding(1'800)) {
        todos->add(NewTodo{"call Noor", std::nullopt, clock->now().adding(7'200), TodoOrigin::manual, std::nullopt,
                           std::nullopt, std::nullopt});
        reminders->start();
        model = std::make_unique<DashboardViewModel>(services, status, calendar, main, scheduler);
        adapter = std::make_unique<DashboardSectionAdapter>(*model, reminders, calendar, std::nullopt,
                                                            [](const NavigationDestination&) {});
    }
    ~DashboardDesktopBench() {
        window.reset();
        adapter.reset();
        model.reset();
        reminders.reset();
    }
    bool show() {
        QQmlComponent component(&engine, QUrl("qrc:/DaxelUI/MainWindow/Dashboard/qml/DashboardView.qml"));
        auto* page = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{"model", QVariant::fromValue(static_cast<QObject*>(adapter.get()))}}));
        if (!page) return false;
        window = std::make_unique<QQuickWindow>();
        window->setGeometry(0, 0, 1000, 900);
        page->setParentItem(window->contentItem());
        page->setParent(window->contentItem());
        page->setSize(QSizeF(1000, 900));
        window->show();
        return test::waitFor([&] { return window->isExposed(); });
    }
    QQuickItem* item(const QString& name) { return window ? test::findItem(window->contentItem(), name) : nullptr; }
    QPoint centre(QQuickItem* target) {
        return target->mapToGlobal(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
};

}  // namespace

TEST(DashboardHoverOnX11, thePointerOverARowShowsItsButtonsAndOverABarNamesItsHour) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    DashboardDesktopBench b;
    ASSERT_TRUE(b.show());
    ASSERT_TRUE(test::waitFor([&] {
        return b.adapter->state()["phase"] == "loaded" && b.adapter->reminders()["open"].toList().size() == 1;
    })) << "the page never loaded";
    FakePointer pointer;
    pointer.moveTo({990, 890});

    const QString rowName = "reminderRow_" + b.adapter->reminders()["open"].toList()[0].toMap()["id"].toString();
    ASSERT_TRUE(test::waitFor([&] { return b.item(rowName) != nullptr; }));
    auto* row = b.item(rowName);
    auto* timeButton = test::findItem(row, "reminderTimeButton");
    auto* trash = test::findItem(row, "reminderDelete");
    ASSERT_NE(timeButton, nullptr);
    ASSERT_NE(trash, nullptr);
    EXPECT_FALSE(timeButton->isVisible());
    EXPECT_FALSE(trash->isVisible());
    pointer.moveTo(b.centre(test::findItem(row, "reminderTitle")));
    EXPECT_TRUE(test::waitFor([&] { return timeButton->isVisible() && trash->isVisible(); }))
        << "the row's buttons did not appear under the pointer";
    saveDashboardScreen(*b.window, "dashboard-desktop-1-reminder-hover");

    // The 14:00 bar: the fifteenth of today's hours in UTC.
    const auto bars = b.adapter->state()["activity"].toMap()["bars"].toList();
    ASSERT_EQ(bars.size(), 15);
    auto* bar = b.item("hourBar_14");
    ASSERT_NE(bar, nullptr);
    auto* caption = b.item("hourCaption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->property("text").toString(), "Captures by hour, today");
    pointer.moveTo(b.centre(bar));
    const Date twoPM = b.calendar->startOfDay(b.clock->now()).adding(14 * 3'600);
    const QString start = QString::fromStdString(DisplayText::time(twoPM, {}, "UTC") + " \u00B7 ");
    EXPECT_TRUE(test::waitFor([&] { return caption->property("text").toString().startsWith(start); }))
        << caption->property("text").toString().toStdString();
    saveDashboardScreen(*b.window, "dashboard-desktop-2-hour-hover");

    // Off the bar the strip's title comes back.
    pointer.moveTo({990, 890});
    EXPECT_TRUE(test::waitFor([&] { return caption->property("text").toString() == "Captures by hour, today"; }));
}

namespace {

namespace key {
// evdev codes of a PC keyboard.
inline constexpr uint16_t a = 30, c = 46, l = 38, n = 49, o = 24, r = 19, t = 20, m = 50, w = 17, p = 25, five = 6,
                          space = 57, enter = 28, leftShift = 42;
}  // namespace key

/// The main window over the seeded memory, a real to-do store and the reminder engine, on the
/// Dashboard.
struct DashboardWindowDesktopBench : DashboardStores {
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<ActivationPolicyController> activation = std::make_shared<ActivationPolicyController>(
        std::make_shared<test::QuietApplication>(), [this](std::function<void()> work) { main.post(std::move(work)); });
    std::shared_ptr<MainWindowScene> scene;
    std::shared_ptr<MainWindowController> controller;

    DashboardWindowDesktopBench() : DashboardStores(Date::systemNow()) {
        reminders->start();
        scene = std::make_shared<MainWindowScene>(services, status, reminders, nullptr, MainWindowEmbeds{},
                                                  std::make_shared<UserDefaultsMainWindowPreferences>(defaults),
                                                  MainWindowActions{}, main, scheduler);
        controller = std::make_shared<MainWindowController>(scene, activation, defaults);
    }
    ~DashboardWindowDesktopBench() {
        controller.reset();
        scene.reset();
        reminders.reset();
    }
    QQuickWindow& window() { return *controller->window(); }
    QQuickItem* item(const QString& name) { return test::findItem(window().contentItem(), name); }
};

}  // namespace

TEST(DashboardUnderOpenbox, aSentenceTypedIntoTheRemindersCardIsStoredAtTheTimeItNames) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    DashboardWindowDesktopBench b;
    b.controller->show(NavigationDestination::dashboard());
    ASSERT_TRUE(test::waitFor([&] { return b.window().isExposed() && b.window().isActive(); }))
        << "the main window never became the active window";
    ASSERT_TRUE(test::waitFor([&] {
        auto* field = b.item("reminderField");
        return field && field->isVisible() && field->width() > 0;
    })) << "the reminders card never showed";
    FakePointer pointer;
    auto* field = b.item("reminderField");
    pointer.click(field->mapToGlobal(QPointF(field->width() / 2, field->height() / 2)).toPoint());
    ASSERT_TRUE(test::waitFor([&] { return field->hasActiveFocus(); })) << "the click did not focus the field";

    test::FakeKeyboard keyboard;
    const std::string sentence = "call Noor tomorrow 5pm";
    for (const uint16_t code : {key::c, key::a, key::l, key::l, key::space}) keyboard.tap(code);
    keyboard.chord({key::leftShift, key::n});
    for (const uint16_t code : {key::o, key::o, key::r, key::space, key::t, key::o, key::m, key::o, key::r, key::r,
                                key::o, key::w, key::space, key::five, key::p, key::m})
        keyboard.tap(code);
    ASSERT_TRUE(test::waitFor([&] { return field->property("text").toString().toStdString() == sentence; }))
        << field->property("text").toString().toStdString();
    auto* preview = b.item("reminderPreview");
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(test::waitFor([&] { return preview->isVisible(); })) << "no preview of the time";
    saveDashboardScreen(b.window(), "dashboard-desktop-3-typed");

    keyboard.tap(key::enter);
    ASSERT_TRUE(test::waitFor([&] { return !b.todos->list().empty(); })) << "Return stored nothing";
    const auto stored = b.todos->list().front();
    EXPECT_EQ(stored.title, sentence);
    const auto calendar = GregorianCalendar::current();
    const auto tomorrow = calendar.calendarDay(*calendar.addingDays(1, b.clock->now()));
    ASSERT_TRUE(tomorrow.has_value());
    EXPECT_EQ(stored.dueAt, calendar.date(tomorrow->year, tomorrow->month, tomorrow->day, 17, 0));
    EXPECT_EQ(stored.dueAt, ReminderTime::detect(sentence, b.clock->now()));
    EXPECT_TRUE(test::waitFor([&] { return field->property("text").toString().isEmpty(); }));
    EXPECT_TRUE(test::waitFor([&] { return b.item("remindersCount")->property("text") == "1"; }));
    saveDashboardScreen(b.window(), "dashboard-desktop-4-stored");
}
