// The redactor on captured text of the usual kind, and on inputs shaped to make its expressions
// work hard. An input on which a rule runs into its match limit makes the redaction fail; the
// "failed" counter shows it, and the time is then the time it takes to fail.
//
// The mixed text, prose and each adversarial input are measured three ways: `redact` (the gate,
// then the rules it lets through), the plain pass (every rule over the whole text) and the
// gate's scan alone, the floor of the gated pass. The gate's readiness is measured too: compiled
// into an empty cache folder (a first start) and read back from a filled one (every later start).

#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Redaction/RedactionGate.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "BenchmarkSupport.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kSize = 20 * 1024;

std::string repeatedTo(const std::string& piece, std::size_t size = kSize) {
    std::string out;
    while (out.size() < size) out += piece;
    out.resize(size);
    return out;
}

/// Prose, code, logs and Base64, with a few secrets among them.
std::string mixedText() {
    const std::string prose =
        "The quarterly review moved to Thursday. Ana said the budget for Q3 is approved at 5m, and the "
        "design team will share the new onboarding flow \U0001F680 by the end of next week. Caf\u00E9 at 10?\n";
    const std::string code =
        "func load(url: URL) async throws -> Data {\n    let (data, response) = try await session.data(from: url)\n"
        "    guard let http = response as? HTTPURLResponse, http.statusCode == 200 else { throw LoadError.bad }\n"
        "    return data\n}\nconst config = { retries: 3, timeoutMs: 2500, endpoint: \"https://api.example.com/v2\" };\n";
    const std::string logs =
        "2024-05-01T10:22:31.118Z INFO  request id=7f3a2c path=/v1/items?page=2&limit=50 status=200 ms=41\n"
        "2024-05-01T10:22:31.402Z WARN  retrying upstream=10.0.3.17:8443 attempt=2 reason=timeout\n"
        "2024-05-01T10:22:32.007Z ERROR auth failed for user=ann@example.com token=tok_9f8e7d6c5b4a\n";
    const std::string base64 =
        "iVBORw0KGgoAAAANSUhEUgAAAGQAAABkCAYAAABw4pVUAAAACXBIWXMAAAsTAAALEwEAmpwYAAAB\n"
        "VGhlIHF1aWNrIGJyb3duIGZveCBqdW1wcyBvdmVyIHRoZSBsYXp5IGRvZyBhbmQga2VlcHMgcnVu\n";
    const std::string secrets =
        "export GITHUB_TOKEN=ghp_abcdefghijklmnopqrstuvwxyz0123456789\ncard 4111 1111 1111 1111, SSN 123-45-6789\n";
    return repeatedTo(prose + code + logs + base64 + prose + logs + code + secrets + base64);
}

/// Prose without secrets.
std::string proseText() {
    return repeatedTo(
        "The quarterly review moved to Thursday. Ana said the budget for Q3 is approved, and the design team "
        "will share the new onboarding flow \U0001F680 by the end of next week. Caf\u00E9 at 10? We walked along "
        "the river after lunch and talked about the garden, the trip in May and the book club's next choice.\n");
}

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

/// The ASCII members of the first character class of a pattern (its negation taken within
/// printable ASCII and the line feed).
std::string firstClassMembers(const std::string& pattern) {
    std::size_t open = std::string::npos;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\') {
            ++i;
        } else if (pattern[i] == '[') {
            open = i;
            break;
        }
    }
    if (open == std::string::npos) return "abc";
    bool member[128] = {};
    std::size_t i = open + 1;
    const bool negated = pattern[i] == '^';
    if (negated) ++i;
    const auto add = [&](int from, int to) {
        for (int c = from; c <= to && c < 128; ++c) member[c] = true;
    };
    for (; i < pattern.size() && pattern[i] != ']'; ++i) {
        int c = static_cast<unsigned char>(pattern[i]);
        if (c == '\\') {
            const char e = pattern[++i];
            if (e == 'd') { add('0', '9'); continue; }
            if (e == 's') { add('\t', '\r'); add(' ', ' '); continue; }
            if (e == 'w') { add('0', '9'); add('A', 'Z'); add('a', 'z'); add('_', '_'); continue; }
            if (e == 'S') { add('!', '~'); continue; }
            c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : static_cast<unsigned char>(e);
        }
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            add(c, static_cast<unsigned char>(pattern[i + 2]));
            i += 2;
        } else {
            add(c, c);
        }
    }
    std::string out;
    for (int c = 0; c < 128; ++c) {
        const bool printable = (c >= ' ' && c <= '~') || c == '\n';
        if (negated ? printable && !member[c] : member[c]) out.push_back(static_cast<char>(c));
    }
    return out.empty() ? "abc" : out;
}

/// The adversarial set: the four runs that once made the catalogue give up, at 3 kB and 20 kB,
/// and 20 kB of each rule's first character class in a seeded random order.
const std::vector<std::pair<std::string, std::string>>& adversarialTexts() {
    static const std::vector<std::pair<std::string, std::string>> texts = [] {
        std::vector<std::pair<std::string, std::string>> out;
        const std::vector<std::pair<std::string, std::string>> runs = {
            {"dotted", "a."}, {"ssn_like", "123-45-"}, {"curl", "curl "}, {"discord_like", "M" + std::string(25, 'A') + "."}};
        for (const auto& [name, piece] : runs) {
            out.emplace_back(name + "_3kB", repeatedTo(piece, 3 * 1024));
            out.emplace_back(name + "_20kB", repeatedTo(piece));
        }
        std::mt19937 random(15);
        const auto& rules = daxel::CredentialRedactor::shared().rules();
        for (std::size_t r = 0; r < rules.size(); ++r) {
            const std::string members = firstClassMembers(rules[r].regex.pattern());
            std::string run(kSize, ' ');
            for (char& c : run) c = members[std::uniform_int_distribution<std::size_t>(0, members.size() - 1)(random)];
            out.emplace_back("rule" + std::to_string(r + 1) + "_class_20kB", std::move(run));
        }
        return out;
    }();
    return texts;
}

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

void BM_DottedRun(benchmark::State& state) { runRedaction(state, repeatedTo("a.b.c.d.e.f.g.h.")); }

void BM_DigitRun(benchmark::State& state) { runRedaction(state, repeatedTo("0123456789")); }

void BM_SpacedDigits(benchmark::State& state) { runRedaction(state, repeatedTo("4 1-1.1 ")); }

void BM_SecretAlphabetNearAws(benchmark::State& state) {
    // One long run of the secret-key alphabet with "aws" all through it, and 41-character runs
    // (one too long) each right after the context word.
    runRedaction(state, repeatedTo("aws " + std::string(41, 'K') + "abc/+XYZ ") + repeatedTo("aws", 0));
}

void BM_SecretRunsWithoutContext(benchmark::State& state) {
    runRedaction(state, repeatedTo("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY "));
}

void BM_LongSecretAlphabetRun(benchmark::State& state) {
    runRedaction(state, "aws " + repeatedTo("abcDEF0123/+", kSize - 8) + " aws");
}

void BM_BeginWithoutEnd(benchmark::State& state) {
    runRedaction(state, repeatedTo("-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEAvR7n+Example/Base64Line==\n"));
}

void BM_KeywordsWithoutValues(benchmark::State& state) {
    runRedaction(state, repeatedTo("password token secret api key code is your pin is bearer cookie: "));
}

void BM_GateReadyCompiled(benchmark::State& state) {
    const auto& rules = daxel::CredentialRedactor::shared().rules();
    const std::filesystem::path root = daxel::bench::temporaryFolder("daxel-gate-cold-");
    int round = 0;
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

BENCHMARK(BM_GateReadyCompiled)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GateReadyFromCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedPlainPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedGateScanAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProsePlainPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProseGateScanAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdversarialWorstCase)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DottedRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DigitRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpacedDigits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecretAlphabetNearAws)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecretRunsWithoutContext)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongSecretAlphabetRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeginWithoutEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeywordsWithoutValues)->Unit(benchmark::kMillisecond);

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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
