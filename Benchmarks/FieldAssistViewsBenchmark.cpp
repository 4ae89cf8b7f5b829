// Rader Ivadev's views on Qt's offscreen platform with the software renderer: one frame of the
// turning mark and the frames of a resting one in 5 s; switching the
// popover to each face (a new view of the face and its fitting height, the why face listing its
// 8 citations), and the settings pane's first frame with 20 fills and 30 hidden apps that each
// name their desktop entry, beside reading those 30 entries alone.
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUI/FieldAssist/FieldAssistCoordinator.hpp"
#include "DaxelUI/FieldAssist/Settings/FieldAssistSettingsView.hpp"
#include "DaxelUI/FieldAssist/Views/CorvanelleMarkView.hpp"
#include "DaxelUI/FieldAssist/Views/FieldAssistPopoverView.hpp"
#include "DaxelUI/FieldAssist/Views/FieldAssistStyle.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/Views/Settings/ShortcutRecorder.hpp"
#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace daxel;
using namespace daxel::ui;

namespace {

FieldDescriptor emailField() {
    FieldDescriptor f;
    f.id = TypedID<FieldDescriptor>("field-1");
    f.app = AppIdentity{"org.example.mail", "Mail", 4242};
    f.role = "AXTextField";
    f.label = "Email address";
    f.inputType = FieldInputType::email;
    f.isEditable = true;
    f.frame = ScreenRect{400, 300, 320, 28};
    return f;
}

class OneField final : public FieldFocusSource {
public:
    AsyncStream<FieldFocusEvent> events() override {
        return AsyncStream<FieldFocusEvent>::makeStream(BufferingPolicy::unbounded()).stream;
    }
    std::optional<FieldDescriptor> currentField() override { return emailField(); }
    void start() override {}
    void stop() override {}
};

class PresetFill final : public FieldFillService {
public:
    FieldFillResult fill(const FieldFillRequest& request, const Progress&, std::stop_token) override {
        FieldFillResult r{request.field.id, request.variant, FieldFillOutcome::filled("ada@example.com"), {}, Date(0), Date(1)};
        r.explanation.query = "Ada's email address";
        r.explanation.rationale = "Her address as she gave it in her last message.";
        r.explanation.modelID = "local-model";
        for (int i = 1; i <= 12; ++i)
            r.explanation.citations.push_back(Citation{TypedID<SourceRecord>("s" + std::to_string(i)), std::nullopt,
                                                       "«Ada» wrote from ada@example.com on day " + std::to_string(i),
                                                       Date(-3600.0 * i), "Mail", std::nullopt, std::nullopt});
        return r;
    }
    FieldUndoOutcome undo(const FieldInsertionReceipt&) override { return FieldUndoOutcome::restored(); }
    std::vector<FieldFillRecord> recentFills(int64_t) override {
        std::vector<FieldFillRecord> out;
        for (int i = 0; i < 20; ++i) {
            FieldFillRequest request;
            request.field = emailField();
            request.variant = FieldFillVariant::initial();
            out.push_back({UUID::make(), emailField(), fill(request, {}, {})});
        }
        return out;
    }
};

std::filesystem::path scratch() {
    static const auto folder = std::filesystem::temp_directory_path() / ("daxel-fa-views-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "applications");
    return folder;
}

void BM_PopoverModeSwitch(benchmark::State& state) {
    ManualMainActor actor;
    VirtualScheduler scheduler;
    FieldAssistViewTime::install(actor, scheduler);
    auto coordinator = std::make_shared<FieldAssistCoordinator>(
        actor, scheduler, std::make_shared<OneField>(), std::make_shared<PresetFill>(),
        std::make_shared<JSONSettingsStore>(scratch() / "popover.json"), std::make_shared<FixedWallClock>(Date(0)));
    coordinator->send(FieldAssistInput::focus(FieldFocusEvent{FieldFocusEvent::Focused{emailField()}}));
    coordinator->send(FieldAssistInput::activate(
        FieldAssistIntent{UUID::make(), FieldFillVariant::initial(), FieldAssistGesture::click, std::nullopt}));
    actor.drainUntilIdle();
    const std::vector<FieldAssistPopoverMode> modes{
        FieldAssistPopoverMode::options(), FieldAssistPopoverMode::why(), FieldAssistPopoverMode::instruction(),
        FieldAssistPopoverMode::preview(), FieldAssistPopoverMode::noMemory(FieldNoMemoryReason::fieldUnclear()),
        FieldAssistPopoverMode::notice(FieldAssistNotice::modelUnavailable(RecallDegradation{RecallDegradation::NoProvider{}}))};
    const auto& mode = modes[static_cast<size_t>(state.range(0))];
    QQuickWindow window;
    FieldAssistViews::registerTypes();
    QQmlEngine engine;
    PanelTheme::install(engine, std::make_shared<AccessibilityPreferences>());
    QQmlComponent component(&engine, QUrl("qrc:/DaxelUI/FieldAssist/qml/FieldAssistPopoverView.qml"));
    double height = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto view = std::make_unique<FieldAssistPopoverView>(coordinator, mode, Date(0));
        QObject* made = component.createWithInitialProperties({{"view", QVariant::fromValue(view.get())}});
        auto* item = qobject_cast<QQuickItem*>(made);
        item->setParentItem(window.contentItem());
        height = item->implicitHeight();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        delete made;
    }
    state.counters["height"] = height;
    static const char* names[] = {"options", "why with 8 of 12 citations", "instruction", "preview", "no memory", "notice"};
    state.SetLabel(names[state.range(0)]);
    FieldAssistViewTime::uninstall();
}
BENCHMARK(BM_PopoverModeSwitch)->DenseRange(0, 5)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int hiddenApps = 30;

std::vector<std::string> hiddenIDs() {
    std::vector<std::string> ids;
    for (int i = 0; i < hiddenApps; ++i) ids.push_back("org.example.App" + std::to_string(i));
    return ids;
}

/// The 30 desktop entries, written once.
std::vector<std::filesystem::path> entryFolders() {
    const auto folder = scratch() / "applications";
    for (const auto& id : hiddenIDs())
        std::ofstream(folder / (id + ".desktop")) << "[Desktop Entry]\nType=Application\nName=App " << id << "\nExec=true\n";
    return {folder};
}

void BM_SettingsPaneFirstFrame(benchmark::State& state) {
    ManualMainActor actor;
    const auto folders = entryFolders();
    auto store = std::make_shared<JSONSettingsStore>(scratch() / "pane.json");
    store->update([](AppSettings& s) {
        for (const auto& id : hiddenIDs()) s.fieldAssist.disabledBundleIDs.insert(id);
    });
    // The status model follows capture and the pipeline too: idle stand-ins for both.
    const daxel::testing::StatusServices idle;
    DaxelServices services(nullptr, store, nullptr, idle.capture, idle.pipeline, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, std::make_shared<OneField>(), std::make_shared<PresetFill>(),
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, false);
    auto status = std::make_shared<AppStatusModel>(actor, services);
    status->setSettings(store->current());
    auto model = std::make_shared<FieldAssistSettingsModel>(actor, services, status, [](const KeyboardShortcut&) { return false; });
    model->loadRecentFills();
    actor.drainUntilIdle();
    FieldAssistSettingsView::registerTypes();
    ShortcutRecording::registerType();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        FieldAssistSettingsView pane(model, nullptr, folders);
        QQuickView view;
        PlatformWordingAdapter::install(*view.rootContext());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setInitialProperties({{"model", QVariant::fromValue(static_cast<QObject*>(&pane))}});
        view.setSource(QUrl(FieldAssistSettingsView::component));
        view.resize(620, 900);
        const QImage frame = view.grabWindow();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(frame.width());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetLabel("20 fills, 30 hidden apps named by their entries");
}
BENCHMARK(BM_SettingsPaneFirstFrame)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadThirtyDesktopEntries(benchmark::State& state) {
    const auto folders = entryFolders();
    const auto ids = hiddenIDs();
    for (auto _ : state)
        for (const auto& id : ids) benchmark::DoNotOptimize(FieldAssistSettingsView::appName(id, folders));
    state.SetLabel("the 30 names alone");
}
BENCHMARK(BM_ReadThirtyDesktopEntries)->Unit(benchmark::kMillisecond);

/// The mark of the button (18 × 18) in a style, alone in a window of its own, on the views'
/// time of the given actor and scheduler.
struct MarkWindow {
    QQuickWindow window;
    QQmlEngine engine;
    std::unique_ptr<QObject> mark;
    MarkWindow(const char* style, MainActor& actor, Scheduler& scheduler) {
        FieldAssistViewTime::install(actor, scheduler);
        FieldAssistViews::registerTypes();
        PanelTheme::install(engine, std::make_shared<AccessibilityPreferences>());
        QQmlComponent component(&engine);
        component.setData(QByteArray("import QtQuick\nimport Daxel.FieldAssist\nimport \"qrc:/DaxelUI/FieldAssist/qml\"\n"
                                     "CorvanelleMark { width: 18; height: 18; style: \"") +
                              style + "\" }\n",
                          QUrl("qrc:/DaxelUI/FieldAssist/qml/MarkBenchmark.qml"));
        mark.reset(component.create());
        if (auto* item = qobject_cast<QQuickItem*>(mark.get())) item->setParentItem(window.contentItem());
        window.resize(22, 22);
        window.show();
        while (!window.isExposed()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ~MarkWindow() {
        mark.reset();
        FieldAssistViewTime::uninstall();
    }
    SpinningLogoItem* logo() const { return mark ? mark->findChild<SpinningLogoItem*>("spinningLogo") : nullptr; }
    /// Frames the window draws on its own within `seconds` of the real clock.
    int framesWithin(double seconds) {
        int frames = 0;
        const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { ++frames; });
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QObject::disconnect(connection);
        return frames;
    }
};

// One frame of the turning mark: a sixtieth of a second of the views' time, the logo's new
// angle, and the software renderer drawing the window and reading it back.
void BM_TurningMarkFrame(benchmark::State& state) {
    ManualMainActor actor;
    VirtualScheduler scheduler;
    MarkWindow sheet("working", actor, scheduler);
    auto* logo = sheet.logo();
    if (!logo || !logo->moving()) return state.SkipWithError("the working mark does not turn");
    for (auto _ : state) {
        scheduler.advance(std::chrono::microseconds(16'667));
        logo->tick();
        benchmark::DoNotOptimize(sheet.window.grabWindow());
    }
    state.counters["angle"] = logo->angle();
}
BENCHMARK(BM_TurningMarkFrame)->Iterations(300)->Unit(benchmark::kMillisecond);

// The resting mark on screen for 5 seconds of the real clock asks for no frames; beside it, the
// frames a turning one draws in 1 second on its own.
void BM_RestingMarkFramesIn5s(benchmark::State& state) {
    QtMainActor actor;
    SystemScheduler scheduler;
    int frames = 0;
    {
        MarkWindow sheet("idle", actor, scheduler);
        sheet.framesWithin(0.5);  // the first frames of the new window
        for (auto _ : state) frames = sheet.framesWithin(5.0);
    }
    MarkWindow turning("working", actor, scheduler);
    state.counters["frames_at_rest_in_5s"] = frames;
    state.counters["frames_turning_in_1s"] = turning.framesWithin(1.0);
}
BENCHMARK(BM_RestingMarkFramesIn5s)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(scratch());
    return 0;
}
