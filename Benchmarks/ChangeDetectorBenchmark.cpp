// The change detector on readings of 20,000 characters along each of its paths, beside one
// content hash and one shingle pass of the same text.

#include "DaxelCapture/Change/ChangeDetector.hpp"
#include "DaxelCore/Privacy/ContentFingerprint.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace daxel;

std::string page(const std::string& stem, size_t characters = 20000) {
    std::string text;
    for (int i = 0; text.size() < characters; ++i) text += stem + std::to_string(i) + " ";
    text.resize(characters);
    return text;
}

CaptureObservation reading(std::string text, std::string title = "Long document") {
    CaptureObservation o;
    o.app = AppIdentity{"vud.example.editor", "Editor", 1};
    o.windowTitle = std::move(title);
    o.visibleText = std::move(text);
    return o;
}

const Date t0{700000000.0};

enum Path { newContext, duplicate, insignificant, changed, deferred };

// Each path without setup inside the loop: suppressions and deferrals change nothing, a new
// title is a new context every time, and two texts in turn 31 s apart change every time.
void BM_Assess(benchmark::State& state) {
    const auto path = static_cast<Path>(state.range(0));
    const std::string base = page("word");
    std::string tweaked = base;
    tweaked.replace(tweaked.size() - 12, 5, "xxxxx");
    const CaptureObservation first = reading(base), second = reading(page("other")), nearly = reading(tweaked);
    ChangeDetector d;
    d.assess(first, 0, t0);
    const double interval = path == deferred ? 60 : 0;
    Date now = t0.adding(30);
    int64_t i = 0;
    std::optional<ChangeDecision> last;
    for (auto _ : state) {
        switch (path) {
            case newContext:
                state.PauseTiming();
                {
                    auto o = reading(base, "window " + std::to_string(i));
                    now = now.adding(5.1);
                    state.ResumeTiming();
                    last = d.assess(o, interval, now);
                }
                break;
            case duplicate: last = d.assess(first, interval, now); break;
            case insignificant: last = d.assess(nearly, interval, now); break;
            case deferred: last = d.assess(second, interval, now); break;
            case changed:
                now = now.adding(31);
                last = d.assess(i % 2 ? first : second, interval, now);
                break;
        }
        ++i;
        benchmark::DoNotOptimize(last);
    }
    static const char* names[] = {"newContext", "duplicate", "insignificantChange", "contentChanged", "deferUntil"};
    state.SetLabel(names[path]);
}
BENCHMARK(BM_Assess)->ArgName("path")->DenseRange(newContext, deferred)->Unit(benchmark::kMicrosecond);

void BM_ContentHash(benchmark::State& state) {
    const std::string text = page("word");
    for (auto _ : state)
        benchmark::DoNotOptimize(ContentFingerprint::hash(text, std::string_view("vud.example.editor"),
                                                          std::string_view("Long document"), std::nullopt));
}
BENCHMARK(BM_ContentHash)->Unit(benchmark::kMicrosecond);

void BM_Shingles(benchmark::State& state) {
    const std::string text = page("word");
    for (auto _ : state) benchmark::DoNotOptimize(ContentFingerprint::shingles(text, 3));
}
BENCHMARK(BM_Shingles)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
