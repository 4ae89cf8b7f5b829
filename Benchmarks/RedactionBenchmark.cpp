// The redactor on captured text of the usual kind, and on inputs shaped to make its expressions
// work hard. An input on which a rule runs into its match limit makes the redaction fail; the
// "failed" counter shows it, and the time is then the time it takes to fail.
//
// The mixed text, prose and each adversarial input are measured three ways: `redact` (the gate,
// then the rules it lets through), the plain pass (every rule over the whole text) and the
// gate's scan alone, the floor of the gated pass. The gate's readiness is measured too: compiled
// into an empty cache folder (a first start) and read back from a filled one (every later start),
// and so is compiling the rules' expressions, which no cache holds.

#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Redaction/RedactionGate.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "BenchmarkSupport.hpp"
#include "RedactionInputs.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using daxel::bench::adversarialTexts;
using daxel::bench::mixedText;
using daxel::bench::proseText;

enum class Pass { gated, plain };

void runRedaction(benchmark::State& state, const std::string& text, Pass pass = Pass::gated) {
    const daxel::CredentialRedactor& redactor = daxel::CredentialRedactor::shared();
    std::int64_t count = 0;
    bool failed = false;
    for (auto _ : state) {
        try {
            auto result = pass == Pass::gated ? redactor.redact(text) : redactor.redactPlain(text);
            count = result.count;
            benchmark::DoNotOptimize(result);
        } catch (const daxel::RedactionError&) {
            failed = true;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.counters["redactions"] = static_cast<double>(count);
    state.counters["failed"] = failed ? 1 : 0;
}

void runGateScan(benchmark::State& state, const std::string& text) {
    static const daxel::RedactionGate gate(daxel::CredentialRedactor::shared().rules());
    const std::u16string utf16 = daxel::Text::toUTF16(text);
    for (auto _ : state) benchmark::DoNotOptimize(gate.mayMatch(utf16));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_Mixed(benchmark::State& state) { runRedaction(state, mixedText()); }
void BM_MixedPlainPass(benchmark::State& state) { runRedaction(state, mixedText(), Pass::plain); }
void BM_MixedGateScanAlone(benchmark::State& state) { runGateScan(state, mixedText()); }
void BM_Prose(benchmark::State& state) { runRedaction(state, proseText()); }
void BM_ProsePlainPass(benchmark::State& state) { runRedaction(state, proseText(), Pass::plain); }
void BM_ProseGateScanAlone(benchmark::State& state) { runGateScan(state, proseText()); }

/// Every adversarial input once per iteration; the iteration's time is the slowest of them.
void BM_AdversarialWorstCase(benchmark::State& state) {
    const daxel::CredentialRedactor& redactor = daxel::CredentialRedactor::shared();
    std::string worst;
    bool failed = false;
    for (auto _ : state) {
        double slowest = 0;
        for (const auto& [name, text] : adversarialTexts()) {
            const auto start = std::chrono::steady_clock::now();
            try {
                benchmark::DoNotOptimize(redactor.redact(text));
            } catch (const daxel::RedactionError&) {
                failed = true;
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (seconds > slowest) {
                slowest = seconds;
                worst = name;
            }
        }
        state.SetIterationTime(slowest);
    }
    state.SetLabel("slowest: " + worst);
    state.counters["failed"] = failed ? 1 : 0;
}

void BM_GateReadyCompiled(benchmark::State& state) {
    const auto& rules = daxel::CredentialRedactor::shared().rules();
    const std::filesystem::path root = daxel::bench::temporaryFolder("daxel-gate-cold-");
    // Every round compiles into a folder of its own, over all repetitions of the benchmark.
    static int round = 0;
    for (auto _ : state) {
        const daxel::RedactionGate gate(rules, root / std::to_string(round++));
        if (gate.origin() != daxel::RedactionGate::Origin::compiled) state.SkipWithError("not compiled");
        benchmark::DoNotOptimize(&gate);
    }
}

void BM_GateReadyFromCache(benchmark::State& state) {
    const auto& rules = daxel::CredentialRedactor::shared().rules();
    const std::filesystem::path folder = daxel::bench::temporaryFolder("daxel-gate-warm-");
    { const daxel::RedactionGate first(rules, folder); }
    for (auto _ : state) {
        const daxel::RedactionGate gate(rules, folder);
        if (gate.origin() != daxel::RedactionGate::Origin::cached) state.SkipWithError("not read back");
        benchmark::DoNotOptimize(&gate);
    }
}

/// What compiling every expression of the rules costs a start, one after another on one thread:
/// a start compiles them on a few threads after the redactor is made, and a text that needs one
/// still being compiled waits for it.
void BM_RuleExpressionsCompiled(benchmark::State& state) {
    const auto& rules = daxel::CredentialRedactor::shared().rules();
    for (auto _ : state) {
        std::size_t groups = 0;
        for (const daxel::RedactionRule& rule : rules) {
            groups += daxel::Regex(rule.regex.pattern()).captureGroupCount();
            if (rule.rest) groups += daxel::Regex(rule.rest->pattern()).captureGroupCount();
            if (rule.cutExpression) groups += daxel::Regex(rule.cutExpression->pattern()).captureGroupCount();
        }
        benchmark::DoNotOptimize(groups);
    }
}

BENCHMARK(BM_GateReadyCompiled)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RuleExpressionsCompiled)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GateReadyFromCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedPlainPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedGateScanAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProsePlainPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProseGateScanAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdversarialWorstCase)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    for (const auto& [name, text] : adversarialTexts()) {
        benchmark::RegisterBenchmark(("BM_Adversarial/" + name).c_str(), [text = text](benchmark::State& state) {
            runRedaction(state, text);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_AdversarialPlainPass/" + name).c_str(), [text = text](benchmark::State& state) {
            runRedaction(state, text, Pass::plain);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_AdversarialGateScanAlone/" + name).c_str(), [text = text](benchmark::State& state) {
            runGateScan(state, text);
        })->Unit(benchmark::kMillisecond);
    }
    for (const auto& [name, text] : daxel::bench::shapedTexts()) {
        benchmark::RegisterBenchmark(("BM_" + name).c_str(), [text = text](benchmark::State& state) {
            runRedaction(state, text);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_" + name + "GateScanAlone").c_str(), [text = text](benchmark::State& state) {
            runGateScan(state, text);
        })->Unit(benchmark::kMillisecond);
    }
    // A long mix of the corpus lines redacted in pieces of 20 kB, as the capture path cuts what
    // it redacts, and the gate's scan of the same pieces.
    static const std::vector<std::string> pieces = [] {
        const std::string text = daxel::bench::corpusMix(10 * daxel::bench::kRedactionTextSize, 11);
        std::vector<std::string> out;
        for (std::size_t at = 0; at < text.size(); at += daxel::bench::kRedactionTextSize) out.push_back(text.substr(at, daxel::bench::kRedactionTextSize));
        return out;
    }();
    benchmark::RegisterBenchmark("BM_CorpusMixIn20kBPieces", [](benchmark::State& state) {
        const daxel::CredentialRedactor& redactor = daxel::CredentialRedactor::shared();
        std::size_t bytes = 0;
        for (auto _ : state) {
            for (const std::string& piece : pieces) {
                benchmark::DoNotOptimize(redactor.redact(piece));
                bytes += piece.size();
            }
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CorpusMixIn20kBPiecesGateScanAlone", [](benchmark::State& state) {
        static const daxel::RedactionGate gate(daxel::CredentialRedactor::shared().rules());
        std::vector<std::u16string> utf16;
        for (const std::string& piece : pieces) utf16.push_back(daxel::Text::toUTF16(piece));
        std::size_t bytes = 0;
        for (auto _ : state) {
            for (std::size_t k = 0; k < utf16.size(); ++k) {
                benchmark::DoNotOptimize(gate.mayMatch(utf16[k]));
                bytes += pieces[k].size();
            }
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    })->Unit(benchmark::kMillisecond);
    // The short texts of the shapes whose labels the rule's expression judges, one a call, and
    // the gate's scan of the same texts.
    benchmark::RegisterBenchmark("BM_LabelShapesOneACall", [](benchmark::State& state) {
        const daxel::CredentialRedactor& redactor = daxel::CredentialRedactor::shared();
        const std::vector<std::string>& texts = daxel::bench::labelShapeTexts();
        // Each text once first: the rules' expressions are compiled at their first use.
        for (const std::string& text : texts) benchmark::DoNotOptimize(redactor.redact(text));
        std::size_t bytes = 0;
        for (auto _ : state) {
            for (const std::string& text : texts) {
                benchmark::DoNotOptimize(redactor.redact(text));
                bytes += text.size();
            }
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LabelShapesOneACallGateScanAlone", [](benchmark::State& state) {
        static const daxel::RedactionGate gate(daxel::CredentialRedactor::shared().rules());
        const std::vector<std::string>& texts = daxel::bench::labelShapeTexts();
        std::vector<std::u16string> utf16;
        for (const std::string& text : texts) utf16.push_back(daxel::Text::toUTF16(text));
        std::size_t bytes = 0;
        for (auto _ : state) {
            for (std::size_t k = 0; k < utf16.size(); ++k) {
                benchmark::DoNotOptimize(gate.mayMatch(utf16[k]));
                bytes += texts[k].size();
            }
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    })->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
