// Speaks a text to a WAV file through a speech synthesis engine of the toolkit, without the
// application, and prints the phonemes, the chunks, the duration and the stage timings.
//   tts-demo (--text "..." | --file F) --out out.wav
//            [--engine kokoro|chatterbox|supertonic3|kestrin|pocket-tts|styletts2|morvane|luxtts|neutts|
//                      chatterbox-nano]
//     kokoro:      [--variant english|mandarin|japanese|spanish|french] [--voice V] [--speed S]
//                  [--version legacy|v3] [--models DIR] [--phonemes]
//     chatterbox:  [--language CODE] [--seed N] [--cfg-weight W] [--temperature T]
//                  [--repetition-penalty P] [--min-p P] [--top-p P]
//     supertonic3: [--voice F1..M5] [--language CODE] [--steps N] [--speed S]
//     kestrin:     [--variant int8|fp32] [--seed N] [--speed S] [--phonemes]
//     pocket-tts:  [--voice V] [--language english|french_24l|german|...] [--seed N] [--temperature T]
//     styletts2:   --reference VOICE.wav [--alpha A] [--beta B] [--seed N] [--models DIR] [--phonemes]
//     morvane:     [--variant micro|nano] [--seed N] [--models DIR] [--phonemes]
//     luxtts:      --prompt WAV --prompt-text TEXT [--speed S] [--seed N]
//     neutts:      [--voice emily|paul|sophie|steven] [--emotion E] [--seed N] [--temperature T] [--top-k K]
//     chatterbox-nano: [--capacity standard|extended] [--seed N] [--temperature T] [--top-k K] [--top-p P]
//                  [--repetition-penalty P]
// --phonemes takes the text as a phoneme string. Without Kokoro weights in the cache (or in
// --models) the program speaks with synthetic networks written under a temporary home folder,
// with the front-end data installed beside the program (share/corvan-daxel/tts-demo: the English
// lexicon made from Debian's CMU pronouncing dictionary, whose unknown words are spelled, and the
// Japanese dictionary compiled from Debian's ipadic) and the model hub offline: the audio is then
// a test signal at the synthetic F0, not speech. --help says what each engine's --models holds. Chatterbox, Supertonic-3, PocketTTS (with its language
// pack and voice), StyleTTS2 and Morvane load their sets from the synthesis cache (StyleTTS2 and
// Morvane or --models), downloading what is missing. Kestrin speaks with its cached variant and
// the shared G2P model, downloading what else is missing; without the variant in the cache it
// too speaks with synthetic networks (a noise test signal) under a temporary home folder, offline.
// LuxTTS clones the voice of the prompt recording, whose transcript --prompt-text gives, with the
// models of the variant TEGLOAUDIO_LUXTTS_VARIANT names (else "gpu"), downloading what the cache
// lacks. NeuTTS and Chatterbox Nano (for its output capacity) load their sets from the synthesis
// cache, downloading what is missing.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxConstants.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxManager.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoManager.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/Kestrin/KestrinManager.hpp"
#include "TegloAudio/TTS/LuxTts/G2p/LuxTtsG2p.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsManager.hpp"
#include "TegloAudio/TTS/Morvane/Assets/MorvaneResourceDownloader.hpp"
#include "TegloAudio/TTS/Morvane/MorvaneManager.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsManager.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTtsManager.hpp"
#include "TegloAudio/TTS/Shared/PhonemeChunker.hpp"
#include "TegloAudio/TTS/Shared/TtsTypes.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Manager.hpp"
#include "TegloAudio/TTS/Supertonic3/Assets/Supertonic3ResourceDownloader.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Manager.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzResourceDownloader.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzVocab.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/English/ZivuvoDuzEnglishPhonemizer.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/ZivuvoDuzLexicon.hpp"
#include "TegloAudio/TTS/Shared/EnglishTextNormalizer.hpp"
#include "TegloPlatform/Files/FileManager.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Assets.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzConstants.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzManager.hpp"
#include "Support/TorchScriptG2P.hpp"
#include "TegloTorchScript/SyntheticKestrin.hpp"
#include "TegloTorchScript/SyntheticKokoro.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

using namespace teglo;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string>& builtEngines() {
    static const std::vector<std::string> engines{"kokoro",     "chatterbox", "supertonic3", "kestrin",
                                                  "pocket-tts", "styletts2",  "morvane",     "luxtts",
                                                  "neutts",     "chatterbox-nano"};
    return engines;
}

std::string engineList() {
    std::string out;
    for (const auto& e : builtEngines()) out += (out.empty() ? "" : ", ") + e;
    return out;
}

/// What --models means for each engine that takes it: the folder that holds the engine's
/// repository folders, and the files a repository must hold.
std::string modelsHelp() {
    const auto files = [](const ModelNameSet& names) {
        std::string out;
        for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
        return out;
    };
    std::string out = "--models DIR names the folder that holds the engine's repository folders (by default the\n"
                      "synthesis cache's Models folder), not a repository itself:\n";
    for (const auto variant : {ZivuvoDuzVariant::english, ZivuvoDuzVariant::mandarin, ZivuvoDuzVariant::japanese}) {
        out += "  kokoro " + std::string(rawValue(variant)) + ": DIR/" +
               ZivuvoDuzResourceDownloader::repositoryDirectory(variant, fs::path()).relative_path().string() +
               " with " + files(ZivuvoDuzResourceDownloader::requiredFiles(variant)) + "\n";
    }
    out += "    (spanish and french share the english folder; --version v3 reads the asset root DIR/" +
           ZivuvoDuzV3Assets::cacheDirectory(ZivuvoDuzVariant::english, fs::path())
               .parent_path()
               .parent_path()
               .relative_path()
               .string() +
           ", a revision folder holding each language's manifest.json and its files)\n";
    out += "  styletts2: DIR/" + folderName(Repo::styletts2) + " with " + files(ModelNames::StyleTTS2::requiredModels()) + "\n";
    for (const auto variant : {MorvaneVariant::micro, MorvaneVariant::nano})
        out += "  morvane " + std::string(rawValue(variant)) + ": DIR/" + folderName(MorvaneResourceDownloader::repo(variant)) +
               " with " + files(ModelNames::Morvane::requiredModels()) + "\n";
    out += "Without --models each engine reads the synthesis cache and downloads what is missing. Kokoro and\n"
           "Kestrin without weights speak with synthetic networks (a test signal) and the dictionary\n"
           "lexicons installed with the demo.\n";
    return out;
}

int usage(std::ostream& to = std::cerr, int status = 2) {
    to << "usage: tts-demo (--text TEXT | --file F) --out out.wav [--engine " << engineList() << "]\n"
                 "  kokoro:      [--variant english|mandarin|japanese|spanish|french] [--voice V] [--speed S]\n"
                 "               [--version legacy|v3] [--models DIR] [--phonemes]\n"
                 "  chatterbox:  [--language CODE] [--seed N] [--cfg-weight W] [--temperature T]\n"
                 "               [--repetition-penalty P] [--min-p P] [--top-p P]\n"
                 "  supertonic3: [--voice F1..M5] [--language CODE] [--steps N] [--speed S]\n"
                 "  kestrin:     [--variant int8|fp32] [--seed N] [--speed S] [--phonemes]\n"
                 "  pocket-tts:  [--voice V] [--language english|french_24l|german|...] [--seed N] [--temperature T]\n"
                 "  styletts2:   --reference VOICE.wav [--alpha A] [--beta B] [--seed N] [--models DIR] [--phonemes]\n"
                 "  morvane:     [--variant micro|nano] [--seed N] [--models DIR] [--phonemes]\n"
                 "  luxtts:      --prompt WAV --prompt-text TEXT [--speed S] [--seed N]\n"
                 "  neutts:      [--voice emily|paul|sophie|steven] [--emotion E] [--seed N] [--temperature T] [--top-k K]\n"
                 "  chatterbox-nano: [--capacity standard|extended] [--seed N] [--temperature T] [--top-k K] [--top-p P]\n"
                 "               [--repetition-penalty P]\n"
       << modelsHelp();
    return status;
}

struct Arguments {
    std::optional<std::string> text;
    std::optional<fs::path> file;
    std::optional<fs::path> out;
    std::string engine = "kokoro";
    /// The engine's variant as given; read once the engine is known.
    std::optional<std::string> variantName;
    ZivuvoDuzVariant variant = ZivuvoDuzVariant::english;
    KestrinVariant kestrinVariant = KestrinVariant::int8;
    MorvaneVariant morvaneVariant = MorvaneVariant::micro;
    std::optional<fs::path> reference;
    float alpha = StyleTTS2Constants::defaultAlpha;
    float beta = StyleTTS2Constants::defaultBeta;
    std::optional<std::string> voice;
    float speed = ZivuvoDuzConstants::defaultSpeed;
    ZivuvoDuzVersion version = ZivuvoDuzVersion::legacy;
    std::optional<fs::path> models;
    bool phonemes = false;
    std::optional<std::string> language;
    std::optional<uint64_t> seed;
    float cfgWeight = ChatterboxConstants::cfgWeight;
    float temperature = ChatterboxConstants::temperature;
    float repetitionPenalty = ChatterboxConstants::repetitionPenalty;
    float minP = ChatterboxConstants::minP;
    float topP = ChatterboxConstants::topP;
    int64_t steps = Supertonic3Constants::defaultTotalSteps;
    std::optional<fs::path> prompt;
    std::optional<std::string> promptText;
    std::string emotion{NeuTtsConstants::defaultEmotion};
    int64_t topK = NeuTtsConstants::topK;
    ChatterboxNanoOutputCapacity capacity = ChatterboxNanoOutputCapacity::standard;
    /// Every option given, to refuse those of the other engine.
    std::set<std::string> given;
};

const std::set<std::string> kokoroOptions{"--variant", "--voice", "--speed", "--version", "--models", "--phonemes"};
const std::set<std::string> chatterboxOptions{"--language", "--seed",  "--cfg-weight", "--temperature",
                                              "--repetition-penalty", "--min-p", "--top-p"};
const std::set<std::string> supertonic3Options{"--voice", "--language", "--steps", "--speed"};
const std::set<std::string> kestrinOptions{"--variant", "--seed", "--speed", "--phonemes"};
const std::set<std::string> pocketTtsOptions{"--voice", "--language", "--seed", "--temperature"};
const std::set<std::string> styleTTS2Options{"--reference", "--alpha", "--beta", "--seed", "--models", "--phonemes"};
const std::set<std::string> morvaneOptions{"--variant", "--seed", "--models", "--phonemes"};
const std::set<std::string> luxTtsOptions{"--prompt", "--prompt-text", "--speed", "--seed"};
const std::set<std::string> neuTtsOptions{"--voice", "--emotion", "--seed", "--temperature", "--top-k"};
const std::set<std::string> chatterboxNanoOptions{"--capacity", "--seed",  "--temperature",
                                                  "--top-k",    "--top-p", "--repetition-penalty"};

/// The options only some engines take, and those the named engine takes.
const std::set<std::string>& engineOptions(const std::string& engine) {
    static const std::set<std::string> all = [] {
        std::set<std::string> out = kokoroOptions;
        for (const auto* more : {&chatterboxOptions, &supertonic3Options, &kestrinOptions, &pocketTtsOptions,
                                 &styleTTS2Options, &morvaneOptions, &luxTtsOptions, &neuTtsOptions, &chatterboxNanoOptions})
            out.insert(more->begin(), more->end());
        return out;
    }();
    if (engine == "kokoro") return kokoroOptions;
    if (engine == "chatterbox") return chatterboxOptions;
    if (engine == "supertonic3") return supertonic3Options;
    if (engine == "kestrin") return kestrinOptions;
    if (engine == "pocket-tts") return pocketTtsOptions;
    if (engine == "styletts2") return styleTTS2Options;
    if (engine == "morvane") return morvaneOptions;
    if (engine == "luxtts") return luxTtsOptions;
    if (engine == "neutts") return neuTtsOptions;
    if (engine == "chatterbox-nano") return chatterboxNanoOptions;
    return all;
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

/// The front-end data the demo speaks with when no weights are installed: share/corvan-daxel/
/// tts-demo in the prefix of the installed program, else the build tree's copy.
fs::path noWeightsData() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error && !program.empty()) {
        const fs::path installed = program.parent_path().parent_path() / "share" / "corvan-daxel" / "tts-demo";
        if (fs::is_directory(installed, error)) return installed;
    }
    return TTS_DEMO_DATA;
}

/// Without the G2P network, the words of the text that the English lexicon lacks are spelled:
/// the engine's custom lexicon entries that say each one's letters (and digits) by name. A word
/// with nothing to name says nothing.
std::unordered_map<std::string, std::string> spelledUnknownWords(const std::string& text, const fs::path& lexiconFile) {
    const auto top = daxel::JSONValue::parse(FileManager::contents(lexiconFile));
    const ZivuvoDuzEnglishPhonemizer lexicon(LexiconFile::decodeTable(top, "lower", true),
                                             LexiconFile::decodeTable(top, "caseSensitive", false), {}, {});
    const auto& letters = lexicon.caseSensitiveWordToPhonemes();
    const char* const digitNames[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    const auto nameOf = [&](char c) -> const std::vector<std::string>* {
        const auto found = std::isdigit(static_cast<unsigned char>(c))
                               ? lexicon.wordToPhonemes().find(digitNames[c - '0'])
                               : letters.find(std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c)))));
        const auto end = std::isdigit(static_cast<unsigned char>(c)) ? lexicon.wordToPhonemes().end() : letters.end();
        return found == end ? nullptr : &found->second;
    };
    std::unordered_map<std::string, std::string> spelled;
    const std::string normalized = EnglishTextNormalizer::normalizeForFrontend(text);
    for (const auto& word :
         ZivuvoDuzEnglishPhonemizer::splitWords(ZivuvoDuzEnglishPhonemizer::normalizeApostrophes(normalized))) {
        bool unknown = false;
        const auto spell = [&](const std::string& key) -> std::optional<std::vector<std::string>> {
            unknown = true;
            std::vector<std::string> tokens;
            for (const char c : key) {
                const auto* name = nameOf(c);
                if (!name) continue;
                if (!tokens.empty()) tokens.emplace_back(" ");
                tokens.insert(tokens.end(), name->begin(), name->end());
            }
            return tokens;
        };
        std::string said;
        try {
            said = lexicon.phonemize(word, spell);
        } catch (const std::exception&) {
            said.clear();
        }
        if (unknown) spelled[word] = said;
    }
    return spelled;
}

/// Where Debian's mecab-ipadic-utf8 installs ipadic, compiled in UTF-8.
const fs::path debianIpadicFolder = "/var/lib/mecab/dic/ipadic-utf8";

/// A MeCab lexicon (sys.dic, unk.dic) written again with each word's features in the front end's
/// layout: ipadic gives nine (parts of speech, conjugation, base form, reading, pronunciation),
/// the front end reads three (part of speech, pronunciation, reading). Everything else, the words,
/// their contexts and costs, stays as it is.
void writeInFrontEndLayout(const fs::path& from, const fs::path& to) {
    const std::string bytes = FileManager::contents(from);
    constexpr std::size_t header = 72, token = 16;
    const auto u32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        return value;
    };
    if (bytes.size() < header) throw std::runtime_error(from.string() + " is no MeCab lexicon");
    const std::size_t darts = u32(24), tokens = u32(28), features = u32(32);
    if (bytes.size() != header + darts + tokens + features || tokens % token != 0)
        throw std::runtime_error(from.string() + " is no MeCab lexicon");
    const std::size_t tokensAt = header + darts, featuresAt = tokensAt + tokens;
    std::string out = bytes.substr(0, featuresAt), rewritten;
    std::unordered_map<std::uint32_t, std::uint32_t> moved;
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xff);
    };
    for (std::size_t at = tokensAt; at < featuresAt; at += token) {
        const std::uint32_t offset = u32(at + 8);
        auto [place, fresh] = moved.try_emplace(offset, static_cast<std::uint32_t>(rewritten.size()));
        if (fresh) {
            if (offset >= features) throw std::runtime_error(from.string() + " names a feature past its end");
            const std::string_view text(bytes.data() + featuresAt + offset, ::strnlen(bytes.data() + featuresAt + offset, features - offset));
            std::vector<std::string_view> fields;
            for (std::size_t start = 0;;) {
                const std::size_t comma = text.find(',', start);
                fields.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
                if (comma == std::string_view::npos) break;
                start = comma + 1;
            }
            const auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string_view("*"); };
            rewritten.append(field(0)).append(",").append(field(8)).append(",").append(field(7)).push_back('\0');
        }
        put32(at + 8, place->second);
    }
    out += rewritten;
    put32(32, static_cast<std::uint32_t>(rewritten.size()));
    // MeCab's magic number: the file's size, masked.
    put32(0, static_cast<std::uint32_t>(out.size()) ^ 0xef718f77u);
    std::ofstream(to, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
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
    const fs::path fixtures = noWeightsData();
    for (const char* lexicon : {"us_lexicon_cache.json", "fr_lexicon_cache.json"})
        fs::copy_file(fixtures / lexicon, shared / lexicon, fs::copy_options::overwrite_existing);
    const fs::path repository = a.version == ZivuvoDuzVersion::v3 ? ZivuvoDuzV3Assets::cacheDirectory(a.variant)
                                                                   : ZivuvoDuzResourceDownloader::repositoryDirectory(a.variant);
    const fs::path g2p = repository / ZivuvoDuzConstants::g2pSubdir;
    if (a.variant == ZivuvoDuzVariant::mandarin) {
        // The fixture pinyin dictionary. The segmentation model stays absent and the polyphone
        // model's bundle is an empty folder that fails to load, so the front end runs on the
        // dictionary alone.
        fs::create_directories(g2p);
        fs::create_directories(repository / ZivuvoDuzConstants::g2pwSubdir / ZivuvoDuzConstants::g2pwModelBundle);
        for (const char* table : {ZivuvoDuzConstants::g2pPinyinSingleFile, ZivuvoDuzConstants::g2pPinyinPhrasesFile})
            fs::copy_file(fixtures / "mandarin" / table, g2p / table, fs::copy_options::overwrite_existing);
    }
    if (a.variant == ZivuvoDuzVariant::japanese) {
        // Debian's ipadic in place of the downloaded dictionary: its character table and
        // connection costs as they are, its lexicons in the front end's feature layout.
        fs::create_directories(g2p);
        const fs::path& installed = debianIpadicFolder;
        for (const char* file : {ZivuvoDuzConstants::japaneseSystemDictionaryFile, ZivuvoDuzConstants::japaneseUnknownDictionaryFile,
                                 ZivuvoDuzConstants::japaneseCharCategoryFile, ZivuvoDuzConstants::japaneseConnectionMatrixFile})
            if (!fs::is_regular_file(installed / file))
                throw std::runtime_error("Japanese without weights reads Debian's ipadic dictionary, and " +
                                         (installed / file).string() + " is missing (mecab-ipadic-utf8, scripts/install-deps)");
        for (const char* lexicon : {ZivuvoDuzConstants::japaneseSystemDictionaryFile, ZivuvoDuzConstants::japaneseUnknownDictionaryFile})
            writeInFrontEndLayout(installed / lexicon, g2p / lexicon);
        for (const char* table : {ZivuvoDuzConstants::japaneseCharCategoryFile, ZivuvoDuzConstants::japaneseConnectionMatrixFile})
            fs::create_symlink(installed / table, g2p / table);
        fs::copy_file(fixtures / "japanese" / ZivuvoDuzConstants::japaneseWordListFile,
                      g2p / ZivuvoDuzConstants::japaneseWordListFile, fs::copy_options::overwrite_existing);
    }
    ModelHub::setOfflineMode(true);
    // No model hub at all: no request leaves the machine, whatever reaches for it, and what
    // would have been fetched says "no model hub configured".
    ::setenv("REGISTRY_URL", "", 1);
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

/// A text spoken by an engine: its samples and their rate.
struct Spoken {
    std::vector<float> samples;
    int64_t sampleRate = 0;
};

/// printf into a string.
template <class... Values>
std::string formatted(const char* format, Values... values) {
    const int size = std::snprintf(nullptr, 0, format, values...);
    std::string out(static_cast<std::size_t>(std::max(size, 0)), '\0');
    std::snprintf(out.data(), out.size() + 1, format, values...);
    return out;
}

/// Prints an engine's failure, naming the engine first unless its own message already does.
void reportFailure(std::string_view engine, const std::exception& error) {
    const auto folded = [](std::string_view text, std::size_t letters) {
        std::string out;
        for (const char c : text) {
            if (out.size() == letters) break;
            if (c != ' ' && c != '-') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return out;
    };
    const std::string name = folded(engine, engine.size());
    const std::string message = error.what();
    std::cerr << "tts-demo: " << (folded(message, name.size()) == name ? "" : std::string(engine) + ": ") << message
              << "\n";
}

/// Loads the engine, times its speech, prints the settings line and the duration, and writes
/// the WAV file; an error is printed and gives 1.
int speakToWav(std::string_view engine, const Arguments& a, const std::function<void()>& load,
               const std::function<Spoken()>& speak, const std::function<std::string()>& settings) {
    try {
        load();
        const auto start = std::chrono::steady_clock::now();
        const Spoken spoken = speak();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double rate = static_cast<double>(spoken.sampleRate);
        std::printf("%s\n", settings().c_str());
        std::printf("duration: %.2f s at %lld Hz (%zu samples), synthesis %.1f ms\n",
                    static_cast<double>(spoken.samples.size()) / rate, static_cast<long long>(spoken.sampleRate),
                    spoken.samples.size(), seconds * 1000);
        writeWav(*a.out, AudioWAV::data(spoken.samples, rate, false));
    } catch (const std::exception& error) {
        reportFailure(engine, error);
        return 1;
    }
    return 0;
}

int speakWithChatterbox(const Arguments& a, const std::string& text) {
    std::optional<ChatterboxManager> manager;
    const std::string language = a.language.value_or(std::string(ChatterboxConstants::defaultLanguage));
    const uint64_t seed = a.seed.value_or(0);
    return speakToWav(
        "Chatterbox", a,
        [&] {
            manager.emplace();
            manager->initialize();
        },
        [&] {
            auto audio = manager->synthesize(text, language, a.cfgWeight, a.temperature, a.repetitionPenalty, a.minP,
                                            a.topP, seed);
            return Spoken{std::move(audio.samples), static_cast<int64_t>(audio.sampleRate)};
        },
        [&] {
            return formatted("language: %s, seed: %llu, cfg weight %.2f, temperature %.2f, repetition penalty %.2f, "
                             "min-p %.2f, top-p %.2f",
                             language.c_str(), static_cast<unsigned long long>(seed), a.cfgWeight, a.temperature,
                             a.repetitionPenalty, a.minP, a.topP);
        });
}

int speakWithLuxTts(const Arguments& a, const std::string& text) {
    if (!a.prompt || !a.promptText) {
        std::cerr << "tts-demo: the luxtts engine needs --prompt and --prompt-text\n";
        return 2;
    }
    try {
        const std::string variant = ModelNames::LuxTts::defaultVariant();
        LuxTtsManager manager(std::nullopt, variant);
        manager.initialize();
        const uint64_t seed = a.seed.value_or(LuxTtsConstants::defaultSeed);
        std::cout << "phonemes: " << manager.englishG2p()->phonemize(text) << "\n";
        const auto start = std::chrono::steady_clock::now();
        const auto result = manager.synthesize(text, *a.prompt, *a.promptText, a.speed, seed);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("variant: %s, speed %.2f, seed %llu\n", variant.c_str(), static_cast<double>(a.speed),
                    static_cast<unsigned long long>(seed));
        std::printf("duration: %.2f s at %lld Hz (%zu samples), %lld prompt frames, %lld generated frames, "
                    "%lld re-draws, %lld spurious pauses left, synthesis %.1f ms\n",
                    static_cast<double>(result.samples.size()) / static_cast<double>(result.sampleRate),
                    static_cast<long long>(result.sampleRate), result.samples.size(),
                    static_cast<long long>(result.promptFrames), static_cast<long long>(result.generatedFrames),
                    static_cast<long long>(result.redraws), static_cast<long long>(result.residualPauses), seconds * 1000);
        writeWav(*a.out, AudioWAV::data(result.samples, static_cast<double>(result.sampleRate), false));
    } catch (const std::exception& error) {
        reportFailure("LuxTTS", error);
        return 1;
    }
    return 0;
}

int speakWithSupertonic3(const Arguments& a, const std::string& text) {
    const auto voice = supertonic3VoiceFromName(a.voice.value_or(std::string(rawValue(defaultSupertonic3Voice))));
    if (!voice) {
        std::cerr << "tts-demo: Supertonic-3 has no voice '" << *a.voice << "' (F1 to F5, M1 to M5)\n";
        return 2;
    }
    const float speed = a.given.count("--speed") ? a.speed : Supertonic3Constants::defaultSpeed;
    const std::string language = a.language.value_or("en");
    std::optional<Supertonic3Manager> manager;
    std::optional<Supertonic3VoiceStyle> style;
    return speakToWav(
        "Supertonic-3", a,
        [&] {
            manager.emplace();
            manager->initialize();
            style = Supertonic3ResourceDownloader::loadVoiceStyle(*voice, std::nullopt);
        },
        [&] {
            return Spoken{manager->synthesize(text, language, *style, a.steps, speed).samples,
                          static_cast<int64_t>(Supertonic3Constants::sampleRate)};
        },
        [&] {
            return formatted("voice: %s, language: %s, steps: %lld, speed %.2f", std::string(rawValue(*voice)).c_str(),
                             language.c_str(), static_cast<long long>(a.steps), static_cast<double>(speed));
        });
}

int speakWithPocketTts(const Arguments& a, const std::string& text) {
    const auto language = a.language ? pocketTtsLanguageFromRawValue(*a.language) : PocketTtsLanguage::english;
    if (!language) {
        std::cerr << "PocketTTS language '" << *a.language << "' is not supported\n";
        return 2;
    }
    try {
        const std::string voice = a.voice.value_or(std::string(PocketTtsConstants::defaultVoice));
        PocketTtsManager manager(voice, *language);
        manager.initialize();
        const float temperature = a.given.count("--temperature") ? a.temperature : PocketTtsConstants::temperature;
        // The manager draws a fresh seed for every call; the synthesizer takes the one asked for.
        const auto result = PocketTtsSynthesizer::withModelStore(manager.modelStore(), [&] {
            return PocketTtsSynthesizer::synthesize(text, voice, temperature, a.seed, true,
                                                    PocketTtsConstants::maxTokensPerChunk, *language);
        });
        std::printf("language: %s, voice: %s, seed: %s, temperature %.2f\n", std::string(rawValue(*language)).c_str(),
                    voice.c_str(), a.seed ? std::to_string(*a.seed).c_str() : "random", temperature);
        std::printf("duration: %.2f s at 24000 Hz (%zu samples, %lld frames)\n",
                    static_cast<double>(result.samples.size()) / 24000, result.samples.size(),
                    static_cast<long long>(result.frameCount));
        writeWav(*a.out, result.audio);
    } catch (const std::exception& error) {
        reportFailure("PocketTTS", error);
        return 1;
    }
    return 0;
}

/// The variant's three files are in the synthesis cache.
bool kestrinWeightsPresent(KestrinVariant variant) {
    std::error_code ec;
    const fs::path folder = TtsCacheDirectory::ensure() / "Models" / folderName(repo(variant));
    for (const auto& name : ModelNames::Kestrin::requiredModels())
        if (!fs::exists(folder / name, ec)) return false;
    return true;
}

/// The synthetic pair of the variant, the shared G2P pair and the lexicon fixture under a new
/// home folder, with the model hub unreachable; returns the folder.
fs::path prepareSyntheticKestrinHome(KestrinVariant variant) {
    char pattern[] = "/tmp/tts-demo-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("Cannot make a temporary home folder");
    const fs::path home = pattern;
    ::setenv("HOME", home.c_str(), 1);
    const fs::path models = TtsCacheDirectory::ensure() / "Models";
    SyntheticKestrin::writeRepository(models / folderName(repo(variant)));
    testing::TorchScriptG2P::writeFolder(models / "kokoro", testing::TorchScriptG2P::spellingTable());
    fs::copy_file(noWeightsData() / "us_lexicon_cache.json", models / "kokoro/us_lexicon_cache.json",
                  fs::copy_options::overwrite_existing);
    ModelHub::setOfflineMode(true);
    ::setenv("REGISTRY_URL", "", 1);  // no model hub
    return home;
}

int speakWithKestrin(const Arguments& a, const std::string& text) {
    std::optional<fs::path> syntheticHome;
    std::optional<KestrinManager> manager;
    std::string phonemes;
    const uint64_t seed = a.seed.value_or(0);
    const int status = speakToWav(
        "Kestrin", a,
        [&] {
            if (!kestrinWeightsPresent(a.kestrinVariant)) {
                std::cout << "No Kestrin weights found: speaking with synthetic networks; the audio is a test signal, "
                             "not speech.\n";
                syntheticHome = prepareSyntheticKestrinHome(a.kestrinVariant);
            }
            manager.emplace(a.kestrinVariant, std::nullopt, MLComputeUnits::cpuAndNeuralEngine);
            manager->initialize();
            phonemes = a.phonemes ? text : manager->phonemes(text);
        },
        [&] {
            return Spoken{a.phonemes ? manager->synthesizeFromPhonemes(text, a.speed, seed)
                                     : manager->synthesize(text, a.speed, seed),
                          KestrinManager::sampleRate};
        },
        [&] {
            return "phonemes: " + phonemes + "\n" +
                   formatted("variant: %s, seed: %llu, speed %.2f", std::string(rawValue(a.kestrinVariant)).c_str(),
                             static_cast<unsigned long long>(seed), static_cast<double>(a.speed));
        });
    if (syntheticHome) fs::remove_all(*syntheticHome);
    return status;
}

int speakWithStyleTTS2(const Arguments& a, const std::string& text) {
    std::optional<StyleTTS2Manager> manager;
    const uint64_t seed = a.seed.value_or(0);
    return speakToWav(
        "StyleTTS2", a,
        [&] {
            manager.emplace(a.models);
            manager->initialize();
        },
        [&] {
            return Spoken{a.phonemes ? manager->synthesizeIPA(text, *a.reference, a.alpha, a.beta, seed)
                                     : manager->synthesize(text, *a.reference, a.alpha, a.beta, seed),
                          24000};
        },
        [&] {
            return formatted("reference: %s, alpha %.2f, beta %.2f, seed: %llu", a.reference->string().c_str(),
                             static_cast<double>(a.alpha), static_cast<double>(a.beta),
                             static_cast<unsigned long long>(seed));
        });
}

int speakWithMorvane(const Arguments& a, const std::string& text) {
    std::optional<MorvaneManager> manager;
    const uint64_t seed = a.seed.value_or(0);
    return speakToWav(
        "Morvane", a,
        [&] {
            manager.emplace(a.morvaneVariant, a.models);
            manager->initialize();
        },
        [&] { return Spoken{a.phonemes ? manager->synthesizeIPA(text, seed) : manager->synthesize(text, seed), 24000}; },
        [&] {
            return formatted("variant: %s, seed: %llu", std::string(rawValue(a.morvaneVariant)).c_str(),
                             static_cast<unsigned long long>(seed));
        });
}

int speakWithNeuTts(const Arguments& a, const std::string& text) {
    const std::string voice = a.voice.value_or(std::string(NeuTtsConstants::defaultSpeaker));
    const float temperature = a.given.count("--temperature") ? a.temperature : NeuTtsConstants::temperature;
    const uint64_t seed = a.seed.value_or(0);
    std::optional<NeuTtsManager> manager;
    return speakToWav(
        "NeuTTS", a,
        [&] {
            manager.emplace();
            manager->initialize();
        },
        [&] {
            auto audio = manager->synthesize(text, voice, a.emotion, temperature, a.topK, seed);
            return Spoken{std::move(audio.samples), audio.sampleRate};
        },
        [&] {
            return formatted("voice: %s, emotion: %s, seed: %llu, temperature %.2f, top-k %lld", voice.c_str(),
                             a.emotion.c_str(), static_cast<unsigned long long>(seed), static_cast<double>(temperature),
                             static_cast<long long>(a.topK));
        });
}

int speakWithChatterboxNano(const Arguments& a, const std::string& text) {
    namespace Nano = ChatterboxNanoConstants;
    const auto given = [&](const char* option) { return a.given.count(option) > 0; };
    const float temperature = given("--temperature") ? a.temperature : Nano::temperature;
    const int64_t topK = given("--top-k") ? a.topK : Nano::topK;
    const float topP = given("--top-p") ? a.topP : Nano::topP;
    const float penalty = given("--repetition-penalty") ? a.repetitionPenalty : Nano::repetitionPenalty;
    const uint64_t seed = a.seed.value_or(0);
    std::optional<ChatterboxNanoManager> manager;
    return speakToWav(
        "Chatterbox Nano", a,
        [&] {
            manager.emplace(a.capacity);
            manager->initialize();
        },
        [&] {
            auto audio = manager->synthesize(text, temperature, topK, topP, penalty, seed);
            return Spoken{std::move(audio.samples), audio.sampleRate};
        },
        [&] {
            return formatted("capacity: %s, seed: %llu, temperature %.2f, top-k %lld, top-p %.2f, repetition penalty %.2f",
                             std::string(daxel::enumText(a.capacity)).c_str(), static_cast<unsigned long long>(seed),
                             static_cast<double>(temperature), static_cast<long long>(topK), static_cast<double>(topP),
                             static_cast<double>(penalty));
        });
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
        if (arg == "--help" || arg == "-h") return usage(std::cout, 0);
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
        else if (arg == "--steps") {
            char* end = nullptr;
            a.steps = std::strtoll(v->c_str(), &end, 10);
            if (v->empty() || *end != '\0') return usage();
        }
        else if (arg == "--prompt") a.prompt = fs::path(*v);
        else if (arg == "--prompt-text") a.promptText = *v;
        else if (arg == "--seed") {
            char* end = nullptr;
            a.seed = std::strtoull(v->c_str(), &end, 10);
            if (v->empty() || *end != '\0' || v->front() == '-') return usage();
        } else if (arg == "--capacity") {
            const auto capacity = daxel::parseEnum<ChatterboxNanoOutputCapacity>(*v);
            if (!capacity) return usage();
            a.capacity = *capacity;
        } else if (arg == "--emotion") {
            a.emotion = *v;
        } else if (arg == "--top-k") {
            char* end = nullptr;
            a.topK = std::strtoll(v->c_str(), &end, 10);
            if (v->empty() || *end != '\0') return usage();
        } else if (arg == "--reference") {
            a.reference = fs::path(*v);
        } else if (arg == "--alpha" || arg == "--beta") {
            const auto number = floatValue(*v);
            if (!number) return usage();
            (arg == "--alpha" ? a.alpha : a.beta) = *number;
        } else if (chatterboxOptions.count(arg)) {
            const auto number = floatValue(*v);
            if (!number) return usage();
            if (arg == "--cfg-weight") a.cfgWeight = *number;
            else if (arg == "--temperature") a.temperature = *number;
            else if (arg == "--repetition-penalty") a.repetitionPenalty = *number;
            else if (arg == "--min-p") a.minP = *number;
            else a.topP = *number;
        }
        else if (arg == "--variant") a.variantName = *v;
        else if (arg == "--version") {
            const auto version = versionFromRawValue(*v);
            if (!version) return usage();
            a.version = *version;
        } else {
            return usage();
        }
    }
    if (std::find(builtEngines().begin(), builtEngines().end(), a.engine) == builtEngines().end()) {
        std::cerr << "Unknown engine '" << a.engine << "'; built engines: " << engineList() << "\n";
        return 2;
    }
    for (const auto& option : engineOptions("")) {
        if (a.given.count(option) && !engineOptions(a.engine).count(option)) {
            std::cerr << option << " does not apply to the " << a.engine << " engine\n";
            return 2;
        }
    }
    if (a.variantName) {
        if (a.engine == "kestrin") {
            const auto variant = kestrinVariantFromRawValue(*a.variantName);
            if (!variant) return usage();
            a.kestrinVariant = *variant;
        } else if (a.engine == "morvane") {
            const auto variant = morvaneVariantFromRawValue(*a.variantName);
            if (!variant) return usage();
            a.morvaneVariant = *variant;
        } else {
            const auto variant = variantFromRawValue(*a.variantName);
            if (!variant) return usage();
            a.variant = *variant;
        }
    }
    if (!a.out || (!a.text && !a.file)) return usage();
    if (a.engine == "styletts2" && !a.reference) {
        std::cerr << "--reference is needed by the styletts2 engine\n";
        return 2;
    }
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
    if (a.engine == "supertonic3") return speakWithSupertonic3(a, text);
    if (a.engine == "kestrin") return speakWithKestrin(a, text);
    if (a.engine == "pocket-tts") return speakWithPocketTts(a, text);
    if (a.engine == "styletts2") return speakWithStyleTTS2(a, text);
    if (a.engine == "morvane") return speakWithMorvane(a, text);
    if (a.engine == "luxtts") return speakWithLuxTts(a, text);
    if (a.engine == "neutts") return speakWithNeuTts(a, text);
    if (a.engine == "chatterbox-nano") return speakWithChatterboxNano(a, text);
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
        if (!real && a.variant == ZivuvoDuzVariant::english && !a.phonemes)
            manager.setEnglishCustomLexicon(spelledUnknownWords(text, noWeightsData() / "us_lexicon_cache.json"));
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
        reportFailure("Kokoro", error);
        if (syntheticHome) fs::remove_all(*syntheticHome);
        return 1;
    }
    if (syntheticHome) fs::remove_all(*syntheticHome);
    return 0;
}
