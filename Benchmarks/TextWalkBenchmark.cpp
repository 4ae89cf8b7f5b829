// The text walk over a scripted page of 4,000 elements: time per element, beside a bare loop that
// makes the same raw reads of the scripted desktop (the floor the backend itself costs).

#include "CaptureBenchmarkSupport.hpp"
#include "DaxelCapture/Accessibility/SystemAccessibilityElement.hpp"
#include "DaxelCapture/Reading/AccessibleTextCollector.hpp"
#include "DaxelPlatform/Desktop/ScriptedDesktop.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace daxel;

struct Page {
    Page() : desktop(std::make_shared<desktop::ScriptedDesktop>(scheduler, Date(0))) {
        desktop->load(bench::largeBrowserFixture());
        root = std::make_shared<SystemAccessibilityElement>(desktop, desktop->element("web"));
    }
    VirtualScheduler scheduler;
    std::shared_ptr<desktop::ScriptedDesktop> desktop;
    AXElementPointer root;
};

void BM_CollectFourThousandElements(benchmark::State& state) {
    Page page;
    // A budget that keeps every element in: the walk visits them all.
    AccessibleTextCollector collector{TreeWalkLimits::standard, 1'000'000, true, std::nullopt, &page.desktop->clock()};
    int64_t nodes = 0;
    for (auto _ : state) {
        auto result = collector.collect(page.root);
        nodes = result.nodesVisited;
        benchmark::DoNotOptimize(result);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["per_node"] = benchmark::Counter(static_cast<double>(nodes) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CollectFourThousandElements)->Unit(benchmark::kMillisecond);

// The same reads the walk makes of each element, straight on the desktop: role, subrole and role
// description of every element, the value of a static text, the counted children of the others.
void BM_RawReadsFloor(benchmark::State& state) {
    Page page;
    auto& d = *page.desktop;
    int64_t nodes = 0;
    for (auto _ : state) {
        nodes = 0;
        std::vector<desktop::ElementHandle> stack{d.element("web")};
        while (!stack.empty()) {
            auto e = std::move(stack.back());
            stack.pop_back();
            ++nodes;
            auto role = d.copyAttributeValue(e, "AXRole");
            benchmark::DoNotOptimize(d.copyAttributeValue(e, "AXSubrole"));
            benchmark::DoNotOptimize(d.copyAttributeValue(e, "AXRoleDescription"));
            const bool isText = role.value && std::get<desktop::RawValue::String>(role.value->value).text == "AXStaticText";
            if (isText) {
                benchmark::DoNotOptimize(d.copyAttributeValue(e, "AXValue"));
                continue;
            }
            auto children = d.copyAttributeValues(e, "AXChildren", 0, 500);
            for (auto it = children.values.rbegin(); it != children.values.rend(); ++it)
                if (auto* c = std::get_if<desktop::RawValue::Element>(&it->value)) stack.push_back(c->handle);
        }
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["per_node"] = benchmark::Counter(static_cast<double>(nodes) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RawReadsFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
