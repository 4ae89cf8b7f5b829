// The field tracker's costs on a scripted desktop: describing the focused field of a deep web
// form with the `focus` and `full` details (time and accessibility reads per call, beside the
// same number of bare scripted reads: the floor the backend itself costs), the text heuristics
// per call, and a burst of 1,000 value-change notifications (one re-read at the end; process CPU
// per notification).

#include "DaxelCapture/FieldFocus/AXFieldFocusTracker.hpp"
#include "DaxelCapture/FieldFocus/FieldInputTypeClassifier.hpp"
#include "DaxelCapture/FieldFocus/FieldText.hpp"
#include "DaxelCapture/FieldFocus/SystemFieldFocusSystem.hpp"
#include "DaxelCore/Support/Task.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelPlatform/Desktop/ScriptedDesktop.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

namespace {

using namespace daxel;

JSONValue object(std::initializer_list<std::pair<std::string, JSONValue>> fields) { return JSONValue::object(fields); }

/// A browser page whose focused field sits 12 levels below the window, each level 40 children
/// wide; the form (the fourth ancestor, a form landmark) holds 160 elements.
JSONValue deepFormFixture() {
    JSONValue level = JSONValue();
    for (int depth = 11; depth >= 2; --depth) {
        JSONValue::Array children;
        for (int i = 0; i < 39; ++i) {
            const std::string n = std::to_string(depth) + "." + std::to_string(i);
            if (i % 2 == 0)
                children.push_back(object({{"role", "AXStaticText"}, {"value", "Label " + n}}));
            else
                children.push_back(object({{"role", "AXTextField"}, {"title", "Field " + n}, {"value", "value " + n}}));
        }
        if (depth == 11)
            children.push_back(object({{"id", "field"},
                                       {"role", "AXTextField"},
                                       {"value", "Lyon"},
                                       {"settable", JSONValue::array({"AXValue"})},
                                       {"frame", JSONValue::array({100, 400, 300, 24})},
                                       {"attributes", object({{"AXDOMIdentifier", object({{"string", "shipping-city"}})},
                                                              {"AXSelectedTextRange", object({{"range", JSONValue::array({4, 0})}})}})}}));
        else
            children.push_back(level);
        JSONValue group = object({{"role", "AXGroup"}, {"children", JSONValue(std::move(children))}});
        if (depth == 8) (*group.mutableObject())["subrole"] = JSONValue("AXLandmarkForm");
        level = std::move(group);
    }
    JSONValue web = object({{"id", "web"},
                            {"role", "AXWebArea"},
                            {"frame", JSONValue::array({0, 80, 1440, 820})},
                            {"attributes", object({{"AXURL", object({{"url", "https://shop.example/checkout"}})}})},
                            {"children", JSONValue::array({level})}});
    JSONValue window = object({{"id", "win"}, {"role", "AXWindow"}, {"title", "Checkout"},
                               {"frame", JSONValue::array({0, 0, 1440, 900})}, {"children", JSONValue::array({web})}});
    JSONValue app = object({{"pid", 201},
                            {"bundleID", "vud.google.Chrome"},
                            {"name", "Chrome"},
                            {"tree", object({{"id", "app"},
                                             {"role", "AXApplication"},
                                             {"attributes", object({{"AXFocusedWindow", object({{"element", "win"}})},
                                                                    {"AXFocusedUIElement", object({{"element", "field"}})}})},
                                             {"children", JSONValue::array({window})}})}});
    return object({{"frontmost", 201}, {"screens", JSONValue::array({JSONValue::array({0, 0, 1440, 900})})},
                   {"apps", JSONValue::array({app})}});
}

struct Form {
    Form() : desktop(std::make_shared<desktop::ScriptedDesktop>(scheduler, Date(0))) {
        desktop->load(deepFormFixture());
        system = std::make_shared<SystemAccessibility>(desktop);
        field = asFieldElement(std::make_shared<SystemAccessibilityElement>(desktop, desktop->element("field")));
        application = system->applicationElement(201);
        app = system->frontmostApplication()->identity;
        reader.clock = &desktop->clock();
    }
    int64_t reads() const {
        auto c = desktop->counters();
        return c.reads + c.listReads;
    }
    FieldReadResult describe(FieldReadDetail detail) {
        return reader.describe(field, "AXTextField", app, application, settings, screens, detail, cache, Date(0));
    }
    VirtualScheduler scheduler;
    std::shared_ptr<desktop::ScriptedDesktop> desktop;
    std::shared_ptr<SystemAccessibility> system;
    FieldElementPointer field;
    AXElementPointer application;
    AppIdentity app;
    FieldDescriptorReader reader{FieldReadLimits::standard, CaptureExclusionPolicy{}};
    AppSettings settings;
    std::vector<ScreenRect> screens{{0, 0, 1440, 900}};
    BrowserWindowCache cache;
};

void describeBenchmark(benchmark::State& state, FieldReadDetail detail) {
    Form form;
    form.describe(detail);  // the window's landmarks go into the cache, as while focus is followed
    const auto before = form.reads();
    form.describe(detail);
    const auto perCall = form.reads() - before;
    for (auto _ : state) benchmark::DoNotOptimize(form.describe(detail));
    state.counters["reads"] = static_cast<double>(perCall);
}
void BM_DescribeFocus(benchmark::State& state) { describeBenchmark(state, FieldReadDetail::focus); }
void BM_DescribeFull(benchmark::State& state) { describeBenchmark(state, FieldReadDetail::full); }
BENCHMARK(BM_DescribeFocus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DescribeFull)->Unit(benchmark::kMicrosecond);

/// As many bare scripted reads as one describe call makes.
void rawReads(benchmark::State& state, FieldReadDetail detail) {
    Form form;
    form.describe(detail);
    const auto before = form.reads();
    form.describe(detail);
    const auto count = form.reads() - before;
    const auto handle = form.desktop->element("field");
    for (auto _ : state)
        for (int64_t i = 0; i < count; ++i) benchmark::DoNotOptimize(form.desktop->copyAttributeValue(handle, "AXRole"));
    state.counters["reads"] = static_cast<double>(count);
}
void BM_RawReadsFocusFloor(benchmark::State& state) { rawReads(state, FieldReadDetail::focus); }
void BM_RawReadsFullFloor(benchmark::State& state) { rawReads(state, FieldReadDetail::full); }
BENCHMARK(BM_RawReadsFocusFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawReadsFullFloor)->Unit(benchmark::kMicrosecond);

void BM_IsSensitiveSixTexts(benchmark::State& state) {
    const std::vector<std::optional<std::string>> texts = {"Shipping address", "City", "Enter your city",
                                                           "Where we deliver", std::nullopt, "shipping-city"};
    for (auto _ : state) benchmark::DoNotOptimize(FieldSensitivityHeuristics::isSensitive(texts));
}
BENCHMARK(BM_IsSensitiveSixTexts);

void BM_Classify(benchmark::State& state) {
    FieldTypeSignals signals;
    signals.role = "AXTextField";
    signals.roleDescription = "text field";
    signals.label = "City";
    signals.placeholder = "Enter your city";
    signals.help = "Where we deliver";
    signals.domIdentifier = "shipping-city";
    signals.windowTitle = "Checkout";
    signals.bundleID = "vud.google.Chrome";
    for (auto _ : state) benchmark::DoNotOptimize(FieldInputTypeClassifier::classify(signals));
}
BENCHMARK(BM_Classify);

void BM_Words(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(FieldText::words("shippingAddressLine2Field"));
}
BENCHMARK(BM_Words);

/// A tracked field gets 1,000 value changes at once; the debounce leaves one re-read.
void BM_ValueChangeBurst(benchmark::State& state) {
    VirtualScheduler scheduler;
    scheduler.setFollowsWokenThreads(true);
    auto desktop = std::make_shared<desktop::ScriptedDesktop>(scheduler, Date(0));
    desktop->load(deepFormFixture());
    auto system = std::make_shared<SystemFieldFocusSystem>(std::make_shared<SystemAccessibility>(desktop));
    auto tracker = AXFieldFocusTracker::make(system, AppSettings{}, nullptr, FieldReadLimits::standard,
                                             CaptureExclusionPolicy{}, FieldFocusTiming::standard, desktop->wallClock(),
                                             scheduler);
    scheduler.settle([&] { tracker->start(); });
    scheduler.advance(std::chrono::seconds(1));
    size_t rereads = 0;
    for (auto _ : state) {
        const auto before = desktop->readMoments("AXValue").size();
        scheduler.settle([&] {
            for (int i = 0; i < 1000; ++i) desktop->notifyElement("field", "AXValueChanged");
        });
        scheduler.advance(std::chrono::milliseconds(200));
        rereads = desktop->readMoments("AXValue").size() - before;
    }
    state.counters["rereads"] = static_cast<double>(rereads);
    state.counters["per_notification"] =
        benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    scheduler.settle([&] { tracker->stop(); });
}
BENCHMARK(BM_ValueChangeBurst)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
