// The panel's root view and open panel: reading a drop's items in the order their loads finish,
// the click, accessibility and drop rules of the root adapter, and the real panel window drawn
// by Qt Quick on the offscreen platform for every presentation, with and without a housing and
// under Reduce Transparency. Each sheet is saved as a PNG for a person to look at.
#include "DaxelUI/AppKit/DaxelWindowController.hpp"
#include "DaxelUI/AppKit/QtPanelWindow.hpp"
#include "DaxelUI/AppKit/QtScreens.hpp"
#include "DaxelUI/FieldAssist/FieldAssistController.hpp"
#include "DaxelUI/Views/Daxel/DaxelRootView.hpp"
#include "DaxelUI/Views/Shared/AccessibleActionsItem.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUITests/Chat/ChatWorld.hpp"
#include "DaxelUITests/Panel/DropBench.hpp"
#include "DaxelUITests/Panel/DropFixtures.hpp"
#include "DaxelUITests/Panel/ScriptedDictation.hpp"
#include "DaxelUITests/QtTestApplication.hpp"
#include "DaxelUITests/Support/ScreenReaderPress.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"

#include <QAccessible>
#include <QCoreApplication>
#include <QPainter>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

using namespace daxel;
using namespace daxel::ui;
using namespace daxel::test;
using namespace std::chrono_literals;

namespace {

/// A dragged item whose load the test completes, on a thread of its own, when it chooses.
class ScriptedItemProvider final : public DropItemProvider {
public:
    ScriptedItemProvider(bool hasFile, std::optional<std::string> url) : hasFile_(hasFile), url_(std::move(url)) {}
    bool hasFileURL() const override { return hasFile_; }
    void loadFileURL(std::function<void(std::optional<std::string>)> done) override { done_ = std::move(done); }
    bool loading() const { return static_cast<bool>(done_); }
    void complete() {
        std::thread([done = done_, url = url_] { done(url); }).join();
    }

private:
    bool hasFile_;
    std::optional<std::string> url_;
    std::function<void(std::optional<std::string>)> done_;
};

DaxelMetrics housingMetrics() {
    DaxelMetrics m;
    m.hasHardwareDaxel = true;
    m.anchorRect = ScreenRect{866, 1048, 188, 32};
    m.headerHeight = 32;
    m.topFlare = 8;
    m.screenFrame = ScreenRect{0, 0, 1920, 1080};
    return m;
}

DaxelMetrics plainMetrics(double flare) {
    DaxelMetrics m;
    m.anchorRect = ScreenRect{929, 1054, 62, 26};
    m.topFlare = flare;
    m.screenFrame = ScreenRect{0, 0, 1920, 1080};
    return m;
}

class RootTestRouter final : public DaxelRouting {
public:
    void showSettings(SettingsTab) override {}
    void showMemoryExplorer() override {}
    void showOnboarding() override {}
    void requestAccessibilityAccess() override {}
    void open(const WindowRequest&) override { ++opened; }
    std::vector<MainWindowSection> mainWindowSections() const override { return {}; }
    int opened = 0;
};

/// The real panel window and controller over the real panel model, status model and drop engine.
struct PanelViewRig {
    DropBench bench;
    VirtualScheduler scheduler;
    daxel::testing::StatusServices fakes;
    std::shared_ptr<AppStatusModel> status = std::make_shared<AppStatusModel>(bench.main, fakes.container());
    std::shared_ptr<KeyReleaseTracker> keys = std::make_shared<KeyReleaseTracker>(bench.main, scheduler, 10s);
    std::shared_ptr<AccessibilityPreferences> preferences = std::make_shared<AccessibilityPreferences>();
    std::shared_ptr<RootTestRouter> router = std::make_shared<RootTestRouter>();
    std::unique_ptr<DaxelViewModel> model;
    std::shared_ptr<ReminderEngine> reminders;
    std::shared_ptr<PanelScriptedDictation> dictation = std::make_shared<PanelScriptedDictation>();
    std::unique_ptr<DaxelWindowController> controller;
    QtPanelWindow* window = nullptr;

    explicit PanelViewRig(std::optional<DaxelMetrics> metrics = std::nullopt, bool reduceTransparency = false,
                          bool withDrops = true) {
        preferences->reduceTransparency.set(reduceTransparency);
        auto s = fakes.settings->current();
        s.capture.isEnabled = true;
        fakes.settings->replace(s);
        status->setSettings(s);
        status->setCaptureState(CaptureState::running());
        model = std::make_unique<DaxelViewModel>(fakes.container(), status, keys, bench.main, scheduler);
        if (withDrops) {
            model->setDrops(std::shared_ptr<DropEngine>(bench.engine.get(), [](DropEngine*) {}));
            // The model shows the engine's sentences; the bench still records them.
            bench.engine->onSaved = [this, shown = bench.engine->onSaved](const std::string& sentence) {
                bench.sentences.push_back(sentence);
                shown(sentence);
            };
        }
        model->router = router;
        reminders = std::make_shared<ReminderEngine>(fakes.container(), status, bench.main, scheduler);
        reminders->clock = bench.clock;
        model->setReminders(reminders);
        model->observeDictation(dictation);
        controller = std::make_unique<DaxelWindowController>(
            *model, bench.main, scheduler, [this](DaxelViewModel& m, DaxelLayoutModel& l) {
                auto made = std::make_unique<QtPanelWindow>(m, l, bench.main, preferences, bench.clock);
                window = made.get();
                return made;
            });
        if (metrics) controller->layout().metrics.set(*metrics);
        controller->show();
    }
    ~PanelViewRig() {
        // The scene goes first and one more frame is drawn, so the renderer frees its textures.
        if (window) {
            window->setSource(QUrl());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (window->isExposed()) (void)window->grabWindow();
        }
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        model.reset();
    }

    QQuickItem* item(const char* name) const {
        return window->rootObject() ? window->rootObject()->findChild<QQuickItem*>(name) : nullptr;
    }
    /// Waits until the pill has its size and its content has faded in.
    bool settled() {
        bench.main.drainUntilIdle();
        return QTest::qWaitFor(
            [this] {
                bench.main.drainUntilIdle();
                QQuickItem* pill = item("pill");
                QQuickItem* content = item("content");
                if (!pill || !content) return false;
                const auto& adapter = window->rootAdapter();
                QQuickItem* loader = content->childItems().value(0);
                const auto loaded = loader ? loader->childItems() : QList<QQuickItem*>{};
                const bool faded = loaded.isEmpty() || loaded.back()->opacity() == 1.0;
                return pill->width() == adapter.pillWidth() && pill->height() == adapter.pillHeight() && faded;
            },
            5000);
    }
    /// The window over the grey of a desktop.
    QImage picture() const {
        const QImage grabbed = window->grabWindow();
        QImage out(grabbed.size(), QImage::Format_ARGB32);
        out.fill(QColor("#5b6270"));
        QPainter painter(&out);
        painter.drawImage(0, 0, grabbed);
        return out;
    }
};

/// Pictures stacked with their labels, saved as one PNG.
struct PictureSheet {
    std::vector<std::pair<std::string, QImage>> rows;
    void add(std::string label, QImage image) { rows.emplace_back(std::move(label), std::move(image)); }
    bool save(const std::string& name) const {
        int width = 200, height = 10;
        for (const auto& [label, image] : rows) {
            width = std::max(width, image.width() + 20);
            height += image.height() + 30;
        }
        QImage sheet(width, height, QImage::Format_ARGB32);
        sheet.fill(QColor("#2b2f36"));
        QPainter painter(&sheet);
        painter.setPen(Qt::white);
        int y = 10;
        for (const auto& [label, image] : rows) {
            painter.drawText(10, y + 12, QString::fromStdString(label));
            painter.drawImage(10, y + 18, image);
            y += image.height() + 30;
        }
        painter.end();
        const auto dir = std::filesystem::path(DAXEL_TEST_OUTPUT_DIR);
        std::filesystem::create_directories(dir);
        return sheet.save(QString::fromStdString((dir / (name + ".png")).string()), "PNG");
    }
};

}  // namespace

TEST(DaxelRootView, aDropsURLsArriveOnMainInTheOrderTheirLoadsFinished) {
    struct Case {
        const char* name;
        std::vector<int> completionOrder;  ///< indexes of the providers, as their loads finish
        std::vector<std::string> expected;
    };
    const std::vector<std::pair<bool, std::optional<std::string>>> items{
        {true, "file:///one"}, {true, "file:///two"}, {true, "file:///three"}, {true, std::nullopt}, {false, "file:///x"}};
    const Case cases[] = {
        {"3, 1, 2 and a failed load", {2, 3, 0, 1}, {"file:///three", "file:///one", "file:///two"}},
        {"in order", {0, 1, 2, 3}, {"file:///one", "file:///two", "file:///three"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualMainActor main;
        std::vector<std::shared_ptr<ScriptedItemProvider>> providers;
        for (const auto& [hasFile, url] : items) providers.push_back(std::make_shared<ScriptedItemProvider>(hasFile, url));
        std::optional<std::vector<std::string>> delivered;
        DaxelRootView::receive({providers.begin(), providers.end()}, main,
                               [&delivered](std::vector<std::string> urls) { delivered = std::move(urls); });
        EXPECT_FALSE(providers[4]->loading()) << "an item without a file URL is not loaded";
        for (int index : c.completionOrder) {
            main.drainUntilIdle();
            EXPECT_FALSE(delivered) << "nothing before every load has finished";
            providers[std::size_t(index)]->complete();
        }
        main.drainUntilIdle();
        ASSERT_TRUE(delivered);
        EXPECT_EQ(*delivered, c.expected);
    }
    // No provider with a file URL, or all failing: an empty list, still on main.
    ManualMainActor main;
    auto failing = std::make_shared<ScriptedItemProvider>(true, std::nullopt);
    std::optional<std::vector<std::string>> delivered;
    DaxelRootView::receive({failing}, main, [&delivered](std::vector<std::string> urls) { delivered = std::move(urls); });
    failing->complete();
    EXPECT_FALSE(delivered);
    main.drainUntilIdle();
    ASSERT_TRUE(delivered);
    EXPECT_TRUE(delivered->empty());
}

TEST(DaxelRootView, clicksLabelsAndDropsFollowThePresentation) {
    daxel::test::QtTestApplication app;
    PanelViewRig rig;
    auto& root = rig.window->rootAdapter();
    EXPECT_EQ(root.accessibleName(), "Daxel, Capturing context");
    rig.model->pointerEntered();
    EXPECT_EQ(root.kind(), "hover");
    EXPECT_EQ(root.accessibleName(), "Daxel");

    rig.model->pointerExited();
    // A due reminder: the click does nothing, the accessibility action opens.
    auto& reminders = rig.reminders;
    TodoItem due;
    due.id = UUID::make();
    due.title = "Call Noor about the venue";
    reminders->active.set(due);
    rig.model->reminderChanged();
    ASSERT_EQ(root.kind(), "reminder");
    EXPECT_EQ(root.accessibleName(), "Daxel");
    root.click();
    EXPECT_NE(rig.model->state()->phase, DaxelPhase::open);
    root.accessibilityPress();
    EXPECT_EQ(rig.model->state()->phase, DaxelPhase::open);
    rig.model->dismiss();
    reminders->active.set(std::nullopt);
    rig.model->reminderChanged();

    rig.model->setDropTargeted(true);
    EXPECT_EQ(root.kind(), "drop");
    root.click();
    EXPECT_EQ(rig.model->state()->phase, DaxelPhase::open);
    root.click();
    EXPECT_EQ(rig.model->state()->phase, DaxelPhase::open) << "a click on the open panel changes nothing";
    rig.model->dismiss();
    rig.model->setDropTargeted(false);
    root.accessibilityPress();
    EXPECT_EQ(rig.model->state()->phase, DaxelPhase::open);
    rig.model->dismiss();

    // Only file URLs are taken.
    EXPECT_FALSE(root.acceptsDrag({}));
    EXPECT_FALSE(root.acceptsDrag({QUrl("https://example.test/a.txt")}));
    EXPECT_TRUE(root.acceptsDrag({QUrl("https://example.test/a.txt"), QUrl::fromLocalFile("/tmp/a.txt")}));

    // A drop of nothing keepable still chooses Files; with a store it answers true.
    rig.model->setPanelTab(PanelTab::chat);
    EXPECT_TRUE(root.drop({}));
    rig.bench.main.drainUntilIdle();
    EXPECT_EQ(*rig.model->panelTab(), PanelTab::files);
}

TEST(DaxelRootView, aDropWithoutStoreIsRefusedButStillChoosesFiles) {
    daxel::test::QtTestApplication app;
    PanelViewRig rig(std::nullopt, false, /*withDrops=*/false);
    auto& root = rig.window->rootAdapter();
    EXPECT_FALSE(root.drop({QUrl::fromLocalFile("/tmp/a.txt")}));
    rig.bench.main.drainUntilIdle();
    EXPECT_EQ(*rig.model->panelTab(), PanelTab::files);
    EXPECT_FALSE(root.showsTabs());
}

TEST(DaxelRootView, aDropKeepsTheFilesAndTheFilesTabShowsThem) {
    daxel::test::QtTestApplication app;
    PanelViewRig rig;
    daxel::testing::writeFile(rig.bench.source("notes.txt"), noteText);
    daxel::testing::writeFile(rig.bench.source("plan.md"), "# Plan\n");
    auto& root = rig.window->rootAdapter();
    EXPECT_TRUE(root.drop({QUrl::fromLocalFile(QString::fromStdString(rig.bench.source("notes.txt").string())),
                           QUrl::fromLocalFile(QString::fromStdString(rig.bench.source("plan.md").string()))}));
    ASSERT_TRUE(rig.bench.settle([&] { return rig.bench.vault->list().size() == 2; }));
    EXPECT_EQ(*rig.model->panelTab(), PanelTab::files);
    EXPECT_EQ(rig.bench.sentences, std::vector<std::string>{"Saved 2 items to corvan-daxel"});
    EXPECT_EQ(root.toastText(), "Saved 2 items to corvan-daxel");
}

// The longest notice a start gives (a fill-field chord another application holds) shows whole in
// the toast, set smaller where two lines of the body font would cut it.
TEST(DaxelRootView, theLongestStartNoticeFitsTheToastWhole) {
    daxel::test::QtTestApplication app;
    PanelViewRig rig;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window));
    const KeyboardShortcut altShiftSpace{49, 0x800 | 0x200};
    rig.model->showToast(FieldAssistController::reservedNotice(altShiftSpace), 60s);
    rig.bench.main.drainUntilIdle();
    rig.scheduler.advance(600ms);
    ASSERT_TRUE(rig.settled());
    QQuickItem* message = nullptr;
    for (auto* candidate : rig.window->rootObject()->findChildren<QQuickItem*>("message"))
        if (candidate->isVisible() && candidate->property("text").toString().contains("Rader Ivadev")) message = candidate;
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->property("truncated").toBool()) << "cut before its end";
    EXPECT_LE(message->property("lineCount").toInt(), 2);
}

TEST(DaxelRootView, everyPresentationDrawsWithItsOutlineBackgroundAndShadow) {
    daxel::test::QtTestApplication app;
    struct Case {
        const char* name;
        std::optional<DaxelMetrics> metrics;
        bool reduceTransparency;
        bool hairline;
    };
    const Case cases[] = {
        {"housing", housingMetrics(), false, false},
        {"no housing, flared", plainMetrics(8), false, false},
        {"no housing, floating", plainMetrics(0), false, true},
        {"housing, Reduce Transparency", housingMetrics(), true, false},
    };
    PictureSheet sheet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelViewRig rig(c.metrics, c.reduceTransparency);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window));
        struct Step {
            const char* name;
            std::function<void()> act;
            const char* kind;
        };
        const Step steps[] = {
            {"idle", [] {}, "idle"},
            {"hover", [&] { rig.model->pointerEntered(); }, "hover"},
            {"toast", [&] {
                 rig.model->pointerExited();
                 rig.model->showToast("Saved 2 items to corvan-daxel", 60s);
             }, "toast"},
            {"reminder", [&] {
                 TodoItem due;
                 due.id = UUID::make();
                 due.title = "Call Noor about the venue";
                 rig.reminders->active.set(due);
                 rig.model->reminderChanged();
             }, "reminder"},
            {"drop", [&] {
                 rig.reminders->active.set(std::nullopt);
                 rig.model->reminderChanged();
                 rig.model->setDropTargeted(true);
             }, "drop"},
            {"dictation", [&] {
                 rig.model->setDropTargeted(false);
                 rig.dictation->publish({DictationPhase::listening(), 0.6f, "remember to call the printer"});
                 ASSERT_TRUE(QTest::qWaitFor([&] {
                     rig.bench.main.drainUntilIdle();
                     return rig.model->dictation()->level > 0.5f;
                 }));
             }, "dictation"},
            {"open", [&] {
                 rig.dictation->publish(DictationStatus{});
                 ASSERT_TRUE(QTest::qWaitFor([&] {
                     rig.bench.main.drainUntilIdle();
                     return rig.model->dictation()->level == 0.0f;
                 }));
                 rig.model->open();
             }, "results"},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.name);
            s.act();
            rig.bench.main.drainUntilIdle();
            rig.scheduler.advance(600ms);  // the shrink settles
            ASSERT_TRUE(rig.settled());
            EXPECT_EQ(rig.window->rootAdapter().kind(), s.kind);
            const bool results = std::string(s.kind) == "results";
            EXPECT_EQ(rig.item("shadow")->isVisible(), results);
            if (results) {
                // Open, the shadow is the stretched image of its rings, loaded.
                EXPECT_TRUE(rig.item("shadowPatch")->isVisible());
                EXPECT_EQ(rig.item("shadowPatch")->property("status").toInt(), 1);
            }
            EXPECT_EQ(rig.item("hairline")->isVisible(), c.hairline);
            EXPECT_EQ(rig.item("material")->isVisible(), !c.reduceTransparency);
            EXPECT_EQ(rig.item("topFade")->isVisible(), results && c.metrics && c.metrics->hasHardwareDaxel &&
                                                            !c.reduceTransparency);
            // The pill hangs from the top centre of the window.
            QQuickItem* pill = rig.item("pill");
            EXPECT_EQ(pill->y(), 0);
            EXPECT_NEAR(pill->x() + pill->width() / 2, rig.window->width() / 2.0, 1);
            sheet.add(std::string(c.name) + " · " + s.name, rig.picture());
        }
    }
    EXPECT_TRUE(sheet.save("panel-root"));
}

TEST(DaxelRootView, theOpenPanelsHeaderTabsAndLayers) {
    daxel::test::QtTestApplication app;
    PanelViewRig rig(housingMetrics());
    daxel::testing::writeFile(rig.bench.source("notes.txt"), noteText);
    rig.bench.dropAndLearn({fileURL(rig.bench.source("notes.txt"))});
    ASSERT_TRUE(rig.bench.settle([&] { return rig.bench.vault->list().size() == 1; }));
    rig.model->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window));
    ASSERT_TRUE(rig.settled());
    PictureSheet sheet;

    QQuickItem* strip = rig.item("statusStrip");
    QQuickItem* text = rig.item("stripText");
    ASSERT_TRUE(strip && text);
    // The housing keeps its width + 12 free after the strip's text.
    EXPECT_LE(text->x() + text->width(), strip->width() - (188 + 12));
    EXPECT_TRUE(rig.item("tabs")->isVisible());
    EXPECT_TRUE(rig.item("windowButtonSlot")->isVisible());
    EXPECT_TRUE(rig.item("stripGlyph")->isVisible());
    EXPECT_FALSE(rig.item("stripDot")->isVisible());
    EXPECT_TRUE(rig.item("tab-chat")->property("selected").toBool());
    sheet.add("chat", rig.picture());

    // Files: the chat layer stays but takes no clicks and, faded out, shows nothing to a screen
    // reader either; the files tab's field is named.
    QQuickItem* files = rig.item("filesLayer");
    EXPECT_FALSE(files->isVisible());
    QTest::mouseClick(rig.window, Qt::LeftButton, {},
                      rig.item("tab-files")->mapToScene(QPointF(10, 8)).toPoint());
    rig.bench.main.drainUntilIdle();
    EXPECT_EQ(*rig.model->panelTab(), PanelTab::files);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->opacity() == 1.0; }, 3000));
    QQuickItem* chat = rig.item("chatLayer");
    EXPECT_FALSE(chat->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chat->isVisible(); }, 3000));
    EXPECT_EQ(chat->opacity(), 0.0);
    EXPECT_TRUE(chat->property("shown").isValid());
    // What a screen reader is told showing is what is visible, the layers' items with them.
    ASSERT_FALSE(chat->childItems().isEmpty());
    QQuickItem* deepest = chat;
    while (!deepest->childItems().isEmpty()) deepest = deepest->childItems().front();
    EXPECT_FALSE(deepest->isVisible()) << deepest->metaObject()->className();
    QQuickItem* search = files->findChild<QQuickItem*>("search");
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->isVisible());
    EXPECT_EQ(QQmlExpression(qmlContext(search), search, "Accessible.name").evaluate().toString(), "Search your files");
    EXPECT_TRUE(rig.item("tab-files")->property("selected").toBool());
    sheet.add("files", rig.picture());

    // A coverage note replaces the indicator and the capture title.
    rig.status->setCoverageNote(CoverageNote{"Only part of this app's text is readable, so some of what you see is "
                                             "not captured here",
                                             "Try another app."});
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.item("coverageSymbol")->isVisible());
    EXPECT_FALSE(rig.item("stripGlyph")->isVisible());
    auto* title = rig.item("stripTitle");
    EXPECT_TRUE(title->property("text").toString().startsWith("Only part"));
    EXPECT_TRUE(title->property("truncated").toBool()) << "a long note is cut in the middle";
    EXPECT_LE(text->x() + text->width(), strip->width() - (188 + 12));
    sheet.add("coverage note", rig.picture());

    // Busy: the activity dot instead of the capture glyph.
    rig.status->setCoverageNote(std::nullopt);
    PipelineStatus busy;
    busy.phase = PipelineStatus::Phase::extracting;
    rig.status->applyPipelineStatus(busy);
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.item("stripDot")->isVisible());
    EXPECT_FALSE(rig.item("stripGlyph")->isVisible());
    sheet.add("busy", rig.picture());

    // Without the router the window button goes.
    rig.model->router.reset();
    rig.router.reset();
    rig.window->rootAdapter().refresh();
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.item("windowButtonSlot")->isVisible());
    EXPECT_TRUE(sheet.save("panel-expanded"));
}

// A screen reader's Press on any button of the open panel's files tab over a kept file, or of a
// menu one of them opens, clicks it once, as a click would. (The chat tab's controls are drawn by
// the chat's own items, each answering its press.) A suite of its own: it needs Qt Quick's
// accessibility, which lasts only for the first application object of a process.
TEST(PanelScreenReader, aPressOnEveryButtonOfTheOpenPanelClicksItOnce) {
    daxel::test::QtTestApplication app;
    PanelViewRig rig(housingMetrics());
    daxel::testing::writeFile(rig.bench.source("notes.txt"), noteText);
    rig.bench.dropAndLearn({fileURL(rig.bench.source("notes.txt"))});
    ASSERT_TRUE(rig.bench.settle([&] { return rig.bench.vault->list().size() == 1; }));
    // A press may close the panel or change its tab: each press starts from the files tab again.
    const auto showFiles = [&] {
        rig.bench.main.drainUntilIdle();
        if (!rig.window->rootAdapter().isOpen()) rig.model->open();
        rig.model->setPanelTab(PanelTab::files);
        rig.bench.main.drainUntilIdle();
    };
    showFiles();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window));
    ASSERT_TRUE(rig.settled());
    const auto round = daxel::test::pressEveryButton(*rig.window, showFiles);
    EXPECT_EQ(round.failures, std::vector<std::string>{});
    EXPECT_FALSE(round.pressed.empty());
}

TEST(DaxelRootView, aClickOnThePillOpensItAndEscapeClosesIt) {
    daxel::test::QtTestApplication app;
    PanelViewRig rig;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window));
    ASSERT_TRUE(rig.settled());
    const QPoint centre(rig.window->width() / 2, 10);
    QTest::mouseClick(rig.window, Qt::LeftButton, {}, centre);
    rig.bench.main.drainUntilIdle();
    EXPECT_EQ(rig.model->state()->phase, DaxelPhase::open);
    EXPECT_FALSE(rig.window->flags().testFlag(Qt::WindowDoesNotAcceptFocus)) << "open, it may take the keyboard";
    QTest::keyClick(rig.window, Qt::Key_Escape);
    rig.bench.main.drainUntilIdle();
    EXPECT_EQ(rig.model->state()->phase, DaxelPhase::idle);
    EXPECT_TRUE(rig.window->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
}

TEST(DaxelRootView, theRestingPlacementIsTheShownPillsFrame) {
    daxel::test::QtTestApplication app;
    PanelViewRig rig;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window));
    const auto placement = rig.controller->restingPlacement();
    ASSERT_TRUE(placement);
    EXPECT_EQ(QtScreens::qtGeometry(placement->frame), rig.window->geometry());
    QScreen* screen = QtPanelWindow::qtScreen(placement->screen);
    ASSERT_TRUE(screen);
    EXPECT_NEAR(rig.window->geometry().center().x(), screen->geometry().center().x(), 1) << "centred on its screen";
    EXPECT_EQ(rig.window->geometry().top(), screen->geometry().top()) << "hanging from the top edge";
}

TEST(DaxelRootView, aToastReadsAsOnLinux) {
    daxel::test::QtTestApplication app;
    PanelViewRig rig;
    rig.model->showToast("Capture is off until you allow corvan-daxel in System Settings. Press \u2318Z to undo.", 60s);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window));
    ASSERT_TRUE(rig.settled());
    auto* message = rig.item("message");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->property("text").toString(),
              "Capture is off until you allow corvan-daxel in system settings. Press Ctrl+Z to undo.");
}

/// Opens the panel on its chat tab over the session store; false when it does not settle.
bool openOnTheChat(PanelViewRig& rig, chatworld::ChatWorld& world, const std::shared_ptr<ChatSessionStore>& store) {
    rig.model->setChatSessions(std::make_shared<ChatSessionsForPanel>(store));
    rig.window->rootAdapter().refresh();
    rig.model->open();
    if (!QTest::qWaitForWindowExposed(rig.window) || !rig.settled()) return false;
    world.main.drainUntilIdle();
    return true;
}

TEST(DaxelRootView, theChatTabHoldsTheCompactChatOfTheSessionStore) {
    daxel::test::QtTestApplication app;
    chatworld::ChatWorld world;
    auto store = std::make_shared<ChatSessionStore>(world.dependencies());
    store->start();
    world.main.drainUntilIdle();
    PanelViewRig rig;
    ASSERT_TRUE(openOnTheChat(rig, world, store));
    ASSERT_NE(rig.item("DaxelChatPanel"), nullptr);
    ASSERT_NE(rig.item("emptyTitle"), nullptr);
    EXPECT_EQ(rig.item("emptyTitle")->property("text").toString(), "Ask your memory");
    ASSERT_NE(rig.item("titleText"), nullptr);
    EXPECT_EQ(rig.item("titleText")->property("text").toString(), "New chat");
    PictureSheet sheet;
    sheet.add("chat tab", rig.picture());
    EXPECT_TRUE(sheet.save("panel-chat-tab"));
}

namespace {

/// What an item is to a screen reader, from the accessible properties QML gives it (or the
/// chat's own element for messages); none for an item that is no element of its own.
struct AccessibleItem {
    bool present = false;
    int role = 0;
    QString name, description;
};

AccessibleItem accessibleOf(QQuickItem* item) {
    AccessibleItem a;
    if (auto* actions = qobject_cast<AccessibleActionsItem*>(item))
        return {true, actions->role(), actions->name(), actions->description()};
    for (QObject* child : item->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) {
            if (child->property("ignored").toBool()) return a;
            a.role = child->property("role").toInt();
            a.present = a.role != QAccessible::NoRole;
            a.name = child->property("name").toString();
            a.description = child->property("description").toString();
        }
    return a;
}

/// The shown elements nearest under `item`, in order: those a screen reader lists as its children.
void nearestElements(QQuickItem* item, std::vector<QQuickItem*>& out) {
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible()) continue;
        if (accessibleOf(child).present) out.push_back(child);
        else nearestElements(child, out);
    }
}

/// The panel open on its chat tab over a conversation of four messages.
struct PanelOnAConversation {
    chatworld::ChatWorld world;
    std::shared_ptr<ChatSessionStore> store = world.sessionsOpenOn("c1", "Budget", 4);
    PanelViewRig rig;
    bool opened() { return openOnTheChat(rig, world, store); }
};

}  // namespace

/// What a screen reader meets in the open panel over a conversation: the window named once (no
/// element inside it is named as it is), no element holding others whose name or description
/// holds the transcript (a screen reader reads those out on the way to the message field) but the
/// transcript's own items, each a message holding its own controls, the transcript as a list
/// whose children are the messages and nothing else, and no element marked focused that cannot
/// take the focus (a focus scope, focused because the field inside it is).
TEST(DaxelRootView, theOpenPanelsAccessibleStructureOverAConversation) {
    daxel::test::QtTestApplication app;
    PanelOnAConversation on;
    ASSERT_TRUE(on.opened());
    auto& rig = on.rig;
    ASSERT_NE(rig.item("transcript"), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.item("composerEditor") && rig.item("composerEditor")->hasActiveFocus(); }));
    EXPECT_EQ(rig.window->title(), "Daxel");

    std::vector<std::string> namedAsTheWindow, holdingTheTranscript, focusedUnfocusable;
    const auto describe = [](const AccessibleItem& a) { return a.name.toStdString() + " (role " + std::to_string(a.role) + ")"; };
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        const AccessibleItem a = accessibleOf(item);
        if (a.present) {
            if (a.name == "Daxel") namedAsTheWindow.push_back(describe(a));
            std::vector<QQuickItem*> inside;
            nearestElements(item, inside);
            const bool transcriptItem = a.role == QAccessible::ListItem && item->parentItem() &&
                                        rig.item("transcriptList") && rig.item("transcriptList")->isAncestorOf(item);
            for (const QString& text : {a.name, a.description})
                if (!inside.empty() && a.role != QAccessible::List && !transcriptItem &&
                    (text.contains("message 1") || text.contains("You said") || text.contains("Daxel said")))
                    holdingTheTranscript.push_back(describe(a));
            if (item->hasActiveFocus() && (item->flags() & QQuickItem::ItemIsFocusScope) && !item->activeFocusOnTab())
                focusedUnfocusable.push_back(describe(a));
        }
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(rig.window->contentItem());
    EXPECT_TRUE(namedAsTheWindow.empty()) << ::testing::PrintToString(namedAsTheWindow);
    EXPECT_TRUE(holdingTheTranscript.empty()) << ::testing::PrintToString(holdingTheTranscript);
    EXPECT_TRUE(focusedUnfocusable.empty()) << ::testing::PrintToString(focusedUnfocusable);

    // The transcript: a list, its items the four messages in order.
    QQuickItem* list = rig.item("transcriptList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(accessibleOf(list).role, QAccessible::List);
    std::vector<QQuickItem*> inside;
    nearestElements(list, inside);
    QStringList items;
    for (QQuickItem* element : inside)
        if (const auto a = accessibleOf(element); a.role == QAccessible::ListItem) items.push_back(a.name);
    EXPECT_EQ(items, (QStringList{"You said: message 0", "Daxel said: message 1", "You said: message 2", "Daxel said: message 3"}));
    EXPECT_EQ(inside.size(), 4u) << "the list's children are the messages alone";
}

// Escape in the open chat collapses the panel and gives the keyboard back to the application
// the user came from. On the way the keyboard stays with no element of the collapsed pill (a
// screen reader would say the pill first, as taking it): the window's root item has it, and the
// message field has it again when the panel opens once more.
TEST(DaxelRootView, escapeFromTheOpenChatLeavesTheKeyboardWithNoElementOfThePill) {
    daxel::test::QtTestApplication app;
    PanelOnAConversation on;
    ASSERT_TRUE(on.opened());
    auto& rig = on.rig;
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.window));
    const auto fieldHasTheKeyboard = [&] {
        on.world.main.drainUntilIdle();
        return rig.item("composerEditor") && rig.item("composerEditor")->hasActiveFocus();
    };
    ASSERT_TRUE(QTest::qWaitFor(fieldHasTheKeyboard));

    for (int round = 0; round < 2; ++round) {
        QTest::keyClick(rig.window, Qt::Key_Escape);
        rig.bench.main.drainUntilIdle();
        ASSERT_EQ(rig.model->state()->phase, DaxelPhase::idle);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.item("expandedPanel") == nullptr; }));
        QQuickItem* focused = rig.window->activeFocusItem();
        EXPECT_TRUE(focused == nullptr || focused == rig.window->contentItem())
            << "round " << round << ": the keyboard is with " << focused->metaObject()->className() << " \""
            << focused->objectName().toStdString() << "\"";
        rig.model->open();
        rig.bench.main.drainUntilIdle();
        EXPECT_TRUE(QTest::qWaitFor(fieldHasTheKeyboard)) << "round " << round;
    }
}
