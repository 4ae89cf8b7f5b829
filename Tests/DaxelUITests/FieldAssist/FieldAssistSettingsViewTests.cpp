// Rader Ivadev's settings pane over the real settings model (a settings file in a temporary
// folder, a scripted fill service): the running apps offered and their order, the names of
// hidden apps from their desktop entries, the undo time's label, and the pane drawn on the
// offscreen platform (saved as PNGs) with its add rows, "Running Apps", "Show Again", the
// expanded fill row, the unavailable notice, the banner and the recorder while recording.
#include "DaxelUITests/Support/VisibleTexts.hpp"
#include "DaxelUI/FieldAssist/Settings/FieldAssistSettingsView.hpp"

#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelPlatform/Desktop/ScriptedDesktop.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStoreTests/TempFolder.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/Views/Settings/ShortcutRecorder.hpp"
#include "DaxelUITests/FieldAssist/FieldAssistFixtures.hpp"
#include "DaxelUITests/FieldAssist/FieldAssistServiceDoubles.hpp"
#include "DaxelUITests/QtTestApplication.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"
#include "DaxelUITests/Support/ScreenReaderPress.hpp"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

namespace daxel::ui {
namespace {

using namespace fieldassist_test;

/// A scripted application: its pid, and optionally its bundle id, name and activation policy.
JSONValue app(int32_t pid, std::optional<std::string> id, std::optional<std::string> name,
              std::string policy = "regular") {
    std::string json = "{\"pid\": " + std::to_string(pid) + ", \"activationPolicy\": \"" + policy + "\"";
    if (id) json += ", \"bundleID\": \"" + *id + "\"";
    if (name) json += ", \"name\": \"" + *name + "\"";
    return JSONValue::parse(json + "}");
}

TEST(FieldAssistRunningApps, AppsAreSortedByNameIgnoringCaseAndEqualNamesKeepTheirOrder) {
    VirtualScheduler scheduler;
    desktop::ScriptedDesktop desk(scheduler, Date(0));
    EXPECT_TRUE(FieldAssistSettingsView::runningApps(desk).empty());
    for (const auto& entry : {
             app(1, "org.example.notes", "notes"),
             app(2, "org.example.Mail", "Mail"),
             app(3, "vud.corvanelle.daxel", "Corvanelle Daxel"),
             app(4, "org.example.Calendar", "Calendar"),
             app(5, std::nullopt, "No Identifier"),
             app(6, "org.example.Notes2", "Notes"),
             app(7, "org.example.bare", std::nullopt),
             app(8, "org.example.Mail", "Mail"),
             app(9, "org.example.Tray", "A Tray Helper", "accessory"),
             app(10, "org.example.Daemon", "A Daemon", "prohibited"),
         })
        desk.addApplication(entry);
    const std::vector<RunningAppEntry> expected{
        {"Calendar", "org.example.Calendar"}, {"Mail", "org.example.Mail"},      {"Mail", "org.example.Mail"},
        {"notes", "org.example.notes"},       {"Notes", "org.example.Notes2"}, {"org.example.bare", "org.example.bare"},
    };
    EXPECT_EQ(FieldAssistSettingsView::runningApps(desk), expected);
}

TEST(FieldAssistRunningApps, AHiddenAppIsNamedByItsDesktopEntryAndAMissingOneByNothing) {
    daxel::testing::TempFolder folder;
    const auto first = folder.path() / "first", second = folder.path() / "second";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    std::ofstream(second / "org.example.Mail.desktop") << "[Desktop Entry]\nType=Application\nName=Example Mail\n";
    std::ofstream(first / "org.example.Hidden.desktop") << "[Desktop Entry]\nName=Gone\nHidden=true\n";
    const std::vector folders{first, second};
    EXPECT_EQ(FieldAssistSettingsView::appName("org.example.Mail", folders), "Example Mail");
    EXPECT_EQ(FieldAssistSettingsView::appName("org.example.Missing", folders), std::nullopt);
    EXPECT_EQ(FieldAssistSettingsView::appName("org.example.Hidden", folders), std::nullopt);
    EXPECT_EQ(FieldAssistSettingsView::appName("../second/org.example.Mail", folders), std::nullopt);
}

TEST(FieldAssistRunningApps, TheUndoTimeShowsWholeSecondsOfTheTimeInEffect) {
    // Whatever the document holds, the label names the time the stepper and the chip use.
    const std::vector<std::pair<double, std::string>> cases{
        {8, "8 s"},   {8.5, "8 s"},    {3, "3 s"},           {15.99, "15 s"}, {std::nan(""), "3 s"},
        {1e300, "15 s"}, {-1e300, "3 s"}, {1, "3 s"}, {std::numeric_limits<double>::infinity(), "15 s"}};
    for (const auto& [seconds, label] : cases) EXPECT_EQ(FieldAssistSettingsView::undoLabel(seconds), label) << seconds;
}

class FieldAssistSettingsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder.path() / "applications");
        std::ofstream(folder.path() / "applications" / "org.example.Mail.desktop")
            << "[Desktop Entry]\nName=Example Mail\n";
        desk->addApplication(app(4, "org.example.Calendar", "Calendar"));
        desk->addApplication(app(2, "org.example.Mail", "Mail"));
    }
    void TearDown() override {
        view.reset();
        pane.reset();
        model.reset();
        status.reset();
        actor.drainUntilIdle();
    }
    void make(bool available = true) {
        auto container = fakes.container();
        container.settings = store;
        container.fieldFocus = available ? std::make_shared<FedFocusSource>() : nullptr;
        container.fieldFill = fills;
        status = std::make_shared<AppStatusModel>(actor, container);
        model = std::make_shared<FieldAssistSettingsModel>(actor, container, status,
                                                           [](const KeyboardShortcut&) { return false; });
        actor.drainUntilIdle();
    }
    bool show(int height = 1500, int width = 620) {
        FieldAssistSettingsView::registerTypes();
        ShortcutRecording::registerType();
        pane = std::make_unique<FieldAssistSettingsView>(model, desk, std::vector{folder.path() / "applications"});
        view = std::make_unique<QQuickView>();
        PlatformWordingAdapter::install(*view->rootContext());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setInitialProperties({{"model", QVariant::fromValue(static_cast<QObject*>(pane.get()))}});
        view->setSource(QUrl(FieldAssistSettingsView::component));
        if (view->status() != QQuickView::Ready) {
            for (const auto& e : view->errors()) ADD_FAILURE() << e.toString().toStdString();
            return false;
        }
        view->resize(width, height);
        view->show();
        const bool exposed = QTest::qWaitForWindowExposed(view.get());
        actor.drainUntilIdle();
        return exposed;
    }
    QQuickItem* item(const QString& name) {
        std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* at) -> QQuickItem* {
            if (at->objectName() == name && at->isVisible()) return at;
            for (auto* child : at->childItems())
                if (auto* found = find(child)) return found;
            return nullptr;
        };
        return find(view->contentItem());
    }
    /// Scrolls the item into view, then clicks its centre, once the window has laid out what the
    /// last step changed (a menu just opened places its rows at the next polish, which a fast
    /// machine may not have reached yet).
    void click(QQuickItem* target) {
        ASSERT_TRUE(target);
        ASSERT_TRUE(QQuickTest::qWaitForPolish(view.get()));
        QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
        actor.drainUntilIdle();
    }
    void type(QQuickItem* field, const QString& text) {
        click(field);
        for (const QChar c : text) QTest::keyClick(view.get(), c.toLatin1());
    }
    bool save(const std::string& name) {
        daxel::test::expectReadableTexts(*view, name);
        const QImage picture = view->grabWindow();
        return !picture.isNull() &&
               picture.save(QString::fromStdString((std::filesystem::path(DAXEL_TEST_OUTPUT_DIR) / (name + ".png")).string()));
    }
    void storeSettings(const std::function<void(AppSettings&)>& change) {
        status->updateSettings(change);
        actor.drainUntilIdle();
    }

    daxel::test::QtTestApplication qt;
    daxel::testing::TempFolder folder;
    ManualMainActor actor;
    VirtualScheduler scheduler;
    std::shared_ptr<desktop::ScriptedDesktop> desk = std::make_shared<desktop::ScriptedDesktop>(scheduler, Date(0));
    daxel::testing::StatusServices fakes;
    std::shared_ptr<JSONSettingsStore> store = std::make_shared<JSONSettingsStore>(folder.path() / "settings.json");
    std::shared_ptr<ScriptedFillService> fills = std::make_shared<ScriptedFillService>();
    std::shared_ptr<AppStatusModel> status;
    std::shared_ptr<FieldAssistSettingsModel> model;
    std::unique_ptr<FieldAssistSettingsView> pane;
    std::unique_ptr<QQuickView> view;
};

// A screen reader's Press on any button of the pane, with a hidden app and site, or of a menu one
// of them opens, clicks it once, as a click would. A suite of its own: it needs Qt Quick's
// accessibility, which lasts only for the first application object of a process.
class FieldAssistSettingsScreenReader : public FieldAssistSettingsViewTest {};
TEST_F(FieldAssistSettingsScreenReader, aPressOnEveryButtonClicksItOnce) {
    make();
    storeSettings([](AppSettings& s) {
        s.fieldAssist.disabledBundleIDs = {"org.example.Mail"};
        s.fieldAssist.disabledHosts = {"news.example.com"};
    });
    ASSERT_TRUE(show());
    const auto round = daxel::test::pressEveryButton(*view, [&] { actor.drainUntilIdle(); });
    EXPECT_EQ(round.failures, std::vector<std::string>{});
    EXPECT_FALSE(round.pressed.empty());
}

TEST_F(FieldAssistSettingsViewTest, AtItsDefaultsThePaneHasNoFillsNoBannerAndNoListOfAppsWithoutAccess) {
    make();
    ASSERT_TRUE(show());
    EXPECT_FALSE(item("unavailableSection"));
    EXPECT_FALSE(item("noFieldAccessSection"));
    EXPECT_FALSE(item("fieldAssistBanner"));
    ASSERT_TRUE(item("undoLabel"));
    EXPECT_EQ(item("undoLabel")->property("text").toString(), "6 s");
    EXPECT_EQ(fills->limits, (std::vector<int64_t>{20})) << "the pane loads the fills when it appears";
    ASSERT_TRUE(save("field-assist-settings-defaults"));
}

TEST_F(FieldAssistSettingsViewTest, TheAddRowsRunningAppsAndShowAgainEachCallTheirOneOperation) {
    make();
    ASSERT_TRUE(show());
    auto* hide = item("hideAppButton");
    ASSERT_TRUE(hide);
    EXPECT_FALSE(hide->isEnabled());
    type(item("newAppField"), "  org.example.Notes ");
    EXPECT_TRUE(hide->isEnabled());
    click(hide);
    EXPECT_TRUE(store->current().fieldAssist.disabledBundleIDs.contains("org.example.Notes"));
    EXPECT_EQ(pane->newApp(), "");
    // Return in the empty field still reaches the model, which refuses it.
    click(item("newAppField"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    actor.drainUntilIdle();
    EXPECT_EQ(*model->errorMessage(), "“” doesn't look like a bundle identifier (for example vud.apple.Notes).");
    type(item("newHostField"), "https://www.Example.org/path");
    QTest::keyClick(view.get(), Qt::Key_Return);
    actor.drainUntilIdle();
    EXPECT_TRUE(store->current().fieldAssist.disabledHosts.contains("example.org"));
    EXPECT_FALSE(*model->errorMessage());

    // Running Apps hides the chosen app at once.
    click(item("runningAppsButton"));
    auto* entry = item("runningApp:org.example.Mail");
    ASSERT_TRUE(entry);
    click(entry);
    EXPECT_TRUE(store->current().fieldAssist.disabledBundleIDs.contains("org.example.Mail"));
    // The hidden app is named by its entry; one without an entry by its identifier.
    auto* mailRow = item("hiddenApp:org.example.Mail");
    ASSERT_TRUE(mailRow);
    ASSERT_TRUE(save("field-assist-settings-hidden"));

    click(item("showAgain:org.example.Mail"));
    EXPECT_EQ(store->current().fieldAssist.disabledBundleIDs, (std::set<std::string>{"org.example.Notes"}));
    click(item("showAgainSite:example.org"));
    EXPECT_TRUE(store->current().fieldAssist.disabledHosts.empty());
}

TEST_F(FieldAssistSettingsViewTest, HiddenAppsAndSitesAreListedCapitalsFirst) {
    make();
    storeSettings([](AppSettings& s) {
        s.fieldAssist.disabledBundleIDs = {"vud.apple.mail", "vud.apple.Notes", "org.example.Mail"};
        s.fieldAssist.disabledHosts = {"news.example.com", "Bank.example"};
    });
    ASSERT_TRUE(show());
    const auto apps = pane->hiddenApps();
    ASSERT_EQ(apps.size(), 3);
    EXPECT_EQ(apps[0].toMap()["name"].toString(), "Example Mail");
    EXPECT_EQ(apps[1].toMap()["bundleID"].toString(), "vud.apple.Notes");
    EXPECT_EQ(apps[2].toMap()["name"].toString(), "vud.apple.mail") << "no entry: the identifier twice";
    EXPECT_EQ(pane->hiddenSites(), (QVariantList{"Bank.example", "news.example.com"}));
}

TEST_F(FieldAssistSettingsViewTest, OneFillRowIsExpandedAtATimeAndUndoMarksItUndone) {
    const auto field = textField();
    auto email = FieldFillRecord{UUID::make(), field, resultFor(field, FieldFillOutcome::filled("ada@example.com", receiptFor(field)))};
    email.result.explanation.rationale = "Her address as she gave it.";
    email.result.explanation.query = "Ada's email";
    email.result.explanation.citations = {Citation{TypedID<SourceRecord>("s1"), std::nullopt, "Write to «ada@example.com»",
                                                   Date(900), "Mail", std::nullopt, std::nullopt}};
    email.result.explanation.modelID = "local-model";
    auto subject = FieldFillRecord{UUID::make(), otherField(),
                                   resultFor(otherField(), FieldFillOutcome::noMemory(FieldNoMemoryReason::fieldUnclear()))};
    fills->records = {email, subject};
    fills->outcomes.push_back(FieldUndoOutcome::restored());
    make();
    ASSERT_TRUE(show());
    ASSERT_TRUE(item("fill:Filled Email"));
    EXPECT_FALSE(item("undo:" + pane->fills()[1].toMap()["summary"].toString())) << "nothing written, nothing to undo";
    click(item("why:Filled Email"));
    EXPECT_EQ(pane->expandedRecord(), email.id);
    ASSERT_TRUE(save("field-assist-settings-expanded-fill"));
    click(item("why:" + pane->fills()[1].toMap()["summary"].toString()));
    EXPECT_EQ(pane->expandedRecord(), subject.id) << "opening another closes the first";
    click(item("why:" + pane->fills()[1].toMap()["summary"].toString()));
    EXPECT_FALSE(pane->expandedRecord());
    click(item("undo:Filled Email"));
    EXPECT_EQ(fills->undone.size(), 1u);
    EXPECT_TRUE(pane->fills()[0].toMap()["undone"].toBool());
    EXPECT_FALSE(item("undo:Filled Email"));
    EXPECT_EQ(pane->bannerText(), "Restored the previous text in Email.");
}

TEST_F(FieldAssistSettingsViewTest, UnavailableDisablesTheFirstSectionAndTheBannerPrefersTheError) {
    make(false);
    ASSERT_TRUE(show());
    ASSERT_TRUE(item("unavailableSection"));
    ASSERT_TRUE(item("mainSection"));
    EXPECT_FALSE(item("mainSection")->isEnabled());
    EXPECT_TRUE(item("hiddenAppsSection")->isEnabled());
    ASSERT_TRUE(save("field-assist-settings-unavailable"));
    fills->records = {FieldFillRecord{UUID::make(), textField(),
                                      resultFor(textField(), FieldFillOutcome::filled("x", receiptFor(textField())))}};
    fills->outcomes.push_back(FieldUndoOutcome::restored());
    model->loadRecentFills();
    actor.drainUntilIdle();
    model->undo(fills->records[0]);
    actor.drainUntilIdle();
    model->disableHost("intranet");
    actor.drainUntilIdle();
    ASSERT_TRUE(item("fieldAssistBanner"));
    EXPECT_TRUE(pane->bannerIsError());
    EXPECT_EQ(pane->bannerText(), "“intranet” isn't a website address.");
    ASSERT_TRUE(save("field-assist-settings-error-banner"));
    click(item("bannerDismiss"));
    EXPECT_FALSE(item("fieldAssistBanner"));
    EXPECT_FALSE(*model->message());
}

TEST_F(FieldAssistSettingsViewTest, TheRecorderShowsAChordOnlyWhileTheShortcutIsOnAndClearingTurnsItOff) {
    make();
    storeSettings([](AppSettings& s) {
        s.shortcuts.fillFocusedField = KeyboardShortcut{3, 0x1800};
        s.shortcuts.fillFocusedFieldEnabled = true;
    });
    ASSERT_TRUE(show());
    auto* recorder = item("recorderButton");
    ASSERT_TRUE(recorder);
    EXPECT_NE(recorder->property("text").toString(), "None");
    click(item("recorderClear"));
    EXPECT_FALSE(store->current().shortcuts.fillFocusedFieldEnabled);
    EXPECT_EQ(store->current().shortcuts.fillFocusedField, (KeyboardShortcut{3, 0x1800}));
    EXPECT_EQ(recorder->property("text").toString(), "None");
    click(recorder);
    EXPECT_NE(recorder->property("text").toString(), "None");
    ASSERT_TRUE(save("field-assist-settings-recorder-recording"));
    QTest::keyClick(view.get(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    actor.drainUntilIdle();
    EXPECT_TRUE(store->current().shortcuts.fillFocusedFieldEnabled);
    EXPECT_NE(store->current().shortcuts.fillFocusedField, (KeyboardShortcut{3, 0x1800}));
}

// "What Rader Ivadev Reads": each item holds all its wrapped lines and its mark stands on its first
// line, from the first show on, in a wide pane and in the narrowest one (the smallest window's).
TEST_F(FieldAssistSettingsViewTest, EachReadsItemHoldsItsLinesWithItsMarkOnTheFirst) {
    make();
    for (const int width : {620, 420}) {
        ASSERT_TRUE(show(2400, width));
        // As the first frame shows it, once every pending layout pass is done.
        QTest::qWait(100);
        auto* list = item("scopeList");
        ASSERT_TRUE(list);
        std::vector<QQuickItem*> rows;
        for (int i = 0;; ++i) {
            auto* row = item("scope:" + QString::number(i));
            if (!row) break;
            rows.push_back(row);
        }
        ASSERT_GE(rows.size(), 4u);
        bool wrapped = false;
        for (size_t i = 0; i < rows.size(); ++i) {
            auto* row = rows[i];
            QQuickItem *mark = nullptr, *label = nullptr;
            for (auto* child : row->childItems()) {
                if (child->objectName() == "mark") mark = child;
                if (child->objectName() == "label") label = child;
            }
            ASSERT_TRUE(mark && label) << i;
            const QRectF box = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
            const QRectF markBox = mark->mapRectToScene(QRectF(0, 0, mark->width(), mark->height()));
            const QRectF labelBox = label->mapRectToScene(
                QRectF(0, 0, label->width(), label->property("contentHeight").toDouble()));
            const double lineHeight = mark->property("contentHeight").toDouble();
            const std::string where = "item " + std::to_string(i) + " at " + std::to_string(width) + ": \"" +
                                      label->property("text").toString().toStdString() + "\"";
            if (label->property("lineCount").toInt() > 1) wrapped = true;
            EXPECT_GE(box.bottom() + 0.5, labelBox.bottom()) << where << ": its lines run out of its row";
            EXPECT_NEAR(markBox.top(), labelBox.top(), 1) << where << ": the mark is not on its first line";
            EXPECT_LE(markBox.top() + lineHeight, labelBox.top() + lineHeight + 1) << where;
            if (i + 1 < rows.size()) {
                const QRectF next = rows[i + 1]->mapRectToScene(QRectF(0, 0, rows[i + 1]->width(), rows[i + 1]->height()));
                EXPECT_GE(next.top() + 0.5, box.bottom()) << where << ": the next item lies over it";
            }
        }
        EXPECT_TRUE(wrapped) << "no item wraps at " << width << ": the test shows nothing";
        ASSERT_TRUE(save("field-assist-settings-reads-" + std::to_string(width)));
        view.reset();
        pane.reset();
    }
}

}  // namespace
}  // namespace daxel::ui
