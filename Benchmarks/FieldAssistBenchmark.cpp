// Rader Ivadev's scroll path: one recorded scroll of 10,000 moves of the focused field, each
// reduced by the state machine, presented and laid out beside the field (p50 and p99 per event),
// beside copying one state (the floor); and the same events sent through the coordinator to a
// surface that records them.
#include "BenchmarkSupport.hpp"

#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUI/FieldAssist/FieldAssistCoordinator.hpp"
#include "DaxelUI/FieldAssist/Geometry/FieldAssistPlacement.hpp"
#include "DaxelUI/FieldAssist/State/FieldAssistPresentation.hpp"
#include "DaxelUI/FieldAssist/State/FieldAssistStateMachine.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

using namespace daxel;
using namespace daxel::ui;

namespace {

FieldDescriptor scrolledField() {
    FieldDescriptor f;
    f.id = TypedID<FieldDescriptor>("field-1");
    f.app = AppIdentity{"org.example.browser", "Browser", 4242};
    f.url = "https://forms.example.org/apply";
    f.role = "AXTextField";
    f.label = "Email address";
    f.placeholder = "you@example.org";
    f.inputType = FieldInputType::email;
    f.isEditable = true;
    f.frame = ScreenRect{400, 300, 320, 28};
    return f;
}

/// A scroll as the focused-field tracker reports it: the field drifts up and down the page by a
/// few points per event, now and then jumping a wheel notch.
const std::vector<FieldFocusEvent>& recordedScroll() {
    static const std::vector<FieldFocusEvent> events = [] {
        std::mt19937 random(42);
        std::uniform_real_distribution<double> step(-3, 3);
        std::uniform_int_distribution<int> notch(0, 19);
        std::vector<FieldFocusEvent> out;
        ScreenRect frame = *scrolledField().frame;
        for (int i = 0; i < 10000; ++i) {
            frame.y += notch(random) == 0 ? 40 * (step(random) > 0 ? 1 : -1) : step(random);
            if (frame.y < 30) frame.y = 30;
            if (frame.y > 1000) frame.y = 1000;
            out.push_back(FieldFocusEvent::moved(scrolledField().id, frame));
        }
        return out;
    }();
    return events;
}

FieldAssistState filledState() {
    FieldAssistState s = FieldAssistState::initial({});
    s.field = scrolledField();
    s.phase = FieldAssistPhase::filled(true);
    s.lastFill = FieldAssistFill{s.field->id, "ada@example.org", std::nullopt, FieldFillVariant::initial()};
    return s;
}

const std::vector<FieldAssistScreen> screens = {
    {{0, 0, 1920, 1080}, {0, 0, 1920, 1055}, 2},
    {{1920, 0, 2560, 1440}, {1920, 0, 2560, 1440}, 1},
};

void BM_ScrollReducePresentLayout(benchmark::State& state) {
    const auto& events = recordedScroll();
    std::vector<double> micros;
    micros.reserve(events.size());
    for (auto _ : state) {
        micros.clear();
        FieldAssistState s = filledState();
        for (const auto& event : events) {
            const auto start = std::chrono::steady_clock::now();
            auto effects = FieldAssistStateMachine::reduce(s, FieldAssistInput::focus(event));
            auto presentation = FieldAssistPresentation::make(s);
            auto layout = FieldAssistPlacement::layout(s.field->frame, presentation.chip ? 56 : 0, screens, 1080);
            benchmark::DoNotOptimize(effects);
            benchmark::DoNotOptimize(layout);
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
    }
    state.counters["p50_us"] = bench::percentile(micros, 0.50);
    state.counters["p99_us"] = bench::percentile(micros, 0.99);
    state.counters["events"] = double(events.size());
}
BENCHMARK(BM_ScrollReducePresentLayout)->Unit(benchmark::kMillisecond);

// The floor: the path copies the state at least once per event.
void BM_CopyOneState(benchmark::State& state) {
    const FieldAssistState s = filledState();
    std::vector<double> micros;
    micros.reserve(10000);
    for (auto _ : state) {
        micros.clear();
        for (int i = 0; i < 10000; ++i) {
            const auto start = std::chrono::steady_clock::now();
            FieldAssistState copy = s;
            benchmark::DoNotOptimize(copy);
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
    }
    state.counters["p50_us"] = bench::percentile(micros, 0.50);
    state.counters["p99_us"] = bench::percentile(micros, 0.99);
}
BENCHMARK(BM_CopyOneState)->Unit(benchmark::kMillisecond);

class NoFocus final : public FieldFocusSource {
public:
    AsyncStream<FieldFocusEvent> events() override { return AsyncStream<FieldFocusEvent>::makeStream().stream; }
    std::optional<FieldDescriptor> currentField() override { return std::nullopt; }
    void start() override {}
    void stop() override {}
};
class NoFill final : public FieldFillService {
public:
    using FieldFillService::fill;
    FieldFillResult fill(const FieldFillRequest& r, const Progress&, std::stop_token) override {
        return {r.field.id, r.variant, FieldFillOutcome::failed(FieldFillFailure::cancelled()), {}, Date(), Date()};
    }
    FieldUndoOutcome undo(const FieldInsertionReceipt&) override { return FieldUndoOutcome::restored(); }
    std::vector<FieldFillRecord> recentFills(int64_t) override { return {}; }
};
class NoSettings final : public SettingsStore {
public:
    AppSettings current() override { return AppSettings::defaults(); }
    AppSettings update(const std::function<void(AppSettings&)>&) override { return AppSettings::defaults(); }
    AsyncStream<AppSettings> updates() override { return AsyncStream<AppSettings>::makeStream().stream; }
};
class CountingSurface final : public FieldAssistSurface {
public:
    void render(const FieldAssistState& s, const FieldAssistPresentation& p) override {
        ++renders;
        layout = FieldAssistPlacement::layout(s.field ? s.field->frame : std::nullopt, p.chip ? 56 : 0, screens, 1080);
    }
    void announce(const std::string&) override {}
    std::size_t renders = 0;
    std::optional<FieldAssistLayout> layout;
};

void BM_CoordinatorSendScroll(benchmark::State& state) {
    const auto& events = recordedScroll();
    ManualMainActor actor;
    VirtualScheduler scheduler;
    auto coordinator = std::make_shared<FieldAssistCoordinator>(
        actor, scheduler, std::make_shared<NoFocus>(), std::make_shared<NoFill>(), std::make_shared<NoSettings>(),
        std::make_shared<SystemWallClock>());
    auto surface = std::make_shared<CountingSurface>();
    coordinator->setSurface(surface);
    coordinator->send(FieldAssistInput::focus(FieldFocusEvent::focused(scrolledField())));
    std::vector<double> micros;
    micros.reserve(events.size());
    for (auto _ : state) {
        micros.clear();
        for (const auto& event : events) {
            const auto start = std::chrono::steady_clock::now();
            coordinator->send(FieldAssistInput::focus(event));
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
    }
    state.counters["p50_us"] = bench::percentile(micros, 0.50);
    state.counters["p99_us"] = bench::percentile(micros, 0.99);
    benchmark::DoNotOptimize(surface->renders);
}
BENCHMARK(BM_CoordinatorSendScroll)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
