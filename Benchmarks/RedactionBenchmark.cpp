// The redactor on captured text of the usual kind, and on inputs shaped to make its expressions
// work hard. An input on which a rule runs into its match limit makes the redaction fail; the
// "failed" counter shows it, and the time is then the time it takes to fail.

#include "DaxelCore/Privacy/CredentialRedactor.hpp"

#include <benchmark/benchmark.h>

#include <string>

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

void runRedaction(benchmark::State& state, const std::string& text) {
    const daxel::CredentialRedactor& redactor = daxel::CredentialRedactor::shared();
    std::int64_t count = 0;
    bool failed = false;
    for (auto _ : state) {
        try {
            auto result = redactor.redact(text);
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

void BM_Mixed(benchmark::State& state) { runRedaction(state, mixedText()); }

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

BENCHMARK(BM_Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DottedRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DigitRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpacedDigits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecretAlphabetNearAws)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecretRunsWithoutContext)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongSecretAlphabetRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeginWithoutEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeywordsWithoutValues)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
