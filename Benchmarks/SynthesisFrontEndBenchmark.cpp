// The English synthesis front end on 1 MB of generated sentences with numbers, times and years
// every few words: SSML processing, normalisation and phonemisation with the small test lexicon
// and a fallback that answers at once, first with a spoken-form library that gives back its
// input (so the front end's own passes run), then with the linked library. Beside it the floor
// (splitting the same text into words with one hash lookup each) and espeak-ng on the same file
// (`espeak-ng -q --ipa -v en-us -f`, its start-up on an empty file subtracted). Then the phoneme
// chunker at 510 scalars over 1 MB of phonemes, and one word through the synthetic
// grapheme-to-phoneme pair on libtorch (k + 1 decoder runs) beside one decoder forward of the
// same length.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <set>

#include "BenchmarkSupport.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "Support/LexiconTokens.hpp"
#include "Support/TorchScriptG2P.hpp"
#include "TegloAudio/TTS/G2P/G2PModel.hpp"
#include "TegloAudio/TTS/SSML/SSMLProcessor.hpp"
#include "TegloAudio/TTS/Shared/EnglishTextNormalizer.hpp"
#include "TegloAudio/TTS/Shared/LexiconAssetCache.hpp"
#include "TegloAudio/TTS/Shared/PhonemeChunker.hpp"
#include "TegloAudio/TTS/Shared/SpokenFormLibrary.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/English/ZivuvoDuzEnglishPhonemizer.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace {

using namespace teglo;

constexpr std::size_t kTextBytes = 1 << 20;

struct FrontEnd {
    std::vector<std::string> paragraphs;  // about 2 KB each, 1 MB in all
    std::size_t characters = 0;
    std::filesystem::path textFile;
    std::optional<ZivuvoDuzEnglishPhonemizer> phonemizer;
    LexiconAssetCache::Lexicons tables;
};

const FrontEnd& frontEnd() {
    static FrontEnd* value = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        auto* f = new FrontEnd;
        const std::filesystem::path fixtures = SYNTHESIS_FIXTURES;
        LexiconAssetCache cache;
        cache.ensureLoaded(fixtures, testing::lexiconTokens(fixtures / "us_lexicon_cache.json"));
        f->tables = cache.lexicons();
        f->phonemizer.emplace(f->tables.word, f->tables.caseSensitive, std::unordered_map<std::string, std::string>{},
                              std::set<std::string, std::less<>>{",", ".", "!", "?", ";", ":"});
        std::vector<std::string> words;
        for (const auto& [word, tokens] : f->tables.word) words.push_back(word);
        std::sort(words.begin(), words.end());
        const std::vector<std::string> numbers = {"3", "42", "7:30 pm", "1990s", "2024", "21st", "3.14", "007", "1,234",
                                                  "12:05 a.m.", "'80s", "1905", "(iv)"};
        std::mt19937 random(7);
        std::string paragraph;
        std::size_t total = 0;
        int sentenceWords = 0;
        while (total < kTextBytes) {
            const auto r = random() % 100;
            std::string piece = r < 12 ? numbers[random() % numbers.size()]
                                : r < 13 ? std::string(R"(<say-as interpret-as="date" format="md">3/4</say-as>)")
                                : r < 15 ? std::string("Zorbleflux")  // unknown: the fallback answers
                                         : words[random() % words.size()];
            paragraph += piece;
            total += piece.size() + 1;
            if (++sentenceWords >= 12) {
                paragraph += ". ";
                sentenceWords = 0;
            } else {
                paragraph += ' ';
            }
            if (paragraph.size() > 2000) f->paragraphs.push_back(std::exchange(paragraph, {}));
        }
        if (!paragraph.empty()) f->paragraphs.push_back(paragraph);
        std::string whole;
        for (const auto& p : f->paragraphs) whole += p + "\n";
        f->characters = daxel::Text::codePoints(whole).size();
        f->textFile = daxel::bench::temporaryFolder("teglo-bench-frontend-") / "text.txt";
        std::ofstream(f->textFile) << whole;
        value = f;
    });
    return *value;
}

std::optional<std::vector<std::string>> instantFallback(const std::string& key) { return std::vector<std::string>{key}; }

SpokenFormLibrary echoLibrary() {
    return {[](const char* text, const char*) { return ::strdup(text); }, [](char* result) { std::free(result); }};
}

void runFrontEnd(benchmark::State& state) {
    const auto& f = frontEnd();
    for (auto _ : state) {
        for (const auto& paragraph : f.paragraphs) {
            const auto ssml = SSMLProcessor::process(paragraph);
            const auto normalized = EnglishTextNormalizer::normalizeForFrontend(ssml.text);
            benchmark::DoNotOptimize(f.phonemizer->phonemize(normalized, instantFallback));
        }
    }
    state.counters["chars_per_s"] = benchmark::Counter(double(f.characters), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_EnglishFrontEndOwnPasses(benchmark::State& state) {
    const auto previous = SpokenFormLibrary::install(echoLibrary());
    runFrontEnd(state);
    SpokenFormLibrary::install(previous);
}
BENCHMARK(BM_EnglishFrontEndOwnPasses)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_EnglishFrontEndLinkedLibrary(benchmark::State& state) {
    const auto previous = SpokenFormLibrary::install(SpokenFormLibrary::standard());
    runFrontEnd(state);
    SpokenFormLibrary::install(previous);
}
BENCHMARK(BM_EnglishFrontEndLinkedLibrary)->Unit(benchmark::kMillisecond)->MinTime(2);

/// The floor: the same text cut into words with one hash lookup each.
void BM_EnglishWordLookupFloor(benchmark::State& state) {
    const auto& f = frontEnd();
    for (auto _ : state) {
        std::size_t found = 0;
        for (const auto& paragraph : f.paragraphs)
            for (const auto word : daxel::Text::splitOnWhiteSpace(paragraph))
                found += f.tables.word.count(std::string(word));
        benchmark::DoNotOptimize(found);
    }
    state.counters["chars_per_s"] = benchmark::Counter(double(f.characters), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EnglishWordLookupFloor)->Unit(benchmark::kMillisecond)->MinTime(2);

double secondsOf(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// espeak-ng over the same text, its start-up (an empty file) subtracted.
void BM_EspeakNgSameText(benchmark::State& state) {
    const auto& f = frontEnd();
    const auto empty = f.textFile.parent_path() / "empty.txt";
    std::ofstream(empty).close();
    const std::string base = "espeak-ng -q --ipa -v en-us -f ";
    for (auto _ : state) {
        const double startup = secondsOf(base + empty.string() + " > /dev/null 2>&1");
        const double whole = secondsOf(base + f.textFile.string() + " > /dev/null 2>&1");
        if (startup < 0 || whole < 0) {
            state.SkipWithError("espeak-ng did not run");
            return;
        }
        state.SetIterationTime(std::max(whole - startup, 1e-6));
    }
    state.counters["chars_per_s"] = benchmark::Counter(double(f.characters), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EspeakNgSameText)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_PhonemeChunker510Scalars(benchmark::State& state) {
    const auto& f = frontEnd();
    std::string phonemes;
    {
        const auto previous = SpokenFormLibrary::install(echoLibrary());
        for (const auto& paragraph : f.paragraphs) {
            if (phonemes.size() >= kTextBytes) break;
            phonemes += f.phonemizer->phonemize(EnglishTextNormalizer::normalizeForFrontend(paragraph), instantFallback) + " ";
        }
        SpokenFormLibrary::install(previous);
    }
    const double scalars = double(daxel::Text::codePoints(phonemes).size());
    for (auto _ : state)
        benchmark::DoNotOptimize(PhonemeChunker::chunk(phonemes, 510, PhonemeChunker::defaultBoundaryPunctuation(), true));
    state.counters["scalars_per_s"] = benchmark::Counter(scalars, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PhonemeChunker510Scalars)->Unit(benchmark::kMillisecond)->MinTime(2);

struct G2PSetup {
    G2PModel model;
    std::shared_ptr<MLModel> decoder;
    std::shared_ptr<MLMultiArray> hiddenStates;
};

G2PSetup& g2p() {
    static G2PSetup* value = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        TorchScript::install();
        const auto home = daxel::bench::temporaryFolder("teglo-bench-g2p-");
        ::setenv("HOME", home.c_str(), 1);
        const auto kokoro = home / ".cache" / "tegloaudio" / "Models" / "kokoro";
        testing::TorchScriptG2P::writeFolder(kokoro, testing::TorchScriptG2P::spellingTable());
        value = new G2PSetup;
        value->model.loadIfNeeded();
        value->decoder = MLModel::load(kokoro / "G2PDecoder.mlmodelc", {MLComputeUnits::cpuOnly, false});
        value->hiddenStates = testing::makeArray({1, 5}, MLMultiArrayDataType::float32, {1, 4, 5, 6, 2});
    });
    return *value;
}

/// "cat": three tokens, so four decoder runs of lengths 1 to 4 after one encoder run.
void BM_G2PWordOnSyntheticPair(benchmark::State& state) {
    auto& s = g2p();
    for (auto _ : state) benchmark::DoNotOptimize(s.model.phonemize("cat"));
}
BENCHMARK(BM_G2PWordOnSyntheticPair)->Unit(benchmark::kMicrosecond)->MinTime(1);

/// One decoder forward at length 4, the longest run of that word.
void BM_G2PDecoderForwardLength4(benchmark::State& state) {
    auto& s = g2p();
    const int64_t n = 4;
    auto ids = testing::makeArray({1, n}, MLMultiArrayDataType::int32, {1, 10, 11, 12});
    auto positions = testing::makeArray({1, n}, MLMultiArrayDataType::int32, {2, 3, 4, 5});
    auto mask = MLMultiArray::make({1, n, n}, MLMultiArrayDataType::float32);
    for (int64_t r = 0; r < n; ++r)
        for (int64_t c = 0; c < n; ++c) (*mask)[r * n + c] = c > r ? -10000.0 : 0.0;
    const MLDictionaryFeatureProvider input(
        MLArrayMap{{"decoder_input_ids", ids}, {"position_ids", positions}, {"causal_mask", mask}, {"encoder_hidden_states", s.hiddenStates}});
    for (auto _ : state) benchmark::DoNotOptimize(s.decoder->prediction(input));
}
BENCHMARK(BM_G2PDecoderForwardLength4)->Unit(benchmark::kMicrosecond)->MinTime(1);

}  // namespace

BENCHMARK_MAIN();
