// Text insertion: planning with a full history, one insertion per strategy on the scripted
// desktop with no waits, the UTF-16 text helpers on a 1 MB value beside a plain copy, and noting
// a success with 500 applications on disk beside a bare write, fsync and rename of the same bytes.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "BenchmarkSupport.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelInsertion/Core/AXTextInserter.hpp"
#include "DaxelInsertion/Core/TextSplicing.hpp"
#include "DaxelInsertion/System/SystemServices.hpp"
#include "DaxelPlatform/Desktop/ScriptedDesktop.hpp"
#include "DaxelPlatform/Desktop/ScriptedPasteboard.hpp"
#include "DaxelStore/Database/FileProtection.hpp"

using namespace daxel;
using namespace daxel::insertion;
using S = InsertionStrategy;

namespace {

const Date start(800'000'000);

void planWithFullHistory(benchmark::State& state) {
    LearnedAppStrategy history;
    history[S::accessibilitySelectedText] = {3, 5, 2, start.adding(-86'400), start.adding(-3'600)};
    history[S::clipboardPaste] = {9, 1, 0, start.adding(-60), start.adding(-7 * 86'400)};
    history[S::accessibilityValueSplice] = {1, 1, 1, start.adding(-2 * 86'400), start.adding(-600)};
    history[S::copyToClipboard] = {4, 0, 0, start.adding(-10), std::nullopt};
    ElementFacts facts;
    facts.role = "AXTextArea";
    facts.canSetSelectedText = facts.canSetValue = facts.canSetSelectedRange = true;
    facts.selection = AXTextRange{3, 4};
    const InsertionPlanner planner{AppInsertionProfile::native(), history, start};
    const InsertionPlanner::Conditions conditions{true, facts, true, InsertionPlacement::replaceSelection, false, "Notes"};
    for (auto _ : state) benchmark::DoNotOptimize(planner.plan(conditions));
}
BENCHMARK(planWithFullHistory);

class NoWait final : public InsertionSleeper {
public:
    void sleep(double) override {}
};

JSONValue field(const std::string& role, JSONValue settable) {
    return JSONValue::object({{"id", "f"}, {"role", role}, {"value", ""}, {"selection", JSONValue::array({0, 0})}, {"settable", settable}});
}

/// One insertion of a short text, captured afresh each time, through the strategy the app leads to.
void insertionPerStrategy(benchmark::State& state) {
    const auto strategy = static_cast<S>(state.range(0));
    const bool paste = strategy == S::clipboardPaste;
    const std::string bundleID = paste ? "vud.tinyspeck.slackmacgap" : "vud.apple.Notes";
    JSONValue settable = strategy == S::accessibilityValueSplice
                             ? JSONValue::array({"AXValue", "AXSelectedTextRange", "AXFocused"})
                             : JSONValue::array({"AXSelectedText", "AXValue", "AXSelectedTextRange", "AXFocused"});
    const std::string role = strategy == S::accessibilityValueSplice ? "AXTextField" : "AXTextArea";
    JSONValue tree = JSONValue::object({{"id", "app101"}, {"role", "AXApplication"},
                                        {"attributes", JSONValue::object({{"AXFocusedUIElement", JSONValue::object({{"element", "f"}})}})},
                                        {"children", JSONValue::array({field(role, settable)})}});
    VirtualScheduler scheduler;
    desktop::ScriptedDesktop desk(scheduler, start);
    desktop::ScriptedPasteboard pasteboard;
    desk.load(JSONValue::object({{"apps", JSONValue::array({JSONValue::object({{"pid", 101}, {"bundleID", bundleID}, {"name", "App"}, {"tree", tree}})})}}));
    desk.attachPasteboard(&pasteboard);
    desk.activate(101);
    desk.setTrusted(strategy != S::copyToClipboard);
    AXTextInserter::Dependencies d;
    auto tracker = std::make_shared<FrontmostApplicationTracker>(desk, 1);
    d.accessibility = std::make_shared<SystemAccessibilityBackend>(desk, desk, tracker, 1);
    d.pasteboard = std::make_shared<SystemPasteboard>(pasteboard);
    d.keystrokes = std::make_shared<XTestPasteSender>(desk);
    d.activator = std::make_shared<EWMHApplicationActivator>(desk, desk);
    d.memory = std::make_shared<PersistentInsertionStrategyMemory>(std::nullopt);
    d.timing = InsertionTiming::immediate();
    d.sleeper = std::make_shared<NoWait>();
    d.clock = std::make_shared<FixedWallClock>(start);
    d.readPolicy = std::make_shared<SensitiveAppReadPolicy>();
    if (strategy == S::accessibilityValueSplice) {
        // Learned: the two strategies ahead of the splice failed twice in a row, so it goes first.
        for (S failing : {S::accessibilitySelectedText, S::clipboardPaste})
            for (int i = 0; i < 2; ++i) d.memory->noteFailure(failing, bundleID, start);
    }
    AXTextInserter inserter(std::move(d));
    const std::string text = "Thanks, see you at ten.";
    for (auto _ : state) {
        desk.edit("f", "AXValue", JSONValue::object({{"string", ""}}));
        desk.setRangeValue(desk.element("f"), "AXSelectedTextRange", {0, 0});
        const auto target = inserter.captureTarget().value();
        const auto authorization = InsertionAuthorization::userConfirmed(text, target, InsertionPlacement::atCaret,
                                                                         InsertionAuthorization::Trigger::insertButton, start);
        benchmark::DoNotOptimize(inserter.insert(text, target, InsertionPlacement::atCaret, authorization));
    }
    const auto steps = inserter.lastAttempt().value().steps;
    state.SetLabel(std::string(enumText(steps.back().strategy)) + ", " + std::to_string(steps.size()) + " step(s)");
}
BENCHMARK(insertionPerStrategy)->DenseRange(0, 3);

std::string megabyteValue() {
    std::string value;
    const auto words = bench::syllableWords();
    for (std::size_t i = 0; value.size() < (1u << 20); ++i) {
        value += words[i % words.size()];
        value += i % 17 == 0 ? "\r\n" : i % 29 == 0 ? " \u201Cquoted\u201D " : " ";
    }
    return value;
}

void plainCopyOneMegabyte(benchmark::State& state) {
    const std::string value = megabyteValue();
    for (auto _ : state) {
        std::string copy = value;
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(value.size()));
}
BENCHMARK(plainCopyOneMegabyte);

void spliceOneMegabyte(benchmark::State& state) {
    const std::string value = megabyteValue();
    const AXTextRange middle{TextSplicing::length(value) / 2, 10};
    for (auto _ : state) benchmark::DoNotOptimize(TextSplicing::splice(value, middle, "inserted text"));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(value.size()));
}
BENCHMARK(spliceOneMegabyte);

void normalizedOneMegabyte(benchmark::State& state) {
    const std::string value = megabyteValue();
    for (auto _ : state) benchmark::DoNotOptimize(TextSplicing::normalized(value));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(value.size()));
}
BENCHMARK(normalizedOneMegabyte);

void diffOneMegabyte(benchmark::State& state) {
    const std::string before = megabyteValue();
    const std::string after = *TextSplicing::splice(before, {TextSplicing::length(before) / 2, 0}, "Jane Doe");
    for (auto _ : state) benchmark::DoNotOptimize(FieldAssistDiff::change(before, after));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(before.size()));
}
BENCHMARK(diffOneMegabyte);

std::map<std::string, LearnedAppStrategy> fiveHundredApps() {
    std::map<std::string, LearnedAppStrategy> apps;
    for (int i = 0; i < 500; ++i) {
        LearnedAppStrategy app;
        app[S::accessibilitySelectedText] = {i, 2, 1, start, start.adding(-i)};
        app[S::clipboardPaste] = {3, i % 4, 0, start.adding(-60), std::nullopt};
        apps["vud.example.app" + std::to_string(i)] = app;
    }
    return apps;
}

void noteSuccessWithFiveHundredApps(benchmark::State& state) {
    const auto folder = bench::temporaryFolder("daxel-insertion-bench-") / "memory";
    std::filesystem::create_directories(folder);
    const auto file = folder / PersistentInsertionStrategyMemory::fileName;
    FileProtection::writeAtomically(file, PersistentInsertionStrategyMemory::encode(fiveHundredApps()));
    PersistentInsertionStrategyMemory memory(file);
    for (auto _ : state) memory.noteSuccess(S::clipboardPaste, "vud.example.app250", start);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(noteSuccessWithFiveHundredApps)->Unit(benchmark::kMicrosecond);

void rawWriteFsyncRenameOfTheSameBytes(benchmark::State& state) {
    const auto folder = bench::temporaryFolder("daxel-insertion-bench-") / "raw";
    std::filesystem::create_directories(folder);
    const std::string bytes = PersistentInsertionStrategyMemory::encode(fiveHundredApps());
    const auto file = folder / "insertion-strategies.json";
    const auto temporary = folder / "insertion-strategies.json.tmp";
    for (auto _ : state) {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0)
            state.SkipWithError("write failed");
        ::close(fd);
        std::filesystem::rename(temporary, file);
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        ::fsync(dir);
        ::close(dir);
    }
}
BENCHMARK(rawWriteFsyncRenameOfTheSameBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
