// The collapsed pill's idle, hover and toast contents drawn by Qt Quick over the real status
// model, with and without a camera housing. Each sheet is saved as a PNG for a person to look at.
#include "DaxelUITests/Support/VisibleTexts.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/MainWindow/Views/MainWindowBridge.hpp"
#include "DaxelUI/Views/Daxel/DictationPillAdapter.hpp"
#include "DaxelUI/Views/Daxel/PillStatusAdapter.hpp"
#include "DaxelUI/Geometry/DaxelGeometry.hpp"
#include "DaxelUI/Reminders/ReminderEngine.hpp"
#include "DaxelUI/Views/Daxel/ReminderAlertAdapter.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"
#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"

#include "DaxelUITests/Panel/ScriptedDictation.hpp"
#include "DaxelUITests/QtTestApplication.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"
#include "DaxelUITests/Support/ScreenReaderPress.hpp"

#include <QDirIterator>
#include <QFile>
#include <QFontMetricsF>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QRegularExpression>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>

using namespace daxel;
using namespace daxel::ui;

namespace {

DaxelMetrics housingMetrics() {
    DaxelMetrics m;
    m.hasHardwareDaxel = true;
    m.anchorRect = ScreenRect{866, 1048, 188, 32};
    return m;
}

DaxelMetrics plainMetrics() {
    DaxelMetrics m;
    m.anchorRect = ScreenRect{929, 1054, 62, 26};
    return m;
}

enum class Capture { running, paused, stopped, permission };

/// One status model in a chosen capture state and pipeline phase, and the pill's adapter on it.
struct PillRig {
    ManualMainActor main;
    daxel::testing::StatusServices fakes;
    std::shared_ptr<AppStatusModel> status = std::make_shared<AppStatusModel>(main, fakes.container());
    std::unique_ptr<PillStatusAdapter> adapter;

    PillRig(Capture capture, bool busy, DaxelMetrics metrics, KeyboardShortcut toggle = KeyboardShortcut::defaultToggle()) {
        auto s = fakes.settings->current();
        s.capture.isEnabled = capture != Capture::stopped;
        s.shortcuts.togglePanel = toggle;
        fakes.settings->replace(s);
        status->setSettings(s);
        switch (capture) {
            case Capture::running: status->setCaptureState(CaptureState::running()); break;
            case Capture::paused: status->setCaptureState(CaptureState::paused(PauseReason::user)); break;
            case Capture::stopped: status->setCaptureState(CaptureState::stopped()); break;
            case Capture::permission:
                status->setCaptureState(CaptureState::blockedByPermission(Permission::accessibility));
                break;
        }
        PipelineStatus pipeline;
        pipeline.phase = busy ? PipelineStatus::Phase::extracting : PipelineStatus::Phase::idle;
        status->applyPipelineStatus(pipeline);
        adapter = std::make_unique<PillStatusAdapter>(status, metrics);
    }
};

/// A sheet of pills on the panel's black, one row per pill, each `width` × `height`.
struct Sheet {
    std::shared_ptr<AccessibilityPreferences> preferences = std::make_shared<AccessibilityPreferences>();
    std::unique_ptr<QQuickView> view = std::make_unique<QQuickView>();

    bool load(const std::string& name, const std::string& rows, std::initializer_list<std::pair<const char*, QObject*>> pills) {
        const auto dir = std::filesystem::path(DAXEL_TEST_OUTPUT_DIR);
        std::filesystem::create_directories(dir);
        const auto source = dir / (name + "-" + std::to_string(::getpid()) + ".qml");
        std::ofstream(source) << "import QtQuick\nimport Daxel.Panel\nimport \"qrc:/DaxelUI/Panel/qml\"\n"
                                 "Rectangle { width: 320; height: childrenRect.height + 20; color: \"#3a3f4a\"\n"
                                 "Column { x: 10; y: 10; spacing: 10\n"
                              << rows << "}}\n";
        PanelTheme::install(*view->engine(), preferences);
        PlatformWordingAdapter::install(*view->rootContext());
        for (const auto& [key, object] : pills) view->rootContext()->setContextProperty(key, object);
        view->setSource(QUrl::fromLocalFile(QString::fromStdString(source.string())));
        if (view->status() != QQuickView::Ready) return false;
        view->show();
        return QTest::qWaitForWindowExposed(view.get());
    }
    QQuickItem* item(const char* pill, const char* name) const {
        auto* row = view->rootObject()->findChild<QQuickItem*>(pill);
        return row ? row->findChild<QQuickItem*>(name) : nullptr;
    }
    bool save(const std::string& name) const {
        daxel::test::expectReadableTexts(*view, name);
        const QImage picture = view->grabWindow();
        return !picture.isNull() &&
               picture.save(QString::fromStdString((std::filesystem::path(DAXEL_TEST_OUTPUT_DIR) / (name + ".png")).string()), "PNG");
    }
};

std::string pillRow(const std::string& id, const std::string& content, double width, double height) {
    return "Rectangle { width: " + std::to_string(width) + "; height: " + std::to_string(height) +
           "; color: \"black\"; radius: 8\n" + content.substr(0, content.size() - 1) + "; objectName: \"" + id +
           "\"; anchors.fill: parent }}\n";
}

}  // namespace

TEST(PillContentsView, theIdlePillsEarsMarkAndGlyph) {
    daxel::test::QtTestApplication app;
    PillRig capturing(Capture::running, false, housingMetrics());
    PillRig paused(Capture::paused, true, housingMetrics());
    PillRig permission(Capture::permission, false, housingMetrics());
    PillRig plain(Capture::paused, false, plainMetrics());
    Sheet sheet;
    const std::string rows = pillRow("capturing", "IdlePillContent { pill: a; showsEars: true }", 240, 32) +
                             pillRow("paused", "IdlePillContent { pill: b; showsEars: true }", 240, 32) +
                             pillRow("noEars", "IdlePillContent { pill: b; showsEars: false }", 240, 32) +
                             pillRow("permission", "IdlePillContent { pill: c; showsEars: true }", 240, 32) +
                             pillRow("plain", "IdlePillContent { pill: d; showsEars: true }", 62, 26);
    ASSERT_TRUE(sheet.load("pill-idle", rows,
                           {{"a", capturing.adapter.get()}, {"b", paused.adapter.get()},
                            {"c", permission.adapter.get()}, {"d", plain.adapter.get()}}));

    struct Case {
        const char* pill;
        bool glyphShown;
        double markOpacity;
        const char* style;
    };
    const Case cases[] = {
        {"capturing", false, 1.0, "idle"},
        {"paused", true, 0.45, "working"},
        {"noEars", false, 0.45, "working"},
        {"permission", true, 0.45, "idle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pill);
        auto* glyph = sheet.item(c.pill, "earGlyph");
        auto* mark = sheet.item(c.pill, "leftMark");
        auto* spacer = sheet.item(c.pill, "housingSpacer");
        ASSERT_TRUE(glyph && mark && spacer);
        EXPECT_EQ(glyph->isVisible(), c.glyphShown);
        EXPECT_DOUBLE_EQ(mark->opacity(), c.markOpacity);
        EXPECT_EQ(mark->findChild<QQuickItem*>("mark")->property("style").toString(), c.style);
        EXPECT_EQ(spacer->width(), 188) << "exactly under the housing";
        EXPECT_EQ(spacer->mapToItem(sheet.view->rootObject(), QPointF(0, 0)).x(), 10 + 26);
    }
    const QColor warning = sheet.item("permission", "earGlyph")->property("color").value<QColor>();
    EXPECT_EQ(warning.name(), QColor::fromRgbF(1.0f, 0.74f, 0.38f, 1.0f).name()) << "the theme's warning colour";
    EXPECT_NE(sheet.item("paused", "earGlyph")->property("color").value<QColor>(), warning)
        << "only the permission wait is in the warning colour";
    EXPECT_FALSE(sheet.item("plain", "leftEar")->isVisible());
    EXPECT_TRUE(sheet.item("plain", "soleMark")->isVisible());
    EXPECT_TRUE(sheet.save("pill-idle"));
}

TEST(PillContentsView, theHoverPillsToggleAndHint) {
    daxel::test::QtTestApplication app;
    PillRig on(Capture::running, false, housingMetrics());
    PillRig off(Capture::stopped, false, housingMetrics());
    PillRig busy(Capture::running, true, plainMetrics());
    Sheet sheet;
    const std::string rows = pillRow("on", "HoverPillContent { pill: a }", 300, 32) +
                             pillRow("off", "HoverPillContent { pill: b }", 300, 32) +
                             pillRow("busy", "HoverPillContent { pill: c }", 200, 26);
    ASSERT_TRUE(sheet.load("pill-hover", rows,
                           {{"a", on.adapter.get()}, {"b", off.adapter.get()}, {"c", busy.adapter.get()}}));
    struct Case {
        const char* pill;
        const char* onOff;
        bool dot;
        double hintX;
    };
    const Case cases[] = {{"on", "On", false, 10 + 56 + 188}, {"off", "Off", false, 10 + 56 + 188}, {"busy", "On", true, 10 + 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pill);
        EXPECT_EQ(sheet.item(c.pill, "onOff")->property("text").toString(), c.onOff);
        EXPECT_EQ(sheet.item(c.pill, "dot")->isVisible(), c.dot);
        EXPECT_EQ(sheet.item(c.pill, "glyph")->isVisible(), !c.dot);
        auto* hint = sheet.item(c.pill, "hint");
        EXPECT_EQ(hint->property("text").toString(), "Alt+Space");
        EXPECT_EQ(hint->mapToItem(sheet.view->rootObject(), QPointF(0, 0)).x(), c.hintX);
    }
    EXPECT_TRUE(sheet.save("pill-hover"));

    // Without a housing, Linux's longer shortcut takes the room the toggle does not need: at the
    // pill's width on a flat screen both show whole.
    DaxelMetrics screen = plainMetrics();
    screen.screenFrame = ScreenRect{0, 0, 1920, 1080};
    PillRig onLinux(Capture::running, false, screen, KeyboardShortcut::defaultToggleOnLinux());
    Sheet flat;
    const double width = DaxelGeometry::size(PillPresentation::hover(), screen).width - 2 * screen.topFlare;
    ASSERT_TRUE(flat.load("pill-hover-linux", pillRow("linux", "HoverPillContent { pill: a }", width, 26),
                          {{"a", onLinux.adapter.get()}}));
    auto* hint = flat.item("linux", "hint");
    EXPECT_EQ(hint->property("text").toString(), "Ctrl+Alt+Space");
    EXPECT_LE(hint->implicitWidth(), hint->width()) << "the shortcut is cut";
    auto* shared = flat.item("linux", "captureToggle");
    EXPECT_LE(flat.item("linux", "onOff")->mapToItem(shared, QPointF(flat.item("linux", "onOff")->width(), 0)).x(),
              shared->width())
        << "the toggle's words are cut";
    EXPECT_DOUBLE_EQ(shared->width() + hint->width(), width);
    EXPECT_TRUE(flat.save("pill-hover-linux"));

    // A click anywhere in the toggle's half carries out the toggle action: running capture is
    // switched off.
    auto* toggle = sheet.item("on", "captureToggle");
    const QPointF corner = toggle->mapToScene(QPointF(4, 4));
    QTest::mouseClick(sheet.view.get(), Qt::LeftButton, {}, corner.toPoint());
    EXPECT_TRUE(QTest::qWaitFor([&] {
        on.main.drainUntilIdle();
        return !on.fakes.settings->current().capture.isEnabled;
    }));
}

TEST(PillContentsView, aToastShowsTwoLinesBelowTheHousingBand) {
    daxel::test::QtTestApplication app;
    PillRig housing(Capture::running, false, housingMetrics());
    PillRig plain(Capture::running, false, plainMetrics());
    Sheet sheet;
    const std::string longText =
        "Saved 3 files to corvan-daxel. They are being read into your memory now, which can take a while for "
        "large folders. You can keep working in the meantime; nothing else is needed from you.";
    const std::string rows = pillRow("long", "ToastContent { pill: a; message: \"" + longText + "\" }", 300, 32 + 44) +
                             pillRow("short", "ToastContent { pill: b; message: \"Saved 1 file.\" }", 300, 44) +
                             pillRow("empty", "ToastContent { pill: a; message: \"\" }", 300, 32 + 44) +
                             // A start notice in a plain pill lower than two lines of the body font
                             // (as the 40-pt one is on a desktop whose font is large).
                             pillRow("notice",
                                     "ToastContent { pill: b; message: \"Capture is still paused, as you left it. "
                                     "Resume from the daxel or the menu bar.\" }",
                                     440, 34);
    ASSERT_TRUE(sheet.load("pill-toast", rows, {{"a", housing.adapter.get()}, {"b", plain.adapter.get()}}));
    auto* message = sheet.item("long", "message");
    EXPECT_EQ(message->property("lineCount").toInt(), 2);
    EXPECT_TRUE(message->property("truncated").toBool());
    EXPECT_EQ(sheet.item("long", "housingBand")->height(), 32);
    EXPECT_EQ(sheet.item("short", "housingBand")->height(), 0);
    EXPECT_EQ(sheet.item("short", "message")->x(), 14);
    EXPECT_EQ(sheet.item("short", "message")->width(), 300 - 28);
    auto* notice = sheet.item("notice", "message");
    EXPECT_FALSE(notice->property("truncated").toBool()) << notice->property("lineCount").toInt() << " lines";
    EXPECT_LE(notice->property("contentHeight").toDouble(), 34);
    EXPECT_TRUE(sheet.save("pill-toast"));
}

TEST(PillContentsView, theActivityDotStandsStillUnderReduceMotion) {
    daxel::test::QtTestApplication app;
    PillRig busy(Capture::running, true, plainMetrics());
    Sheet sheet;
    sheet.preferences->reduceMotion.set(true);
    ASSERT_TRUE(sheet.load("pill-dot-reduced", pillRow("busy", "HoverPillContent { pill: a }", 200, 26),
                           {{"a", busy.adapter.get()}}));
    auto* dot = sheet.item("busy", "dot");
    EXPECT_DOUBLE_EQ(dot->opacity(), 0.9);
    EXPECT_FALSE(dot->property("dim").toBool()) << "nothing animates";
    EXPECT_TRUE(sheet.save("pill-dot-reduced"));
    sheet.preferences->reduceMotion.set(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dot->property("dim").toBool(); })) << "the pulse starts";
}

TEST(PillContentsView, everyCaptureSymbolHasItsOwnGlyph) {
    for (const char* name : {"circle.inset.filled", "pause.circle", "circle.dashed", "exclamationmark.circle"})
        EXPECT_NE(symbolGlyph(name), QString("•")) << name;
}

// Every symbol the panel's QML names (the capture symbols through the status) is drawn by a glyph
// its font really holds.
TEST(PillContentsView, everySymbolThePanelNamesDraws) {
    daxel::test::QtTestApplication app;
    std::set<QString> names{"circle.inset.filled", "pause.circle", "circle.dashed", "exclamationmark.circle"};
    const QRegularExpression named(R"re((?:Symbol\s*\{[^}]*?\bname|\bsymbol):\s*"([^"]+)")re");
    QDirIterator files(":/DaxelUI/Panel/qml", {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    int scanned = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ++scanned;
        for (const auto& match : named.globalMatch(QString::fromUtf8(file.readAll())))
            names.insert(match.captured(1));
    }
    EXPECT_GT(scanned, 5);
    EXPECT_TRUE(names.contains("bell.fill") && names.contains("tray.and.arrow.down.fill")) << "the scan finds names";
    QQmlEngine engine;
    auto preferences = std::make_shared<AccessibilityPreferences>();
    PanelTheme::install(engine, preferences);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport \"qrc:/DaxelUI/Shared/qml\"\nSymbol {}", QUrl("qrc:/symbol-test.qml"));
    for (const auto& name : names) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<QObject> symbol(component.create());
        ASSERT_TRUE(symbol) << component.errorString().toStdString();
        symbol->setProperty("name", name);
        ASSERT_TRUE(symbol->property("drawn").toBool());
        const QString glyph = symbol->property("glyph").toString();
        const QFontMetricsF metrics(symbol->property("font").value<QFont>());
        for (char32_t c : glyph.toUcs4()) EXPECT_TRUE(metrics.inFontUcs4(c)) << "U+" << std::hex << uint32_t(c);
    }
    std::unique_ptr<QObject> unknown(component.create());
    unknown->setProperty("name", "no.such.symbol");
    EXPECT_FALSE(unknown->property("drawn").toBool());
}

namespace {


/// A panel model mirroring one dictation status, and the pill's adapter on it.
struct DictationRig {
    VirtualScheduler scheduler;
    std::shared_ptr<PanelScriptedDictation> feed = std::make_shared<PanelScriptedDictation>();
    std::unique_ptr<DaxelViewModel> model;
    std::unique_ptr<DictationPillAdapter> adapter;
    DictationRig(PillRig& pill, DictationStatus status) {
        model = std::make_unique<DaxelViewModel>(pill.fakes.container(), pill.status, nullptr, pill.main, scheduler);
        feed->publish(status);
        model->observeDictation(feed);
        adapter = std::make_unique<DictationPillAdapter>(*model);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (*model->dictation() != status && std::chrono::steady_clock::now() < deadline) pill.main.drainUntilIdle();
    }
};

}  // namespace

TEST(PillContentsView, theDictationPillShowsEachPhase) {
    daxel::test::QtTestApplication app;
    PillRig pill(Capture::running, false, housingMetrics());
    const std::string longWords =
        "please remember to send the quarterly report to Ada and copy the finance team on it";
    DictationRig idle(pill, {});
    DictationRig preparing(pill, {DictationPhase::preparing(), 0, ""});
    DictationRig silent(pill, {DictationPhase::listening(), 0, ""});
    DictationRig loud(pill, {DictationPhase::listening(), 1, longWords});
    DictationRig transcribing(pill, {DictationPhase::transcribing(), 0, ""});
    DictationRig inserted(pill, {DictationPhase::inserted(), 0, ""});
    DictationRig failed(pill, {DictationPhase::failed("The microphone is not available. Check that no other app is using it."), 0, ""});
    Sheet sheet;
    std::string rows;
    const char* names[] = {"idle", "preparing", "silent", "loud", "transcribing", "inserted", "failed"};
    for (int i = 0; i < 7; ++i)
        rows += pillRow(names[i], "DictationPillContent { pill: p; dictation: d" + std::to_string(i) + " }", 300, 32 + 40);
    ASSERT_TRUE(sheet.load("pill-dictation", rows,
                           {{"p", pill.adapter.get()}, {"d0", idle.adapter.get()}, {"d1", preparing.adapter.get()},
                            {"d2", silent.adapter.get()}, {"d3", loud.adapter.get()}, {"d4", transcribing.adapter.get()},
                            {"d5", inserted.adapter.get()}, {"d6", failed.adapter.get()}}));
    struct Case {
        const char* pill;
        const char* visible;
        const char* style;
    };
    const Case cases[] = {{"idle", "", "idle"},        {"preparing", "status", "idle"},   {"silent", "live", "working"},
                          {"loud", "bars", "working"}, {"transcribing", "status", "working"},
                          {"inserted", "done", "idle"}, {"failed", "failure", "idle"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pill);
        EXPECT_EQ(sheet.item(c.pill, "mark")->property("style").toString(), c.style);
        for (const char* child : {"status", "bars", "live", "done", "failure"})
            EXPECT_EQ(sheet.item(c.pill, child)->isVisible(), std::string(child) == c.visible ||
                                                                   (std::string(c.visible) == "live" && std::string(child) == "bars") ||
                                                                   (std::string(c.visible) == "bars" && std::string(child) == "live"))
                << child;
    }
    EXPECT_EQ(sheet.item("silent", "live")->property("text").toString(), QString::fromUtf8("Listening…"));
    EXPECT_EQ(sheet.item("silent", "live")->property("color").value<QColor>(),
              sheet.item("preparing", "status")->property("color").value<QColor>()) << "secondary";
    EXPECT_TRUE(sheet.item("loud", "live")->property("text").toString().startsWith(QString::fromUtf8("…")));
    const auto heights = [&](const char* pill) {
        std::vector<double> out;
        for (const auto& h : sheet.item(pill, "bars")->property("heights").toList()) out.push_back(h.toDouble());
        return out;
    };
    EXPECT_EQ(heights("silent"), std::vector<double>(5, 4.0));
    const auto loudBars = heights("loud");
    const double expected[] = {10.3, 15.2, 18, 13.8, 11};
    ASSERT_EQ(loudBars.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(loudBars[i], expected[i], 1e-6);
    EXPECT_TRUE(sheet.save("pill-dictation"));
}

namespace {

/// 17 March 2026, 08:00 UTC plus the given seconds.
Date march17(double seconds = 0) { return Date::fromUnixSeconds(1773734400.0 + seconds); }

TodoItem reminderItem(const std::string& title, std::optional<Date> dueAt = std::nullopt) {
    TodoItem item;
    item.id = UUID::make();
    item.title = title;
    item.dueAt = dueAt;
    return item;
}

/// A reminder engine whose clock stands at 17 March 2026, 08:00 UTC, alerting `active` with
/// `waiting` queued behind it, and the pill's adapter on it in US English and UTC.
/// The to-do store's calls the engine makes, as they arrive from its store thread.
class RecordingTodos final : public TodoStoring {
public:
    std::vector<UUID> completed() const { return locked(completed_); }
    std::vector<std::pair<UUID, Date>> snoozed() const { return locked(snoozed_); }
    std::vector<UUID> reminded() const { return locked(reminded_); }

    std::vector<TodoItem> list() override { return {}; }
    std::optional<TodoItem> add(const NewTodo&) override { return std::nullopt; }
    void setDone(const UUID& id, bool done) override {
        std::lock_guard lock(mutex_);
        if (done) completed_.push_back(id);
    }
    void update(const UUID&, const std::optional<std::string>&, const std::optional<std::optional<Date>>&) override {}
    void snooze(const UUID& id, Date until) override {
        std::lock_guard lock(mutex_);
        snoozed_.emplace_back(id, until);
    }
    void markReminded(const UUID& id) override {
        std::lock_guard lock(mutex_);
        reminded_.push_back(id);
    }
    void remove(const UUID&) override {}
    void clearDone() override {}
    std::set<std::string> reviewedMemoryIDs() override { return {}; }
    void markReviewed(const std::vector<std::string>&) override {}
    AsyncStream<std::vector<TodoItem>> updates() override {
        auto made = AsyncStream<std::vector<TodoItem>>::makeStream();
        made.continuation.finish();
        return std::move(made.stream);
    }

private:
    template <class T>
    T locked(const T& value) const {
        std::lock_guard lock(mutex_);
        return value;
    }
    mutable std::mutex mutex_;
    std::vector<UUID> completed_, reminded_;
    std::vector<std::pair<UUID, Date>> snoozed_;
};

/// The reminder engine with a chosen alert and queue, over a recording store, and the pill's
/// reminder adapter on it.
struct ReminderRig {
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(march17());
    std::shared_ptr<RecordingTodos> todos = std::make_shared<RecordingTodos>();
    ManualMainActor main;
    VirtualScheduler scheduler;
    std::shared_ptr<ReminderEngine> engine;
    std::unique_ptr<ReminderAlertAdapter> adapter;
    ReminderRig(PillRig& pill, std::optional<TodoItem> active, std::vector<TodoItem> waiting = {}) {
        DaxelServices services = pill.fakes.container();
        services.todos = todos;
        engine = std::make_shared<ReminderEngine>(services, pill.status, main, scheduler);
        engine->clock = clock;
        engine->active.set(std::move(active));
        engine->waiting.set(std::move(waiting));
        adapter = std::make_unique<ReminderAlertAdapter>(engine, "en_US", "UTC");
    }
    /// Waits until the store has seen `count` calls of a kind.
    template <class Calls>
    bool storeSaw(Calls calls, std::size_t count) {
        return QTest::qWaitFor([&] {
            main.drainUntilIdle();
            return calls().size() >= count;
        });
    }
};

QString plainSpaces(QString text) { return text.replace(QChar(0x202F), ' ').replace(QChar(0x00A0), ' '); }

}  // namespace

TEST(PillContentsView, theReminderPillHeadsTitlesAndCountsTheWaitingOnes) {
    daxel::test::QtTestApplication app;
    PillRig pill(Capture::running, false, housingMetrics());
    PillRig plain(Capture::running, false, plainMetrics());
    ReminderRig none(pill, std::nullopt);
    ReminderRig undated(pill, reminderItem("Call the dentist about Thursday"));
    ReminderRig today(pill, reminderItem("Send the quarterly report to Ada", march17(6.5 * 3600)));
    ReminderRig later(pill,
                      reminderItem("Renew the passport before the trip to Lisbon, and book the photo appointment "
                                   "at the shop on the corner that opens early",
                                   march17(3 * 86400 + 4500)),
                      {reminderItem("Water the plants"), reminderItem("Pay the electricity bill")});
    Sheet sheet;
    const std::string rows =
        pillRow("none", "ReminderAlertContent { pill: p; reminder: r0 }", 300, 32 + 96) +
        pillRow("noHousing", "ReminderAlertContent { pill: q; reminder: r0 }", 300, 26) +
        pillRow("undated", "ReminderAlertContent { pill: p; reminder: r1 }", 300, 32 + 96) +
        pillRow("today", "ReminderAlertContent { pill: p; reminder: r2 }", 300, 32 + 116) +
        pillRow("later", "ReminderAlertContent { pill: q; reminder: r3 }", 300, 120);
    ASSERT_TRUE(sheet.load("pill-reminder", rows,
                           {{"p", pill.adapter.get()}, {"q", plain.adapter.get()}, {"r0", none.adapter.get()},
                            {"r1", undated.adapter.get()}, {"r2", today.adapter.get()}, {"r3", later.adapter.get()}}));
    EXPECT_FALSE(sheet.item("none", "alert")->isVisible()) << "only the housing band";
    EXPECT_EQ(sheet.item("none", "housingBand")->height(), 32);
    EXPECT_FALSE(sheet.item("noHousing", "alert")->isVisible());
    EXPECT_EQ(sheet.item("noHousing", "housingBand")->height(), 0);

    struct Case {
        const char* pill;
        const char* heading;
        bool more;
    };
    const Case cases[] = {{"undated", "Reminder", false},
                          {"today", "Reminder · 2:30 PM", false},
                          {"later", "Reminder · Mar 20, 2026, 9:15 AM", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pill);
        EXPECT_TRUE(sheet.item(c.pill, "alert")->isVisible());
        EXPECT_EQ(plainSpaces(sheet.item(c.pill, "heading")->property("text").toString()), QString::fromUtf8(c.heading));
        EXPECT_EQ(sheet.item(c.pill, "more")->isVisible(), c.more);
    }
    EXPECT_EQ(sheet.item("later", "more")->property("text").toString(), "+2 more");
    auto* title = sheet.item("later", "title");
    EXPECT_EQ(title->property("lineCount").toInt(), 2);
    EXPECT_TRUE(title->property("truncated").toBool());
    EXPECT_TRUE(sheet.item("today", "bell")->property("drawn").toBool());
    EXPECT_TRUE(sheet.save("pill-reminder"));
}

// A screen reader's Press on the reminder pill's Done, Snooze (and the times its menu offers) and
// Dismiss clicks each once, as a click would. A suite of its own: it needs Qt Quick's
// accessibility, which lasts only for the first application object of a process.
TEST(ReminderPillScreenReader, aPressOnEveryButtonClicksItOnce) {
    daxel::test::QtTestApplication app;
    PillRig pill(Capture::running, false, housingMetrics());
    std::vector<TodoItem> items;
    for (const char* title : {"First", "Second", "Third", "Fourth", "Fifth", "Sixth"}) items.push_back(reminderItem(title));
    ReminderRig rig(pill, items[0], {items.begin() + 1, items.end()});
    Sheet sheet;
    ASSERT_TRUE(sheet.load("pill-reminder-press", pillRow("alert", "ReminderAlertContent { pill: p; reminder: r }", 300, 32 + 96),
                           {{"p", pill.adapter.get()}, {"r", rig.adapter.get()}}));
    // Each press lets the next reminder come up.
    const auto round = daxel::test::pressEveryButton(*sheet.view, [&] { rig.main.drainUntilIdle(); });
    EXPECT_EQ(round.failures, std::vector<std::string>{});
    EXPECT_GE(round.pressed.size(), 3u);
    EXPECT_TRUE(rig.storeSaw([&] { return rig.todos->completed(); }, 1)) << "Done reached the store";
}

TEST(PillContentsView, theReminderActionsReachTheEngineWithTheAlertedItem) {
    daxel::test::QtTestApplication app;
    PillRig pill(Capture::running, false, housingMetrics());
    std::vector<TodoItem> items;
    for (const char* title : {"First", "Second", "Third", "Fourth", "Fifth"}) items.push_back(reminderItem(title));
    ReminderRig rig(pill, items[0], {items.begin() + 1, items.end()});
    Sheet sheet;
    ASSERT_TRUE(sheet.load("pill-reminder-actions", pillRow("alert", "ReminderAlertContent { pill: p; reminder: r }", 300, 32 + 96),
                           {{"p", pill.adapter.get()}, {"r", rig.adapter.get()}}));
    const auto click = [&](QQuickItem* item) {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(sheet.view.get(), Qt::LeftButton, {}, centre.toPoint());
    };
    const auto title = [&] { return sheet.item("alert", "title")->property("text").toString(); };

    const auto completed = [&] { return rig.todos->completed(); };
    const auto snoozed = [&] { return rig.todos->snoozed(); };
    const auto reminded = [&] { return rig.todos->reminded(); };
    click(sheet.item("alert", "done"));
    ASSERT_TRUE(rig.storeSaw(completed, 1));
    EXPECT_EQ(completed(), std::vector<UUID>{items[0].id});
    EXPECT_EQ(title(), "Second") << "the next waiting one is alerted";

    // Each snooze choice snoozes the reminder alerted at the moment of the click for its period;
    // tomorrow morning from 08:00 UTC is 09:00 of the next day.
    auto* menu = sheet.view->rootObject()->findChild<QObject*>("snoozeMenu");
    ASSERT_TRUE(menu);
    const double periods[] = {600, 3600, 25 * 3600};
    for (int choice = 0; choice < 3; ++choice) {
        SCOPED_TRACE(choice);
        click(sheet.item("alert", "snooze"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }));
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, choice));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->property("text").toString(), rig.adapter->snoozeTitles()[choice]);
        ASSERT_TRUE(QTest::qWaitFor([&] { return entry->isVisible() && entry->width() > 0; }));
        click(entry);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }));
        ASSERT_TRUE(rig.storeSaw(snoozed, std::size_t(choice + 1)));
        EXPECT_EQ(snoozed().back().first, items[1 + choice].id);
        EXPECT_DOUBLE_EQ(snoozed().back().second.secondsSince(march17()), periods[choice]);
    }
    EXPECT_EQ(rig.adapter->snoozeTitles(), (QStringList{"In 10 minutes", "In 1 hour", "Tomorrow morning"}));

    click(sheet.item("alert", "dismiss"));
    ASSERT_TRUE(rig.storeSaw(reminded, 1));
    EXPECT_EQ(reminded(), std::vector<UUID>{items[4].id});
    EXPECT_FALSE(sheet.item("alert", "alert")->isVisible()) << "none left";
    // The pointer leaves; the Dismiss tooltip has closed before the window goes.
    auto* dismiss = sheet.item("alert", "dismiss");
    QTest::mouseMove(sheet.view.get(), QPoint(1, 1));
    QQmlExpression tip(qmlContext(dismiss), dismiss, "ToolTip.toolTip.visible");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tip.evaluate().toBool(); }));
    EXPECT_TRUE(sheet.save("pill-reminder-actions"));

    // With nothing alerted the actions do nothing.
    rig.adapter->done();
    rig.adapter->snooze(0);
    rig.adapter->dismiss();
    rig.main.drainUntilIdle();
    EXPECT_EQ(completed().size(), 1u);
    EXPECT_EQ(snoozed().size(), 3u);
    EXPECT_EQ(reminded().size(), 1u);
}

TEST(PillContentsView, theDropPillSaysDropToSaveBelowTheBand) {
    daxel::test::QtTestApplication app;
    PillRig housing(Capture::running, false, housingMetrics());
    PillRig plain(Capture::running, false, plainMetrics());
    Sheet sheet;
    const std::string rows = pillRow("housing", "DropPillContent { pill: a }", 300, 32 + 44) +
                             pillRow("plain", "DropPillContent { pill: b }", 300, 44);
    ASSERT_TRUE(sheet.load("pill-drop", rows, {{"a", housing.adapter.get()}, {"b", plain.adapter.get()}}));
    for (const char* name : {"housing", "plain"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(sheet.item(name, "label")->property("text").toString(), "Drop to save");
        EXPECT_TRUE(sheet.item(name, "tray")->property("drawn").toBool());
        auto* row = sheet.item(name, "row");
        const double band = sheet.item(name, "housingBand")->height();
        const QPointF top = row->mapToItem(sheet.item(name, "housingBand"), QPointF(0, 0));
        EXPECT_NEAR(top.y() + row->height() / 2, band + (sheet.view->rootObject()->findChild<QQuickItem*>(name)->height() - band) / 2, 0.5)
            << "centred below the band";
    }
    EXPECT_EQ(sheet.item("housing", "housingBand")->height(), 32);
    EXPECT_TRUE(sheet.save("pill-drop"));
}
