// The display-top panel: microphone levels through the panel model to the redrawn dictation
// pill beside an empty frame; the files tab's search per keystroke over 2,000 kept items beside
// a bare folded find; the first frame of a 400,000-character text preview beside a bare
// TextEdit; the preview's load beside a plain read; and the panel window's frames while it
// expands to the open panel beside an empty window of that size. Frames are drawn offscreen by
// the software renderer.
#include "BenchmarkSupport.hpp"
#include "OffscreenQuick.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUI/AppKit/DaxelWindowController.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/AppKit/QtPanelWindow.hpp"
#include "DaxelUI/Drops/FilePreviewContent.hpp"
#include "DaxelUI/ViewModels/DaxelViewModel/DaxelViewModel.hpp"
#include "DaxelUI/Views/Daxel/DictationPillAdapter.hpp"
#include "DaxelUI/Views/Daxel/FilesPanelText.hpp"
#include "DaxelUI/Views/Daxel/PillStatusAdapter.hpp"
#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"
#include "DaxelUITests/Onboarding/SteppedAnimationDriver.hpp"
#include "DaxelUITests/Panel/ScriptedDictation.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"

#include <QApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>

using namespace daxel;
using namespace daxel::ui;
namespace fs = std::filesystem;

namespace {

QApplication& application() { return bench::offscreenApplication<QApplication>("PanelBenchmark"); }

/// A view of the given QML (with the panel's imports) and context objects, shown.
std::unique_ptr<QQuickView> viewOf(const std::string& name, const std::string& body,
                                   std::initializer_list<std::pair<const char*, QObject*>> objects) {
    static auto preferences = std::make_shared<AccessibilityPreferences>();
    const auto source = bench::temporaryFolder("daxel-panel-bench") / (name + ".qml");
    std::ofstream(source) << "import QtQuick\nimport Daxel.Panel\nimport \"qrc:/DaxelUI/Panel/qml\"\n" << body << "\n";
    auto view = std::make_unique<QQuickView>();
    PanelTheme::install(*view->engine(), preferences);
    PlatformWordingAdapter::install(*view->rootContext());
    for (const auto& [key, object] : objects) view->rootContext()->setContextProperty(key, object);
    view->setSource(QUrl::fromLocalFile(QString::fromStdString(source.string())));
    view->show();
    while (!view->isExposed()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return view;
}

/// The time to bring the view up to date and draw one frame of it into an image.
double frameMilliseconds(QQuickView& view) {
    const auto started = std::chrono::steady_clock::now();
    QCoreApplication::processEvents();
    const QImage frame = view.grabWindow();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    if (frame.isNull()) std::abort();
    return ms;
}

/// 10,000 level changes: each published by the dictation controller, mirrored by the panel model
/// on main and drawn by the dictation pill.
void BM_DictationLevelsToPill(benchmark::State& state) {
    application();
    ManualMainActor main;
    VirtualScheduler scheduler;
    daxel::testing::StatusServices fakes;
    auto status = std::make_shared<AppStatusModel>(main, fakes.container());
    DaxelMetrics metrics;
    metrics.hasHardwareDaxel = true;
    metrics.anchorRect = ScreenRect{866, 1048, 188, 32};
    PillStatusAdapter pill(status, metrics);
    auto feed = std::make_shared<PanelScriptedDictation>();
    DaxelViewModel model(fakes.container(), status, nullptr, main, scheduler);
    feed->publish({DictationPhase::listening(), 0, "remember to call the printer"});
    model.observeDictation(feed);
    DictationPillAdapter dictation(model);
    auto view = viewOf("dictation-bench",
                       "Rectangle { width: 300; height: 72; color: \"black\"\n"
                       "DictationPillContent { anchors.fill: parent; pill: p; dictation: d } }",
                       {{"p", &pill}, {"d", &dictation}});
    std::vector<double> frames;
    double totalMs = 0;
    for (auto _ : state) {
        frames.clear();
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < 10'000; ++i) {
            const float level = float(i % 100) / 100;
            feed->publish({DictationPhase::listening(), level, "remember to call the printer"});
            while (model.dictation()->level != level) main.drainUntilIdle();
            frames.push_back(frameMilliseconds(*view));
        }
        totalMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    }
    // From the controller's status to the drawn frame, per level change.
    state.counters["per_change_ms"] = totalMs / 10'000;
    state.counters["frame_p50_ms"] = bench::percentile(frames, 0.50);
    state.counters["frame_p95_ms"] = bench::percentile(frames, 0.95);
}
BENCHMARK(BM_DictationLevelsToPill)->Unit(benchmark::kMillisecond)->Iterations(1);

/// The reference: frames of an empty window of the same size.
void BM_EmptyFrame(benchmark::State& state) {
    application();
    auto view = viewOf("empty-bench", "Rectangle { width: 300; height: 72; color: \"black\" }", {});
    std::vector<double> frames;
    for (auto _ : state) frames.push_back(frameMilliseconds(*view));
    state.counters["frame_p50_ms"] = bench::percentile(frames, 0.50);
    state.counters["frame_p95_ms"] = bench::percentile(frames, 0.95);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->Iterations(10'000);

std::vector<DroppedItem> keptItems() {
    std::vector<DroppedItem> items;
    const auto words = bench::syllableWords();
    for (int i = 0; i < 2'000; ++i) {
        DroppedItem item;
        item.id = UUID::make();
        item.name = words[std::size_t(i) % words.size()] + " " + words[std::size_t(i * 7) % words.size()] + " " +
                    std::to_string(i) + (i % 3 ? ".pdf" : ".txt");
        items.push_back(std::move(item));
    }
    return items;
}

/// One keystroke at a time, "K", "Ka", ... "Kalo 1": the search over 2,000 kept items.
void BM_FilesFilterPerKeystroke(benchmark::State& state) {
    const auto items = keptItems();
    const std::string typed = "Kalo 1";
    std::size_t shown = 0;
    for (auto _ : state)
        for (std::size_t n = 1; n <= typed.size(); ++n) shown += FilesPanelText::filtered(items, typed.substr(0, n)).size();
    benchmark::DoNotOptimize(shown);
    state.counters["keystrokes"] = benchmark::Counter(double(state.iterations() * typed.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FilesFilterPerKeystroke)->Unit(benchmark::kMillisecond);

/// The reference: folding each name and finding the folded query in it, nothing copied.
void BM_BareFoldedFind(benchmark::State& state) {
    const auto items = keptItems();
    const std::string typed = "Kalo 1";
    std::size_t shown = 0;
    for (auto _ : state)
        for (std::size_t n = 1; n <= typed.size(); ++n) {
            const std::string needle = Text::caseFolded(typed.substr(0, n));
            for (const auto& item : items) shown += Text::caseFolded(item.name).find(needle) != std::string::npos;
        }
    benchmark::DoNotOptimize(shown);
    state.counters["keystrokes"] = benchmark::Counter(double(state.iterations() * typed.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareFoldedFind)->Unit(benchmark::kMillisecond);

const fs::path& longText() {
    static const fs::path file = [] {
        const auto path = bench::temporaryFolder("daxel-preview-bench") / "long.txt";
        std::string text;
        while (text.size() < 500'000) text += "Quarterly planning notes: ship the beta on Friday, then call the printer.\n";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }();
    return file;
}

/// The text preview's first frame: the preview's text in the preview's TextEdit.
void firstTextFrame(benchmark::State& state, const std::string& body, const QString& text) {
    application();
    for (auto _ : state) {
        auto view = viewOf("text-bench", body, {});
        view->rootObject()->setProperty("shown", text);
        const QImage frame = view->grabWindow();
        if (frame.isNull()) std::abort();
        state.PauseTiming();
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_TextPreviewFirstFrame(benchmark::State& state) {
    const auto content = FilePreviewContent::load(longText());
    const QString text = QString::fromStdString(std::get<FilePreviewContent::Text>(content.value).text);
    firstTextFrame(state,
                   "Flickable { id: room; width: 360; height: 400; property string shown: \"\"\n"
                   "Column { x: 14; y: 14; width: 332; spacing: 6\n"
                   "TextEdit { width: parent.width; readOnly: true; selectByMouse: true; wrapMode: TextEdit.Wrap;"
                   " textFormat: TextEdit.PlainText; text: room.shown; font.family: DaxelTheme.monoFont.family;"
                   " font.pointSize: 11.5; color: DaxelTheme.primaryText }\n"
                   "Text { text: \"Showing the first part. Open the file for the rest.\"; font: DaxelTheme.captionFont } } }",
                   text);
}
BENCHMARK(BM_TextPreviewFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareTextEditFirstFrame(benchmark::State& state) {
    const QString text = QString::fromStdString(std::get<FilePreviewContent::Text>(FilePreviewContent::load(longText()).value).text);
    firstTextFrame(state, "TextEdit { width: 360; height: 400; property string shown: \"\"; text: shown }", text);
}
BENCHMARK(BM_BareTextEditFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PreviewLoadOfLongText(benchmark::State& state) {
    longText();
    for (auto _ : state) benchmark::DoNotOptimize(FilePreviewContent::load(longText()));
}
BENCHMARK(BM_PreviewLoadOfLongText)->Unit(benchmark::kMillisecond);

void BM_PlainReadOfLongText(benchmark::State& state) {
    longText();
    for (auto _ : state) {
        std::ifstream in(longText(), std::ios::binary);
        std::string bytes(400'001, '\0');
        in.read(bytes.data(), std::streamsize(bytes.size()));
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_PlainReadOfLongText)->Unit(benchmark::kMillisecond);

/// The real panel window expanding from the idle pill to the open panel (656 × 330 on a screen
/// with a housing), 16 ms of animation a frame until the spring has settled; each frame drawn.
void BM_ExpandToResultsFrame(benchmark::State& state) {
    application();
    daxel::test::SteppedAnimationDriver driver;
    ManualMainActor main;
    VirtualScheduler scheduler;
    daxel::testing::StatusServices fakes;
    auto status = std::make_shared<AppStatusModel>(main, fakes.container());
    DaxelViewModel model(fakes.container(), status, nullptr, main, scheduler);
    auto preferences = std::make_shared<AccessibilityPreferences>();
    QtPanelWindow* window = nullptr;
    DaxelWindowController controller(model, main, scheduler, [&](DaxelViewModel& m, DaxelLayoutModel& l) {
        auto made = std::make_unique<QtPanelWindow>(m, l, main, preferences, std::make_shared<SystemWallClock>());
        window = made.get();
        return made;
    });
    DaxelMetrics metrics;
    metrics.hasHardwareDaxel = true;
    metrics.anchorRect = ScreenRect{866, 1048, 188, 32};
    metrics.headerHeight = 32;
    metrics.screenFrame = ScreenRect{0, 0, 1920, 1080};
    controller.layout().metrics.set(metrics);
    controller.show();
    while (!window->isExposed()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::vector<double> frames;
    for (auto _ : state) {
        model.open();
        main.drainUntilIdle();
        for (int elapsed = 0; elapsed < 600; elapsed += 16) {
            driver.step(16);
            frames.push_back(frameMilliseconds(*window));
        }
        model.dismiss();
        main.drainUntilIdle();
        scheduler.advance(std::chrono::milliseconds(600));
        main.drainUntilIdle();
        driver.step(600);
    }
    state.counters["frame_p50_ms"] = bench::percentile(frames, 0.50);
    state.counters["frame_p99_ms"] = bench::percentile(frames, 0.99);
}
BENCHMARK(BM_ExpandToResultsFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

/// The reference: frames of an empty window as large as the open panel's (with its margins).
void BM_EmptyResultsSizedFrame(benchmark::State& state) {
    application();
    auto view = viewOf("empty-results-bench", "Rectangle { width: 712; height: 366; color: \"transparent\" }", {});
    std::vector<double> frames;
    for (auto _ : state) frames.push_back(frameMilliseconds(*view));
    state.counters["frame_p50_ms"] = bench::percentile(frames, 0.50);
    state.counters["frame_p99_ms"] = bench::percentile(frames, 0.99);
}
BENCHMARK(BM_EmptyResultsSizedFrame)->Unit(benchmark::kMillisecond)->Iterations(380);

}  // namespace

BENCHMARK_MAIN();
