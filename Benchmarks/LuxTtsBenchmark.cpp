// LuxTTS's host cost beside its floor. One pass (a 1 s prompt of 20 tokens, 30 target tokens)
// and a three-span continuation (300 target tokens on a prompt of 50 tokens and 200 frames) run
// on zero-cost scripted models; the counters give, per second of audio, the summed time inside the
// encoder, the four decoder steps and the vocoder (the floor) and the rest (the toolkit). The one
// pass runs again on the small synthetic TorchScript networks, beside the bare predictions of the
// same six forwards through the model runtime. The
// prompt mel of 1 s of 24 kHz audio stands beside one 1024-point DFT per frame, speech detection
// runs on 1 s of 48 kHz audio, the G2P phonemises a kilobyte of English, and a lexicon of 140 000
// rows loads beside its bare decompression.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Support/ModelBundles.hpp"
#include "Support/RawDeflate.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/TTS/LuxTts/G2p/LuxTtsG2p.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsContinuation.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsManager.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsMelExtractor.hpp"
#include "Support/TorchScriptLuxTts.hpp"
#include "TegloPlatform/Accelerate/DFT.hpp"
#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"

namespace {

namespace fs = std::filesystem;
using DT = teglo::MLMultiArrayDataType;
using Clock = std::chrono::steady_clock;
using teglo::testing::feature;

std::vector<float> tone(std::size_t count, float amplitude, float step) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) samples[i] = amplitude * std::sin(step * static_cast<float>(i));
    return samples;
}

/// The four models as scripted stand-ins of no cost of their own, in a cache folder.
class ScriptedLuxTts {
public:
    ScriptedLuxTts() : folder_(fs::temp_directory_path() / ("luxtts-bench-" + std::to_string(::getpid()))) {
        const fs::path repo = folder_ / "luxtts";
        add(repo / teglo::ModelNames::LuxTts::textEncoderFile("gpu"), "TextEncoder",
            {{feature("tokens", DT::int32, {1, 256}), feature("padding_mask", DT::float32, {1, 256})},
             {feature("token_embeds", DT::float32, {1, 256, 100})}},
            [](const teglo::MLArrayMap&) { return teglo::MLArrayMap{{"token_embeds", teglo::MLMultiArray::make({1, 256, 100}, DT::float32)}}; });
        add(repo / teglo::ModelNames::LuxTts::fmDecoderFile("gpu"), "FmDecoder",
            {{feature("t", DT::float32, {1}), feature("x", DT::float32, {1, 1024, 100}), feature("text_condition", DT::float32, {1, 1024, 100}),
              feature("speech_condition", DT::float32, {1, 1024, 100}), feature("guidance_scale", DT::float32, {1}),
              feature("padding_mask", DT::float32, {1, 1024})},
             {feature("v", DT::float32, {1, 1024, 100})}},
            [](const teglo::MLArrayMap&) { return teglo::MLArrayMap{{"v", teglo::MLMultiArray::make({1, 1024, 100}, DT::float32)}}; });
        for (const int64_t bucket : {282, 555}) {
            auto audio = teglo::MLMultiArray::make({1, bucket * 512}, DT::float32);
            const auto samples = tone(static_cast<std::size_t>(bucket * 512), 0.5f, 0.05f);
            std::copy(samples.begin(), samples.end(), static_cast<float*>(audio->dataPointer()));
            add(repo / (bucket == 282 ? teglo::ModelNames::LuxTts::vocoder282File : teglo::ModelNames::LuxTts::vocoder555File),
                "Vocoder" + std::to_string(bucket),
                {{feature("mel", DT::float32, {1, 100, bucket})}, {feature("audio", DT::float32, {1, -1})}},
                [audio](const teglo::MLArrayMap&) { return teglo::MLArrayMap{{"audio", audio}}; });
        }
        std::ofstream(repo / "tokens.txt") << "_\t0\na\t1\n";
        std::ofstream(repo / "config.json") << "{}";
    }
    ~ScriptedLuxTts() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    const fs::path& folder() const { return folder_; }
    fs::path prompt(std::size_t samples) const {
        const auto file = folder_ / ("prompt-" + std::to_string(samples) + ".wav");
        const auto bytes = teglo::AudioWAV::data(tone(samples, 0.3f, 0.3f), 24000, false);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    teglo::testing::TimedScriptedModels timed{"luxtts-bench-" + std::to_string(::getpid())};

private:
    void add(const fs::path& bundle, const std::string& model, teglo::MLModelDescription description,
             std::function<teglo::MLArrayMap(const teglo::MLArrayMap&)> forward) {
        timed.add(bundle, model, std::move(description), std::move(forward));
    }
    fs::path folder_;
};

void speakAndCount(benchmark::State& state, std::size_t targetTokens, std::size_t promptSamples, std::size_t promptTokens) {
    ScriptedLuxTts models;
    teglo::LuxTtsManager manager(models.folder(), "gpu");
    manager.initialize();
    const auto prompt = models.prompt(promptSamples);
    const std::vector<int64_t> target(targetTokens, 1), promptIds(promptTokens, 1);
    double totalSeconds = 0, audioSeconds = 0;
    models.timed.forwardSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto result = manager.synthesizeTokenIds(target, prompt, promptIds, 1.0f, 42, 0);
        totalSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        audioSeconds += static_cast<double>(result.samples.size()) / static_cast<double>(result.sampleRate);
        benchmark::DoNotOptimize(result.samples.data());
    }
    state.counters["floor_ms_per_audio_s"] = 1000 * models.timed.forwardSeconds / audioSeconds;
    state.counters["host_ms_per_audio_s"] = 1000 * (totalSeconds - models.timed.forwardSeconds) / audioSeconds;
    state.counters["audio_s"] = audioSeconds / static_cast<double>(state.iterations());
}

void LuxTtsOnePass(benchmark::State& state) { speakAndCount(state, 30, 24000, 20); }
void LuxTtsThreeSpanContinuation(benchmark::State& state) { speakAndCount(state, 300, 51072, 50); }

/// The synthetic TorchScript set in a cache folder, with a 1 s prompt.
struct TorchScriptSet {
    TorchScriptSet() : folder(fs::temp_directory_path() / ("luxtts-torch-bench-" + std::to_string(::getpid()))) {
        teglo::TorchScript::install();
        teglo::testing::TorchScriptLuxTts::writeRepository(folder / "luxtts", "gpu");
        const auto bytes = teglo::AudioWAV::data(tone(24000, 0.3f, 0.3f), 24000, false);
        std::ofstream(folder / "prompt.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~TorchScriptSet() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
};

void LuxTtsOnePassOnTorchScript(benchmark::State& state) {
    const TorchScriptSet set;
    teglo::LuxTtsManager manager(set.folder, "gpu");
    manager.initialize();
    const std::vector<int64_t> target(30, 9), promptIds(20, 9);
    double audioSeconds = 0;
    for (auto _ : state) {
        const auto result = manager.synthesizeTokenIds(target, set.folder / "prompt.wav", promptIds, 1.0f, 42, 0);
        audioSeconds += static_cast<double>(result.samples.size()) / static_cast<double>(result.sampleRate);
        benchmark::DoNotOptimize(result.samples.data());
    }
    state.counters["audio_s"] = audioSeconds / static_cast<double>(state.iterations());
}

/// The encoder, four decoder steps and the 282-frame vocoder of that pass, predicted bare.
void TorchScriptForwardsOfOnePass(benchmark::State& state) {
    const TorchScriptSet set;
    teglo::LuxTtsModelStore store(set.folder, "gpu");
    store.loadIfNeeded();
    const auto array = [](std::vector<int64_t> shape, DT type) { return teglo::MLMultiArray::make(std::move(shape), type); };
    const teglo::MLArrayMap encoderInputs{{"tokens", array({1, 256}, DT::int32)}, {"padding_mask", array({1, 256}, DT::float32)}};
    const teglo::MLArrayMap decoderInputs{
        {"t", array({1}, DT::float32)},        {"x", array({1, 1024, 100}, DT::float32)},
        {"text_condition", array({1, 1024, 100}, DT::float32)}, {"speech_condition", array({1, 1024, 100}, DT::float32)},
        {"guidance_scale", array({1}, DT::float32)}, {"padding_mask", array({1, 1024}, DT::float32)}};
    const teglo::MLArrayMap vocoderInputs{{"mel", array({1, 100, 282}, DT::float32)}};
    const auto encoder = store.textEncoder();
    const auto decoder = store.fmDecoder();
    const auto vocoder = store.vocoder(282);
    for (auto _ : state) {
        benchmark::DoNotOptimize(encoder->prediction(teglo::MLDictionaryFeatureProvider(encoderInputs)));
        for (int step = 0; step < 4; ++step)
            benchmark::DoNotOptimize(decoder->prediction(teglo::MLDictionaryFeatureProvider(decoderInputs)));
        benchmark::DoNotOptimize(vocoder->prediction(teglo::MLDictionaryFeatureProvider(vocoderInputs)));
    }
    state.counters["audio_s"] = 140.0 * 512 / 48000;
}

void LuxTtsPromptMelOfOneSecond(benchmark::State& state) {
    teglo::LuxTtsMelExtractor extractor;
    const auto audio = tone(24000, 0.3f, 0.13f);
    for (auto _ : state) {
        auto frames = extractor.extract(audio);
        benchmark::DoNotOptimize(frames.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 94);
}

void OneDftPerFrameOfOneSecond(benchmark::State& state) {
    const auto setup = teglo::DFTSetup::makeForward(1024);
    teglo::DFTSetup::Scratch scratch;
    const auto frame = tone(1024, 0.3f, 0.13f);
    const std::vector<float> zeros(1024, 0.0f);
    std::vector<float> re(1024), im(1024);
    for (auto _ : state) {
        for (int f = 0; f < 94; ++f) setup->execute(frame.data(), zeros.data(), re.data(), im.data(), scratch);
        benchmark::DoNotOptimize(re.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 94);
}

void LuxTtsSpeechRunsOfOneSecond(benchmark::State& state) {
    auto audio = tone(48000, 0.5f, 0.07f);
    std::fill(audio.begin() + 14400, audio.begin() + 19200, 0.0f);
    for (auto _ : state) {
        const auto speech = teglo::LuxTtsContinuation::speechRuns(audio, 48000);
        benchmark::DoNotOptimize(speech.runs.data());
    }
}

void LuxTtsG2pPerKilobyte(benchmark::State& state) {
    const teglo::LuxTtsG2p g2p;
    std::string text;
    const std::string sentence = "Hello world, the people of this city said that they would go home at 5:30 today. ";
    while (text.size() < 1024) text += sentence;
    for (auto _ : state) {
        auto phonemes = g2p.phonemize(text);
        benchmark::DoNotOptimize(phonemes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}


struct LargeLexicon {
    LargeLexicon() : folder(fs::temp_directory_path() / ("luxtts-lexicon-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(folder);
        std::string text;
        for (int i = 0; i < 140000; ++i) {
            const std::string word = "w" + std::to_string(i * 7919 % 1000003);
            text += word + "\tw\u02C8\u025Bd" + std::to_string(i % 97) + (i % 5 == 0 ? "\tw\u02C8\u025Bd.\t\u0259d" : "") + "\n";
        }
        bytes = text.size();
        compressed = teglo::testing::rawDeflate(text);
        std::ofstream(folder / "lexicon.zz", std::ios::binary) << compressed;
        std::ofstream(folder / "aux.json") << R"({"phrases": {}, "homographs": {}, "flag_sets": {}, "letters": {"a": "ˈeɪ"}})";
    }
    ~LargeLexicon() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
    std::string compressed;
    std::size_t bytes = 0;
};

void LuxTtsLoadLexiconOf140000Rows(benchmark::State& state) {
    const LargeLexicon lexicon;
    for (auto _ : state) {
        const teglo::LuxTtsG2p g2p(lexicon.folder / "lexicon.zz", lexicon.folder / "aux.json");
        benchmark::DoNotOptimize(g2p.entries().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(lexicon.bytes));
}

void BareDecompressionOfTheSameLexicon(benchmark::State& state) {
    const LargeLexicon lexicon;
    std::string out(lexicon.bytes, '\0');
    for (auto _ : state) {
        uLongf length = static_cast<uLongf>(out.size());
        z_stream stream{};
        inflateInit2(&stream, -15);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(lexicon.compressed.data()));
        stream.avail_in = static_cast<uInt>(lexicon.compressed.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(length);
        inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(lexicon.bytes));
}

// The heap a lexicon holds once loaded, in MiB.
double heapMiBHeldBy(const std::function<std::size_t()>& load) {
    const auto before = mallinfo2().uordblks;
    const auto held = load();
    const auto after = mallinfo2().uordblks;
    benchmark::DoNotOptimize(held);
    return static_cast<double>(after - before) / (1024.0 * 1024.0);
}

/// The first request's load of the shipped lexicon (the toolkit's resource bundle), and what the
/// loaded tables hold on the heap.
void LuxTtsLoadShippedLexicon(benchmark::State& state) {
    std::unique_ptr<teglo::LuxTtsG2p> kept;
    const double held = heapMiBHeldBy([&] {
        kept = std::make_unique<teglo::LuxTtsG2p>();
        return kept->entries().size();
    });
    for (auto _ : state) {
        const teglo::LuxTtsG2p g2p;
        benchmark::DoNotOptimize(g2p.entries().size());
    }
    state.counters["rows"] = static_cast<double>(kept->entries().size());
    state.counters["heap_MiB"] = held;
}

/// The same for the stand-in the generated lexicon replaced: its 318 hand-written rows.
void LuxTtsLoadStandInLexicon(benchmark::State& state) {
    std::ifstream in(LUXTTS_HAND_ROWS, std::ios::binary);
    const std::string rows((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (rows.empty()) {
        state.SkipWithError("the hand-written rows are not readable");
        return;
    }
    const LargeLexicon scratch;  // for its folder and aux file
    std::ofstream(scratch.folder / "stand-in.zz", std::ios::binary) << teglo::testing::rawDeflate(rows);
    std::unique_ptr<teglo::LuxTtsG2p> kept;
    const double held = heapMiBHeldBy([&] {
        kept = std::make_unique<teglo::LuxTtsG2p>(scratch.folder / "stand-in.zz", scratch.folder / "aux.json");
        return kept->entries().size();
    });
    for (auto _ : state) {
        const teglo::LuxTtsG2p g2p(scratch.folder / "stand-in.zz", scratch.folder / "aux.json");
        benchmark::DoNotOptimize(g2p.entries().size());
    }
    state.counters["rows"] = static_cast<double>(kept->entries().size());
    state.counters["heap_MiB"] = held;
}

/// What a new manager's first request spends before its first model pass: creating the English
/// converter (the shipped lexicon's load) and phonemising the target text and the prompt's
/// transcript.
void LuxTtsFirstRequestPhonemes(benchmark::State& state) {
    for (auto _ : state) {
        teglo::LuxTtsManager manager(fs::temp_directory_path() / "luxtts-bench-unused", "gpu");
        const auto g2p = manager.englishG2p();
        auto target = g2p->phonemize("The quick brown fox joins the engineering meeting.");
        auto prompt = g2p->phonemize("Thank you for calling, how can I help you today?");
        benchmark::DoNotOptimize(target.data());
        benchmark::DoNotOptimize(prompt.data());
    }
}

/// Words of ordinary English phonemised per second with the shipped tables.
void LuxTtsG2pWordsPerSecond(benchmark::State& state) {
    const teglo::LuxTtsG2p g2p;
    const std::string text =
        "The committee announced on Tuesday that the new railway between the two cities would open next spring, "
        "after engineers finished testing the bridges and the signalling system along the northern section. ";
    const auto words = static_cast<int64_t>(std::count(text.begin(), text.end(), ' '));
    for (auto _ : state) {
        auto phonemes = g2p.phonemize(text);
        benchmark::DoNotOptimize(phonemes.data());
    }
    state.counters["words"] = benchmark::Counter(static_cast<double>(state.iterations() * words),
                                                 benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(LuxTtsOnePass)->Unit(benchmark::kMillisecond);
BENCHMARK(LuxTtsThreeSpanContinuation)->Unit(benchmark::kMillisecond);
BENCHMARK(LuxTtsOnePassOnTorchScript)->Unit(benchmark::kMillisecond);
BENCHMARK(TorchScriptForwardsOfOnePass)->Unit(benchmark::kMillisecond);
BENCHMARK(LuxTtsPromptMelOfOneSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(OneDftPerFrameOfOneSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(LuxTtsSpeechRunsOfOneSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(LuxTtsG2pPerKilobyte)->Unit(benchmark::kMicrosecond);
BENCHMARK(LuxTtsLoadLexiconOf140000Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BareDecompressionOfTheSameLexicon)->Unit(benchmark::kMillisecond);
BENCHMARK(LuxTtsLoadShippedLexicon)->Unit(benchmark::kMillisecond);
BENCHMARK(LuxTtsLoadStandInLexicon)->Unit(benchmark::kMillisecond);
BENCHMARK(LuxTtsFirstRequestPhonemes)->Unit(benchmark::kMillisecond);
BENCHMARK(LuxTtsG2pWordsPerSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
