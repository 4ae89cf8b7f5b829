// Speaks a text to a WAV file through a speech synthesis engine of the toolkit, without the
// application, and prints the phonemes, the chunks, the duration and the stage timings.
//   tts-demo (--text "..." | --file F) --out out.wav [--engine kokoro|chatterbox|neutts]
//     kokoro:     [--variant english|mandarin|japanese|spanish|french] [--voice V] [--speed S]
//                 [--version legacy|v3] [--models DIR] [--phonemes]
//     chatterbox: [--language CODE] [--seed N] [--cfg-weight W] [--temperature T]
//                 [--repetition-penalty P] [--min-p P] [--top-p P]
//     neutts:     [--voice emily|paul|sophie|steven] [--emotion E] [--seed N] [--temperature T] [--top-k K]
// --phonemes takes the text as a phoneme string. Without Kokoro weights in the cache (or in
// --models) the program speaks with synthetic networks written under a temporary home folder,
// with the committed front-end fixtures and the model hub offline: the audio is then a test
// signal at the synthetic F0, not speech. Chatterbox and NeuTTS load their sets from the synthesis
// cache, downloading what is missing.

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxConstants.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxManager.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsManager.hpp"
#include "TegloAudio/TTS/Shared/PhonemeChunker.hpp"
#include "TegloAudio/TTS/Shared/TtsTypes.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzResourceDownloader.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzVocab.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Assets.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzConstants.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzManager.hpp"
#include "TegloTorchScript/SyntheticKokoro.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

using namespace teglo;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string>& builtEngines() {
    static const std::vector<std::string> engines{"kokoro", "chatterbox", "neutts"};
    return engines;
}

std::string engineList() {
    std::string out;
    for (const auto& e : builtEngines()) out += (out.empty() ? "" : ", ") + e;
    return out;
}

int usage() {
    std::cerr << "usage: tts-demo (--text TEXT | --file F) --out out.wav [--engine " << engineList() << "]\n"
                 "  kokoro:     [--variant english|mandarin|japanese|spanish|french] [--voice V] [--speed S]\n"
                 "              [--version legacy|v3] [--models DIR] [--phonemes]\n"
                 "  chatterbox: [--language CODE] [--seed N] [--cfg-weight W] [--temperature T]\n"
                 "              [--repetition-penalty P] [--min-p P] [--top-p P]\n"
                 "  neutts:     [--voice emily|paul|sophie|steven] [--emotion E] [--seed N] [--temperature T] [--top-k K]\n";
    return 2;
}

struct Arguments {
    std::optional<std::string> text;
    std::optional<fs::path> file;
    std::optional<fs::path> out;
    std::string engine = "kokoro";
    ZivuvoDuzVariant variant = ZivuvoDuzVariant::english;
    std::optional<std::string> voice;
    float speed = ZivuvoDuzConstants::defaultSpeed;
    ZivuvoDuzVersion version = ZivuvoDuzVersion::legacy;
    std::optional<fs::path> models;
    bool phonemes = false;
    std::string language{ChatterboxConstants::defaultLanguage};
    uint64_t seed = 0;
    float cfgWeight = ChatterboxConstants::cfgWeight;
    float temperature = ChatterboxConstants::temperature;
    float repetitionPenalty = ChatterboxConstants::repetitionPenalty;
    float minP = ChatterboxConstants::minP;
    float topP = ChatterboxConstants::topP;
    std::string emotion{NeuTtsConstants::defaultEmotion};
    int64_t topK = NeuTtsConstants::topK;
    /// Every option given, to refuse those of the other engine.
    std::set<std::string> given;
};

const std::set<std::string> chatterboxNumbers{"--cfg-weight", "--temperature", "--repetition-penalty", "--min-p", "--top-p"};
/// The options each engine takes; one of another engine's is refused.
const std::map<std::string, std::set<std::string>>& engineOptions() {
    static const std::map<std::string, std::set<std::string>> options{
        {"kokoro", {"--variant", "--voice", "--speed", "--version", "--models", "--phonemes"}},
        {"chatterbox", {"--language", "--seed", "--cfg-weight", "--temperature", "--repetition-penalty", "--min-p", "--top-p"}},
        {"neutts", {"--voice", "--emotion", "--seed", "--temperature", "--top-k"}},
    };
    return options;
}

/// A number option's value, or none when it is not wholly a finite number.
std::optional<float> floatValue(const std::string& text) {
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

/// The weights the engine would load are on disk: the variant's legacy repository, or for v3 an
/// installed asset root.
bool weightsPresent(const Arguments& a) {
    std::error_code ec;
    if (a.version == ZivuvoDuzVersion::v3)
        return fs::exists(ZivuvoDuzV3Assets::cacheDirectory(a.variant, a.models) / "manifest.json", ec);
    const auto repository = ZivuvoDuzResourceDownloader::repositoryDirectory(a.variant, a.models);
    for (const auto& name : ZivuvoDuzResourceDownloader::requiredFiles(a.variant))
        if (!fs::exists(repository / name, ec)) return false;
    return true;
}

/// Writes the synthetic set and the front-end fixtures under a new home folder and returns it.
fs::path prepareSyntheticHome(const Arguments& a) {
    char pattern[] = "/tmp/tts-demo-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("Cannot make a temporary home folder");
    const fs::path home = pattern;
    ::setenv("HOME", home.c_str(), 1);
    const fs::path models = TtsCacheDirectory::ensure() / "Models";
    // The English repository, which Spanish and French share, always holds "af_heart".
    std::vector<std::string> voices{std::string(defaultVoice(a.variant))};
    if (!useVoicesSubdir(a.variant) && voices.front() != "af_heart") voices.push_back("af_heart");
    if (a.voice) voices.push_back(*a.voice);
    const SyntheticKokoro::Options options;
    if (a.version == ZivuvoDuzVersion::v3) {
        const std::string code(ZivuvoDuzV3Assets::languageCode(a.variant));
        const auto pins = SyntheticKokoro::writeV3AssetRoot(models, code, options, voices);
        ZivuvoDuzV3Pins::install(ZivuvoDuzV3Pins{pins.assetRevision, pins.baseRevision, pins.englishManifestSha256,
                                                 pins.mandarinManifestSha256, pins.japaneseManifestSha256,
                                                 pins.englishVocabSha256});
    } else {
        SyntheticKokoro::writeLegacyRepository(ZivuvoDuzResourceDownloader::repositoryDirectory(a.variant), options, voices,
                                               useVoicesSubdir(a.variant));
    }
    const fs::path shared = models / "kokoro";
    fs::create_directories(shared);
    const fs::path fixtures = TTS_DEMO_FIXTURES;
    for (const char* lexicon : {"us_lexicon_cache.json", "fr_lexicon_cache.json"})
        fs::copy_file(fixtures / lexicon, shared / lexicon, fs::copy_options::overwrite_existing);
    if (a.variant == ZivuvoDuzVariant::mandarin) {
        // The fixture pinyin dictionary. The segmentation model stays absent and the polyphone
        // model's bundle is an empty folder that fails to load, so the front end runs on the
        // dictionary alone.
        const fs::path repository = a.version == ZivuvoDuzVersion::v3 ? ZivuvoDuzV3Assets::cacheDirectory(a.variant)
                                                                       : ZivuvoDuzResourceDownloader::repositoryDirectory(a.variant);
        const fs::path g2p = repository / ZivuvoDuzConstants::g2pSubdir;
        fs::create_directories(g2p);
        fs::create_directories(repository / ZivuvoDuzConstants::g2pwSubdir / ZivuvoDuzConstants::g2pwModelBundle);
        for (const char* table : {ZivuvoDuzConstants::g2pPinyinSingleFile, ZivuvoDuzConstants::g2pPinyinPhrasesFile})
            fs::copy_file(fixtures / "mandarin" / table, g2p / table, fs::copy_options::overwrite_existing);
    }
    ModelHub::setOfflineMode(true);
    // Every hub address answers nothing: no request leaves the machine, whatever reaches for it.
    ::setenv("REGISTRY_URL", "http://127.0.0.1:9", 1);
    return home;
}

void printTimings(const ZivuvoDuzStageTimings& t) {
    const std::pair<const char*, double> rows[] = {{"albert", t.albert},       {"postAlbert", t.postAlbert},
                                                    {"alignment", t.alignment}, {"prosody", t.prosody},
                                                    {"noise", t.noise},         {"vocoder", t.vocoder},
                                                    {"tail", t.tail},           {"nativeSource", t.nativeSource},
                                                    {"decoder", t.decoder},     {"generator", t.generator}};
    std::printf("timings (ms):");
    for (const auto& [name, ms] : rows)
        if (ms > 0) std::printf(" %s %.1f", name, ms);
    std::printf(" total %.1f\n", t.totalMs());
}

void writeWav(const fs::path& file, const std::vector<uint8_t>& wav) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    if (!out) throw std::runtime_error("Cannot write " + file.string());
    std::cout << "wrote " << file.string() << "\n";
}

/// Loads the engine, speaks with it (timed), prints its settings and the duration, and writes
/// the WAV file. `Speak` gives the manager's audio (samples and rate).
template <class Load, class Speak>
int speakToWav(const Arguments& a, Load load, Speak speak, const std::string& settings) {
    try {
        load();
        const auto start = std::chrono::steady_clock::now();
        const auto audio = speak();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s\n", settings.c_str());
        std::printf("duration: %.2f s at %lld Hz (%zu samples), synthesis %.1f ms\n",
                    static_cast<double>(audio.samples.size()) / static_cast<double>(audio.sampleRate),
                    static_cast<long long>(audio.sampleRate), audio.samples.size(), seconds * 1000);
        writeWav(*a.out, AudioWAV::data(audio.samples, static_cast<double>(audio.sampleRate), false));
    } catch (const std::exception& error) {
        std::cerr << "tts-demo: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

std::string formatted(const char* format, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

int speakWithChatterbox(const Arguments& a, const std::string& text) {
    ChatterboxManager manager;
    return speakToWav(
        a, [&] { manager.initialize(); },
        [&] { return manager.synthesize(text, a.language, a.cfgWeight, a.temperature, a.repetitionPenalty, a.minP, a.topP, a.seed); },
        formatted("language: %s, seed: %llu, cfg weight %.2f, temperature %.2f, repetition penalty %.2f, min-p %.2f, top-p %.2f",
                  a.language.c_str(), static_cast<unsigned long long>(a.seed), a.cfgWeight, a.temperature,
                  a.repetitionPenalty, a.minP, a.topP));
}

int speakWithNeuTts(const Arguments& a, const std::string& text) {
    NeuTtsManager manager;
    const std::string voice = a.voice.value_or(std::string(NeuTtsConstants::defaultSpeaker));
    const float temperature = a.given.count("--temperature") ? a.temperature : NeuTtsConstants::temperature;
    return speakToWav(
        a, [&] { manager.initialize(); },
        [&] { return manager.synthesize(text, voice, a.emotion, temperature, a.topK, a.seed); },
        formatted("voice: %s, emotion: %s, seed: %llu, temperature %.2f, top-k %lld", voice.c_str(), a.emotion.c_str(),
                  static_cast<unsigned long long>(a.seed), temperature, static_cast<long long>(a.topK)));
}

}  // namespace

int main(int argc, char** argv) {
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        std::optional<std::string> v;
        a.given.insert(arg);
        if (arg == "--phonemes") {
            a.phonemes = true;
            continue;
        }
        if (!(v = value())) return usage();
        if (arg == "--text") a.text = *v;
        else if (arg == "--file") a.file = *v;
        else if (arg == "--out") a.out = *v;
        else if (arg == "--engine") a.engine = *v;
        else if (arg == "--voice") a.voice = *v;
        else if (arg == "--models") a.models = fs::path(*v);
        else if (arg == "--speed") a.speed = std::strtof(v->c_str(), nullptr);
        else if (arg == "--language") a.language = *v;
        else if (arg == "--seed") {
            char* end = nullptr;
            a.seed = std::strtoull(v->c_str(), &end, 10);
            if (v->empty() || *end != '\0' || v->front() == '-') return usage();
        } else if (arg == "--emotion") {
            a.emotion = *v;
        } else if (arg == "--top-k") {
            char* end = nullptr;
            a.topK = std::strtoll(v->c_str(), &end, 10);
            if (v->empty() || *end != '\0') return usage();
        } else if (chatterboxNumbers.count(arg)) {
            const auto number = floatValue(*v);
            if (!number) return usage();
            if (arg == "--cfg-weight") a.cfgWeight = *number;
            else if (arg == "--temperature") a.temperature = *number;
            else if (arg == "--repetition-penalty") a.repetitionPenalty = *number;
            else if (arg == "--min-p") a.minP = *number;
            else a.topP = *number;
        }
        else if (arg == "--variant") {
            const auto variant = variantFromRawValue(*v);
            if (!variant) return usage();
            a.variant = *variant;
        } else if (arg == "--version") {
            const auto version = versionFromRawValue(*v);
            if (!version) return usage();
            a.version = *version;
        } else {
            return usage();
        }
    }
    const auto own = engineOptions().find(a.engine);
    if (own == engineOptions().end()) {
        std::cerr << "Unknown engine '" << a.engine << "'; built engines: " << engineList() << "\n";
        return 2;
    }
    for (const auto& [engine, options] : engineOptions())
        for (const auto& option : options)
            if (a.given.count(option) && !own->second.count(option)) {
                std::cerr << option << " does not apply to the " << a.engine << " engine\n";
                return 2;
            }
    if (!a.out || (!a.text && !a.file)) return usage();
    std::string text;
    if (a.text) {
        text = *a.text;
    } else {
        std::ifstream in(*a.file);
        if (!in) {
            std::cerr << "Cannot read " << a.file->string() << "\n";
            return 1;
        }
        std::ostringstream buffer;
        buffer << in.rdbuf();
        text = buffer.str();
    }

    TorchScript::install();
    if (a.engine == "chatterbox") return speakWithChatterbox(a, text);
    if (a.engine == "neutts") return speakWithNeuTts(a, text);
    std::optional<fs::path> syntheticHome;
    try {
        const bool real = weightsPresent(a);
        if (!real) {
            std::cout << "No Kokoro weights found: speaking with synthetic networks; the audio is a test signal, not speech.\n";
            syntheticHome = prepareSyntheticHome(a);
            a.models.reset();
        }
        ZivuvoDuzManager manager(a.variant, a.voice, a.models, ZivuvoDuzComputeUnits::defaultUnits(), nullptr, a.version);
        if (real) manager.initialize();
        const auto result = a.phonemes ? manager.synthesizeFromPhonemesDetailed(text, a.voice, a.speed)
                                       : manager.synthesizeDetailed(text, a.voice, a.speed);
        const auto chunks = PhonemeChunker::chunk(result.phonemes, static_cast<int>(ZivuvoDuzConstants::maxPhonemeLength),
                                                  PhonemeChunker::defaultBoundaryPunctuation(), true);
        std::cout << "phonemes: " << result.phonemes << "\n";
        std::cout << "chunks: " << std::max<std::size_t>(chunks.size(), 1) << " ("
                  << ZivuvoDuzVocab::phonemeLength(result.phonemes) << " phoneme scalars, " << result.encoderTokens
                  << " tokens, " << result.acousticFrames << " frames)\n";
        std::printf("duration: %.2f s at %lld Hz%s\n", result.durationSeconds(), static_cast<long long>(result.sampleRate),
                    result.usedFastVocoder ? " (v3 fast path)" : "");
        printTimings(result.timings);
        writeWav(*a.out, ZivuvoDuzManager::wavData(result));
    } catch (const std::exception& error) {
        std::cerr << "tts-demo: " << error.what() << "\n";
        if (syntheticHome) fs::remove_all(*syntheticHome);
        return 1;
    }
    if (syntheticHome) fs::remove_all(*syntheticHome);
    return 0;
}
