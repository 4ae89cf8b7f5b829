// Custom-vocabulary rescoring. One 15 s window through the boosting session with 10 and 100
// terms over the tests' synthetic CTC networks (TorchScript, 1,025 classes): the whole rescore
// beside the spotter's call alone (the floor) and the term-centric pass alone on the spotter's
// rows (the passes' own time; goal under 10 ms for 100 terms). A 200-word transcript through the
// term-centric and the word-centric pass on two minutes of rows, beside one constrained
// alignment per candidate that the pass compares.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <random>

#include "BenchmarkSupport.hpp"
#include "Support/TorchScriptCtc.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/VocabularyBoostingSession.hpp"

namespace {

using namespace teglo;
using testing::SyntheticCtcModels;
using Rescorer = VocabularyRescorer;

constexpr int kClasses = 1025;

std::string randomWord(std::mt19937& rng, int letters) {
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string w;
    for (int i = 0; i < letters; ++i) w.push_back(static_cast<char>(letter(rng)));
    return w;
}

std::vector<CustomVocabularyTerm> randomTerms(size_t count) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> token(0, 15);
    std::vector<CustomVocabularyTerm> terms;
    for (size_t i = 0; i < count; ++i) {
        std::vector<int64_t> ids;
        for (int k = 0; k < 3 + int(i % 3); ++k) ids.push_back(token(rng));
        std::string text = randomWord(rng, 5 + int(i % 5));
        if (i % 4 == 0) text += " " + randomWord(rng, 4);
        terms.emplace_back(text, std::nullopt, std::nullopt, std::nullopt, ids);
    }
    return terms;
}

/// `words` transcript words of 0.3 s each, some of them near-misses of the terms.
struct Transcript {
    std::string text;
    std::vector<TokenTiming> tokens;
};
Transcript randomTranscript(size_t words, const std::vector<CustomVocabularyTerm>& terms) {
    std::mt19937 rng(5);
    Transcript t;
    for (size_t i = 0; i < words; ++i) {
        std::string w = i % 7 == 3 ? terms[i % terms.size()].textLowercased().substr(0, 5) + "e" : randomWord(rng, 2 + int(i % 6));
        if (w.find(' ') != std::string::npos) w = w.substr(0, w.find(' '));
        t.text += (t.text.empty() ? "" : " ") + w;
        t.tokens.push_back({"\u2581" + w, 0, 0.3 * double(i), 0.3 * double(i) + 0.25, 0.9f});
    }
    return t;
}

struct Setup {
    CtcModels models;
    std::vector<float> window;
};

const Setup& setup() {
    static Setup* value = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        TorchScript::install();
        const auto data = daxel::bench::temporaryFolder("teglo-bench-rescoring-");
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        const auto folder = CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m);
        testing::TorchScriptCtc::writeFolder(folder, 0.02f, kClasses);
        std::vector<float> window(240000);
        for (size_t i = 0; i < window.size(); ++i)
            window[i] = (i % 24000) < 8000 ? 0.2f * std::sin(2 * M_PI * 220 * double(i) / 16000) : 0.0f;
        value = new Setup{CtcModels::loadDirect(folder, CtcModelVariant::ctc110m), std::move(window)};
    });
    return *value;
}

CustomVocabularyContext contextOf(std::vector<CustomVocabularyTerm> terms) {
    return CustomVocabularyContext(std::move(terms), 0.5f, -12.0f, 0.52f, 0.54f, 3);
}

void BM_SessionRescoreOneWindow(benchmark::State& state) {
    const auto& s = setup();
    const auto terms = randomTerms(static_cast<size_t>(state.range(0)));
    const VocabularyBoostingSession session(contextOf(terms), s.models);
    const auto transcript = randomTranscript(45, terms);
    for (auto _ : state) benchmark::DoNotOptimize(session.rescore(transcript.text, transcript.tokens, s.window));
}
BENCHMARK(BM_SessionRescoreOneWindow)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_SpotterOneWindow(benchmark::State& state) {
    const auto& s = setup();
    const auto vocabulary = contextOf(randomTerms(static_cast<size_t>(state.range(0))));
    const CtcKeywordSpotter spotter(s.models, SyntheticCtcModels::blankId);
    for (auto _ : state) benchmark::DoNotOptimize(spotter.spotKeywordsWithLogProbs(s.window, vocabulary, std::nullopt));
}
BENCHMARK(BM_SpotterOneWindow)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_TermCentricPassOneWindow(benchmark::State& state) {
    const auto& s = setup();
    const auto terms = randomTerms(static_cast<size_t>(state.range(0)));
    const VocabularyBoostingSession session(contextOf(terms), s.models);
    const CtcKeywordSpotter spotter(s.models, SyntheticCtcModels::blankId);
    const auto rows = spotter.spotKeywordsWithLogProbs(s.window, session.vocabulary(), std::nullopt);
    const auto transcript = randomTranscript(45, terms);
    const auto words = Rescorer::buildWordTimings(transcript.tokens);
    std::optional<Rescorer::CandidateEvidenceCollector> none;
    for (auto _ : state)
        benchmark::DoNotOptimize(session.rescorer().rescoreWithConstrainedCTCTermCentric(
            transcript.text, words, rows.logProbs, rows.frameDuration, 4.5f, 0.5, session.similarityThreshold(), none));
}
BENCHMARK(BM_TermCentricPassOneWindow)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// MARK: - 200 words on two minutes of rows

struct LongCase {
    Rescorer rescorer;
    Transcript transcript;
    CtcKeywordSpotter::LogProbs rows;
    std::vector<Rescorer::CandidateEvidence> termCandidates, wordCandidates;
};

const LongCase& longCase() {
    static LongCase* value = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        const auto& s = setup();
        const auto terms = randomTerms(20);
        auto rescorer = Rescorer::create(CtcKeywordSpotter(s.models, SyntheticCtcModels::blankId), contextOf(terms),
                                         Rescorer::Config{}, CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m));
        rescorer.bkTree = std::make_shared<BKTree>(terms);
        std::mt19937 rng(3);
        std::normal_distribution<float> noise(0, 2);
        CtcKeywordSpotter::LogProbs logits(1500, std::vector<float>(kClasses));
        for (auto& row : logits)
            for (auto& v : row) v = noise(rng);
        auto rows = CtcKeywordSpotter::applyLogSoftmax(logits, SyntheticCtcModels::blankId, 1, 0);
        auto transcript = randomTranscript(200, terms);
        auto terms_ = rescorer.ctcTokenEvaluateCandidates(transcript.text, transcript.tokens, rows, 0.08, 4.5f, 0.5, 0.5f).candidates;
        rescorer.useBKTree = true;
        auto words_ = rescorer.ctcTokenEvaluateCandidates(transcript.text, transcript.tokens, rows, 0.08, 4.5f, 0.5, 0.5f).candidates;
        value = new LongCase{std::move(rescorer), std::move(transcript), std::move(rows), std::move(terms_), std::move(words_)};
    });
    return *value;
}

void passOverTwoHundredWords(benchmark::State& state, bool wordCentric) {
    auto rescorer = longCase().rescorer;
    rescorer.useBKTree = wordCentric;
    const auto& c = longCase();
    for (auto _ : state)
        benchmark::DoNotOptimize(rescorer.ctcTokenRescore(c.transcript.text, c.transcript.tokens, c.rows, 0.08, 4.5f, 0.5, 0.5f));
    state.counters["candidates"] = double(wordCentric ? c.wordCandidates.size() : c.termCandidates.size());
}
void BM_TermCentricTwoHundredWords(benchmark::State& state) { passOverTwoHundredWords(state, false); }
void BM_WordCentricTwoHundredWords(benchmark::State& state) { passOverTwoHundredWords(state, true); }
BENCHMARK(BM_TermCentricTwoHundredWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordCentricTwoHundredWords)->Unit(benchmark::kMillisecond);

/// The floor: one constrained alignment of the term's tokens per compared candidate, in the
/// candidate's window (times ± 0.5 s).
void constrainedPerCandidate(benchmark::State& state, bool wordCentric) {
    const auto& c = longCase();
    const auto& candidates = wordCentric ? c.wordCandidates : c.termCandidates;
    const auto& spotter = c.rescorer.spotter();
    std::vector<std::tuple<std::vector<int64_t>, int64_t, int64_t>> work;
    for (const auto& e : candidates) {
        const auto lo = static_cast<int64_t>((e.startTime.value_or(0) - 0.5) / 0.08);
        const auto hi = static_cast<int64_t>((e.endTime.value_or(0) + 0.5) / 0.08);
        const auto& term = *std::find_if(c.rescorer.vocabulary().terms().begin(), c.rescorer.vocabulary().terms().end(),
                                         [&](const auto& t) { return t.text() == e.canonicalTerm; });
        work.emplace_back(*term.ctcTokenIds(), lo, hi);
    }
    for (auto _ : state)
        for (const auto& [tokens, lo, hi] : work) benchmark::DoNotOptimize(spotter.ctcWordSpotConstrained(c.rows, tokens, lo, hi));
    state.counters["candidates"] = double(work.size());
}
void BM_ConstrainedPerTermCentricCandidate(benchmark::State& state) { constrainedPerCandidate(state, false); }
void BM_ConstrainedPerWordCentricCandidate(benchmark::State& state) { constrainedPerCandidate(state, true); }
BENCHMARK(BM_ConstrainedPerTermCentricCandidate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConstrainedPerWordCentricCandidate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
