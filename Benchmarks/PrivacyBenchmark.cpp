// The content filter on one observation of the usual kind: a browser page with prose, a few
// secrets, a focused field, a selection and an address with parameters, under the default
// settings; and on a very long window, which the cut before redaction bounds. Each call is timed
// on its own, so the counters give the median and the 99th percentile of one evaluate().

#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Privacy/DefaultSensitiveContentFilter.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

std::string repeatedTo(const std::string& piece, std::size_t size) {
    std::string out;
    while (out.size() < size) out += piece;
    out.resize(size);
    return out;
}

daxel::CaptureObservation browserPage(std::size_t visibleBytes) {
    const std::string prose =
        "The quarterly review moved to Thursday. Ana said the budget for Q3 is approved, and the design "
        "team will share the new onboarding flow \U0001F680 by the end of next week. Caf\u00E9 at 10?\n"
        "Action items: update the roadmap, send the invoice to finance@example.com, book the room.\n";
    const std::string secrets =
        "Deploy key: ghp_abcdefghijklmnopqrstuvwxyz0123456789 (rotate monthly)\npassword: hunter22\n";
    daxel::CaptureObservation o;
    o.observedAt = daxel::Date(760000000);
    o.app = daxel::AppIdentity{std::string("org.mozilla.firefox"), "Firefox", 4242};
    o.windowTitle = "Q3 planning - Team wiki";
    o.url = "https://wiki.example.com/spaces/team/q3?view=full&utm_source=mail&session=abc123def456#actions";
    o.visibleText = repeatedTo(prose + prose + secrets + prose, visibleBytes);
    o.focusedFieldText = "Remember to ask about the card 4111 1111 1111 1111 refund";
    o.selectedText = "update the roadmap";
    o.coverage = daxel::AccessibilityCoverage::full();
    return o;
}

daxel::CaptureSettings defaultCapture() {
    daxel::CaptureSettings s;
    s.isEnabled = true;
    s.minimumInterval = 2;
    s.excludedBundleIDs = {"com.example.Chat"};
    s.excludedHosts = {"intranet.example.org"};
    s.captureBrowserURLs = true;
    s.captureFocusedFields = true;
    s.maxCharactersPerObservation = 20000;
    return s;
}

double percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    const auto at = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(at), samples.end());
    return samples[at];
}

void runEvaluate(benchmark::State& state, const daxel::CaptureObservation& observation) {
    const daxel::DefaultSensitiveContentFilter filter(daxel::CredentialRedactor::shared());
    const daxel::CaptureSettings settings = defaultCapture();
    std::vector<double> micros;
    bool kept = false;
    std::int64_t redactions = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        daxel::FilterDecision decision = filter.evaluate(observation, settings);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(decision);
        const std::chrono::duration<double> elapsed = end - start;
        state.SetIterationTime(elapsed.count());
        micros.push_back(elapsed.count() * 1e6);
        if (const auto* keep = std::get_if<daxel::FilterDecision::Keep>(&decision.value)) {
            kept = true;
            redactions = keep->redactions;
        }
    }
    state.counters["p50_us"] = percentile(micros, 0.50);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["kept"] = kept ? 1 : 0;
    state.counters["redactions"] = static_cast<double>(redactions);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(observation.visibleText.size()));
}

void BM_EvaluateBrowserPage(benchmark::State& state) {
    runEvaluate(state, browserPage(static_cast<std::size_t>(state.range(0))));
}
// A page of about 8 KB, and one at the 20 000-character default.
BENCHMARK(BM_EvaluateBrowserPage)->Arg(8 << 10)->Arg(20000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_EvaluateLongWindow(benchmark::State& state) {
    // 400 KB of text: only the maximum plus the margin reaches the redactor.
    runEvaluate(state, browserPage(400 << 10));
}
BENCHMARK(BM_EvaluateLongWindow)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
