// The English synthesis front end on 1 MB of generated sentences with numbers, times and years
// every few words: SSML processing, normalisation and phonemisation with the small test lexicon
// and a fallback that answers at once, first with a spoken-form library that gives back its
// input (so the front end's own passes run), then with the linked library. Beside it the floor
// (splitting the same text into words with one hash lookup each) and espeak-ng on the same file
// (`espeak-ng -q --ipa -v en-us -f`, its start-up on an empty file subtracted). Then the phoneme
// chunker at 510 scalars over 1 MB of phonemes, and one word through the synthetic
// grapheme-to-phoneme pair on libtorch (k + 1 decoder runs) beside one decoder forward of the
// same length. Then the Spanish and French front ends on 1 MB of generated prose each with the
// fixture lexicons (the French fallback answering at once) beside `espeak-ng -q --ipa -v es` and
// `-v fr` on the same files, with the share of words where both agree; the Japanese front end
// on 1 MB of news-style sentences over the installed ipadic dictionary beside our tokenizer alone
// and `mecab -Owakati`, and opening that dictionary; and one French word through the synthetic
// multilingual pair beside one decoder forward of the same length. Then the Mandarin front end on
// 1 MB of news-style Chinese with numbers (the fixture dictionary, the segmentation tables made
// from jieba, no polyphone model) beside one hash lookup per character; its number normaliser
// with the patterns compiled once beside compiled on every call; the segmentation HMM over the
// corpus beside jieba's own HMM cut of the same runs (timed when the build made the tables); one
// polyphone target through the synthetic model on libtorch beside one bare forward of the same
// [1, 512] inputs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <mutex>
#include <random>
#include <set>

#include "BenchmarkSupport.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "Support/LexiconTokens.hpp"
#include "Support/TorchScriptG2P.hpp"
#include "Support/TorchScriptG2pw.hpp"
#include "Support/TorchScriptMultilingualG2P.hpp"
#include "TegloAudio/TTS/G2P/MultilingualG2PModel.hpp"
#include "TegloAudio/TTS/G2P/G2PModel.hpp"
#include "TegloAudio/TTS/SSML/SSMLProcessor.hpp"
#include "TegloAudio/TTS/Shared/EnglishTextNormalizer.hpp"
#include "TegloAudio/TTS/Shared/LexiconAssetCache.hpp"
#include "TegloAudio/TTS/Shared/PhonemeChunker.hpp"
#include "TegloAudio/TTS/Shared/SpokenFormLibrary.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/English/ZivuvoDuzEnglishPhonemizer.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinG2P.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinNumberNormalizer.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/French/FrenchG2P.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseCutlet.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Spanish/SpanishG2P.hpp"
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

/// A command over a file (`command` + " " + path), its start-up on an empty file subtracted.
void runCommandOverFile(benchmark::State& state, const std::string& command, const std::filesystem::path& file,
                        std::size_t characters) {
    const auto empty = file.parent_path() / "empty.txt";
    std::ofstream(empty).close();
    for (auto _ : state) {
        const double startup = secondsOf(command + " " + empty.string() + " > /dev/null 2>&1");
        const double whole = secondsOf(command + " " + file.string() + " > /dev/null 2>&1");
        if (startup < 0 || whole < 0) {
            state.SkipWithError((command + " did not run").c_str());
            return;
        }
        state.SetIterationTime(std::max(whole - startup, 1e-6));
    }
    state.counters["chars_per_s"] = benchmark::Counter(double(characters), benchmark::Counter::kIsIterationInvariantRate);
}

/// espeak-ng over a file with the given voice.
void runEspeakNg(benchmark::State& state, const std::filesystem::path& file, std::size_t characters, const char* voice) {
    runCommandOverFile(state, std::string("espeak-ng -q --ipa -v ") + voice + " -f", file, characters);
}

void BM_EspeakNgSameText(benchmark::State& state) {
    runEspeakNg(state, frontEnd().textFile, frontEnd().characters, "en-us");
}
BENCHMARK(BM_EspeakNgSameText)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

/// 1 MB of prose from a word list: words at random, a comma now and then, ten words a sentence,
/// in paragraphs of about 2 KB, also written to a file for espeak-ng.
struct Prose {
    std::vector<std::string> paragraphs;
    std::size_t characters = 0;
    std::filesystem::path textFile;
};

Prose makeProse(const std::vector<std::string>& words, unsigned seed, const std::string& folderPrefix) {
    Prose t;
    std::mt19937 random(seed);
    std::string paragraph;
    std::size_t total = 0;
    int sentenceWords = 0;
    while (total < kTextBytes) {
        const std::string& word = words[random() % words.size()];
        paragraph += word;
        total += word.size() + 1;
        const auto r = random() % 100;
        paragraph += ++sentenceWords >= 10 ? (sentenceWords = 0, ". ") : r < 8 ? ", " : " ";
        if (paragraph.size() > 2000) t.paragraphs.push_back(std::exchange(paragraph, {}));
    }
    if (!paragraph.empty()) t.paragraphs.push_back(paragraph);
    std::string whole;
    for (const auto& p : t.paragraphs) whole += p + "\n";
    t.characters = daxel::Text::codePoints(whole).size();
    t.textFile = daxel::bench::temporaryFolder(folderPrefix) / "text.txt";
    std::ofstream(t.textFile) << whole;
    return t;
}

/// espeak-ng's transcription of one word, without spaces, line breaks and its joining hyphens.
std::string espeakWord(const std::string& word, const char* voice) {
    const std::string command = std::string("espeak-ng -q --ipa -v ") + voice + " '" + word + "' 2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        ::pclose(pipe);
    }
    std::string kept;
    for (const char c : out) {
        if (c != ' ' && c != '\n' && c != '-') kept += c;
    }
    return kept;
}

/// The share of the words (apostrophes and question marks aside) whose phonemes equal espeak-ng's.
double agreementWithEspeak(const std::vector<std::string>& words, const char* voice,
                           const std::function<std::string(const std::string&)>& ours) {
    std::size_t same = 0;
    std::size_t counted = 0;
    for (const std::string& word : words) {
        if (word.find_first_of("'?¿") != std::string::npos) continue;
        ++counted;
        if (ours(word) == espeakWord(word, voice)) ++same;
    }
    return counted == 0 ? 0 : double(same) / double(counted);
}

const std::filesystem::path& synthesisFixtures() {
    static const std::filesystem::path fixtures = SYNTHESIS_FIXTURES;
    return fixtures;
}

/// Spanish prose: common words, function words and punctuation, read by rule with the fixture
/// lexicon (es_lexicon_cache.json) for the words it holds.
const std::vector<std::string>& spanishWords() {
    static const std::vector<std::string> words = {
        "de", "la", "el", "en", "que", "y", "los", "casa", "ciudad", "tiempo", "verdad", "pueblo", "camino",
        "rápidamente", "constitución", "tienda", "bien", "hoy", "muy", "rey", "guerra", "pingüino", "perro",
        "para", "como", "entre", "cuando", "nuestro", "hablar", "llave", "niño", "jefe", "gente", "queso",
        "zapato", "taxi", "agua", "hijo", "mujer", "hombre", "mundo", "país", "gobierno", "historia", "ONU",
        "PP", "¿Qué", "tal?", "sí", "después", "también", "siempre", "nunca", "grande", "pequeño", "trabajo"};
    return words;
}

const Prose& spanishText() {
    static const Prose text = makeProse(spanishWords(), 11, "teglo-bench-spanish-");
    return text;
}

const ZivuvoDuzLexicon& spanishLexicon() {
    static const ZivuvoDuzLexicon lexicon = ZivuvoDuzLexicon::load(synthesisFixtures() / "es_lexicon_cache.json");
    return lexicon;
}

void BM_SpanishFrontEnd(benchmark::State& state) {
    const Prose& t = spanishText();
    const ZivuvoDuzLexicon& lexicon = spanishLexicon();
    for (auto _ : state) {
        for (const std::string& paragraph : t.paragraphs) benchmark::DoNotOptimize(SpanishG2P::phonemize(paragraph, lexicon));
    }
    state.counters["chars_per_s"] = benchmark::Counter(double(t.characters), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["espeak_word_agreement"] = agreementWithEspeak(
        spanishWords(), "es", [&](const std::string& w) { return SpanishG2P::phonemize(w, lexicon); });
    // The fixture lexicon comes from espeak-ng itself: by rule alone is the comparison that says something.
    state.counters["espeak_word_agreement_by_rule"] = agreementWithEspeak(
        spanishWords(), "es", [](const std::string& w) { return SpanishG2P::phonemize(w, ZivuvoDuzLexicon::empty()); });
}
BENCHMARK(BM_SpanishFrontEnd)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_EspeakNgSpanishSameText(benchmark::State& state) {
    runEspeakNg(state, spanishText().textFile, spanishText().characters, "es");
}
BENCHMARK(BM_EspeakNgSpanishSameText)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

/// French prose: lexicon words, citation forms, elisions, hyphenated words, a set phrase and two
/// words no lexicon holds (the fallback answers at once, asked once per instance).
const std::vector<std::string>& frenchWords() {
    static const std::vector<std::string> words = {
        "le", "la", "les", "de", "des", "un", "une", "et", "est", "à", "en", "que", "qui", "dans", "pour", "sur",
        "avec", "pas", "plus", "il", "elle", "nous", "vous", "ils", "mais", "tout", "très", "bien", "bon",
        "grand", "petit", "neuf", "trop", "amis", "homme", "femme", "enfants", "monde", "bonjour", "maison",
        "ville", "pays", "temps", "jour", "année", "chat", "eau", "école", "histoire", "hôtel", "été", "héros",
        "sont", "ont", "fait", "peut", "parlent", "aujourd'hui", "toujours", "jamais", "après", "l'homme",
        "d'eau", "a-t-il", "peut-être", "SNCF", "gouvernement", "président", "économie", "société", "cœur",
        "zorblax", "quintour"};
    return words;
}

const Prose& frenchText() {
    static const Prose text = makeProse(frenchWords(), 13, "teglo-bench-french-");
    return text;
}

const ZivuvoDuzLexicon& frenchLexicon() {
    static const ZivuvoDuzLexicon lexicon = ZivuvoDuzLexicon::load(synthesisFixtures() / "fr_lexicon_cache.json");
    return lexicon;
}

std::optional<std::string> instantFrenchFallback(const std::string& word) { return word; }

void BM_FrenchFrontEnd(benchmark::State& state) {
    const Prose& t = frenchText();
    FrenchG2P g2p(frenchLexicon(), instantFrenchFallback);
    for (auto _ : state) {
        for (const std::string& paragraph : t.paragraphs) benchmark::DoNotOptimize(g2p.phonemize(paragraph));
    }
    state.counters["chars_per_s"] = benchmark::Counter(double(t.characters), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["espeak_word_agreement"] =
        agreementWithEspeak(frenchWords(), "fr", [&](const std::string& w) { return g2p.phonemize(w); });
}
BENCHMARK(BM_FrenchFrontEnd)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_EspeakNgFrenchSameText(benchmark::State& state) {
    runEspeakNg(state, frenchText().textFile, frenchText().characters, "fr");
}
BENCHMARK(BM_EspeakNgFrenchSameText)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

/// The installed ipadic dictionary (mecab-ipadic-utf8) and 1 MB of news-style sentences: the
/// Japanese fixture corpus repeated, one sentence a line.
const std::filesystem::path ipadicFolder = "/var/lib/mecab/dic/ipadic-utf8";

const Prose& japaneseText() {
    static const Prose text = [] {
        std::vector<std::string> sentences;
        std::ifstream in(synthesisFixtures() / "japanese" / "corpus.txt");
        for (std::string line; std::getline(in, line);) {
            if (!line.empty()) sentences.push_back(line);
        }
        Prose t;
        std::string whole;
        for (std::size_t i = 0; whole.size() < kTextBytes && !sentences.empty(); ++i) {
            t.paragraphs.push_back(sentences[i % sentences.size()]);
            whole += t.paragraphs.back() + "\n";
        }
        t.characters = daxel::Text::codePoints(whole).size();
        t.textFile = daxel::bench::temporaryFolder("teglo-bench-japanese-") / "text.txt";
        std::ofstream(t.textFile) << whole;
        return t;
    }();
    return text;
}

void BM_JapaneseFrontEnd(benchmark::State& state) {
    const Prose& t = japaneseText();
    const JapaneseTokenizer tokenizer{std::make_shared<const JapaneseMecabDictionary>(ipadicFolder)};
    const std::set<std::string> words;
    for (auto _ : state) {
        for (const std::string& sentence : t.paragraphs) benchmark::DoNotOptimize(JapaneseCutlet::phonemize(sentence, tokenizer, words));
    }
    state.counters["chars_per_s"] = benchmark::Counter(double(t.characters), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_JapaneseFrontEnd)->Unit(benchmark::kMillisecond)->MinTime(2);

/// Our tokenizer alone over the same sentences: the floor the reading stage adds to.
void BM_JapaneseTokenizerFloor(benchmark::State& state) {
    const Prose& t = japaneseText();
    const JapaneseTokenizer tokenizer{std::make_shared<const JapaneseMecabDictionary>(ipadicFolder)};
    for (auto _ : state) {
        for (const std::string& sentence : t.paragraphs) benchmark::DoNotOptimize(tokenizer.tokenize(sentence));
    }
    state.counters["chars_per_s"] = benchmark::Counter(double(t.characters), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_JapaneseTokenizerFloor)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_MecabWakatiSameText(benchmark::State& state) {
    runCommandOverFile(state, "mecab -Owakati", japaneseText().textFile, japaneseText().characters);
}
BENCHMARK(BM_MecabWakatiSameText)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

/// Opening the installed dictionary: the four files mapped and checked, not read.
void BM_JapaneseDictionaryOpen(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(JapaneseMecabDictionary(ipadicFolder));
}
BENCHMARK(BM_JapaneseDictionaryOpen)->Unit(benchmark::kMillisecond)->MinTime(1);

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

/// 1 MB of news-style Chinese: the corpus lines in a shuffled order, again and again, in
/// paragraphs of about 2 KB.
struct MandarinText {
    std::vector<std::string> paragraphs;
    std::size_t characters = 0;
    std::vector<std::string> runs;  // the Han runs jieba's cut was made of
    std::size_t runCharacters = 0;
    std::optional<MandarinG2P> g2p;
    std::optional<MandarinJiebaHmm> hmm;
};

const MandarinText& mandarinText() {
    static MandarinText* value = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        auto* m = new MandarinText;
        const std::filesystem::path fixtures = std::filesystem::path(SYNTHESIS_FIXTURES) / "mandarin";
        std::vector<std::string> lines;
        std::ifstream corpus(fixtures / "news-corpus.txt");
        for (std::string line; std::getline(corpus, line);) lines.push_back(line);
        std::mt19937 random(7);
        std::size_t bytes = 0;
        std::string paragraph;
        while (bytes < kTextBytes) {
            std::shuffle(lines.begin(), lines.end(), random);
            for (const auto& line : lines) {
                paragraph += line;
                bytes += line.size();
                if (paragraph.size() >= 2048) {
                    m->characters += daxel::Text::graphemeCount(paragraph);
                    m->paragraphs.push_back(std::move(paragraph));
                    paragraph.clear();
                }
            }
        }
        std::ifstream cuts(std::filesystem::path(MANDARIN_BUILD_FIXTURES) / "jieba-hmm-cuts.txt");
        for (std::string line; std::getline(cuts, line);) {
            std::erase(line, ' ');
            m->runCharacters += daxel::Text::graphemeCount(line);
            m->runs.push_back(line);
        }
        m->hmm.emplace(MandarinJiebaHmmTables::load(MANDARIN_BUILD_FIXTURES));
        m->g2p.emplace(MandarinPinyinDict::load(fixtures / "pinyin_single.bin", fixtures / "pinyin_phrases.bin"), m->hmm,
                       nullptr);
        value = m;
    });
    return *value;
}

struct MultilingualSetup {
    MultilingualG2PModel model;
    std::shared_ptr<MLModel> decoder;
};

MultilingualSetup& multilingual() {
    static MultilingualSetup* value = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        g2p();  // the same home folder and backend
        const auto kokoro = std::filesystem::path(::getenv("HOME")) / ".cache" / "tegloaudio" / "Models" / "kokoro";
        testing::TorchScriptMultilingualG2P::writeFolder(kokoro);
        value = new MultilingualSetup;
        value->model.ensureModelsAvailable();
        value->decoder = MLModel::load(kokoro / "MultilingualG2PDecoder.mlmodelc", {MLComputeUnits::cpuOnly, false});
    });
    return *value;
}

void charactersPerSecond(benchmark::State& state, std::size_t characters) {
    state.counters["chars_per_s"] = benchmark::Counter(double(characters), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MandarinFrontEnd(benchmark::State& state) {
    const auto& m = mandarinText();
    for (auto _ : state) {
        for (const auto& paragraph : m.paragraphs) benchmark::DoNotOptimize(m.g2p->phonemize(paragraph));
    }
    charactersPerSecond(state, m.characters);
}
BENCHMARK(BM_MandarinFrontEnd)->Unit(benchmark::kMillisecond)->MinTime(2);

/// The floor: one hash lookup per character (its first scalar in the singles table).
void BM_MandarinCharacterLookupFloor(benchmark::State& state) {
    const auto& m = mandarinText();
    const auto& singles = m.g2p->dict.singles();
    for (auto _ : state) {
        std::size_t found = 0;
        for (const auto& paragraph : m.paragraphs) {
            for (const std::string_view c : daxel::Text::graphemes(paragraph)) {
                std::size_t offset = 0;
                found += singles.count(static_cast<std::uint32_t>(daxel::Text::decodeCodePoint(c, offset)));
            }
        }
        benchmark::DoNotOptimize(found);
    }
    charactersPerSecond(state, m.characters);
}
BENCHMARK(BM_MandarinCharacterLookupFloor)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_MandarinNumberNormalizer(benchmark::State& state) {
    const auto& m = mandarinText();
    for (auto _ : state) {
        for (const auto& paragraph : m.paragraphs) benchmark::DoNotOptimize(MandarinNumberNormalizer::normalize(paragraph));
    }
    charactersPerSecond(state, m.characters);
}
BENCHMARK(BM_MandarinNumberNormalizer)->Unit(benchmark::kMillisecond)->MinTime(2);

/// The same fourteen passes with every pattern compiled on each call.
void BM_MandarinNumberNormalizerCompilingEachCall(benchmark::State& state) {
    const auto& m = mandarinText();
    for (auto _ : state) {
        for (const auto& paragraph : m.paragraphs) {
            benchmark::DoNotOptimize(MandarinNumberNormalizer::normalizeCompilingEachCall(paragraph));
        }
    }
    charactersPerSecond(state, m.characters);
}
BENCHMARK(BM_MandarinNumberNormalizerCompilingEachCall)->Unit(benchmark::kMillisecond)->MinTime(2);

/// One run of digits of 10,000 to 1,000,000 characters: time per digit stays flat.
void BM_MandarinNumberNormalizerDigitRun(benchmark::State& state) {
    const std::string run = std::string(static_cast<std::size_t>(state.range(0)), '7') + "%";
    for (auto _ : state) benchmark::DoNotOptimize(MandarinNumberNormalizer::normalize(run));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MandarinNumberNormalizerDigitRun)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_MandarinJiebaHmmSegment(benchmark::State& state) {
    const auto& m = mandarinText();
    for (auto _ : state) {
        for (const auto& run : m.runs) benchmark::DoNotOptimize(m.hmm->segment(run));
    }
    charactersPerSecond(state, m.runCharacters);
}
BENCHMARK(BM_MandarinJiebaHmmSegment)->Unit(benchmark::kMicrosecond)->MinTime(2);

/// jieba's own HMM cut of the same runs, as the build timed it (jieba-hmm-timing.txt).
void BM_JiebaOwnHmmSameRuns(benchmark::State& state) {
    std::ifstream timing(std::filesystem::path(MANDARIN_BUILD_FIXTURES) / "jieba-hmm-timing.txt");
    std::string line;
    std::getline(timing, line);
    const auto at = line.find(": ");
    const double rate = at == std::string::npos ? 0 : std::atof(line.c_str() + at + 2);
    for (auto _ : state) state.SetIterationTime(1);
    state.counters["chars_per_s"] = rate;
}
BENCHMARK(BM_JiebaOwnHmmSameRuns)->UseManualTime()->Iterations(1);

struct G2pwSetup {
    std::shared_ptr<MLModel> model;
    std::optional<MandarinG2pwModel> g2pw;
    std::string text;
    MandarinBertTokenizer::Encoded encoded;
};

G2pwSetup& g2pwSetup() {
    static G2pwSetup* value = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        TorchScript::install();
        const std::filesystem::path fixtures = std::filesystem::path(SYNTHESIS_FIXTURES) / "mandarin";
        auto catalog = MandarinPolyphoneCatalog::load(fixtures / "POLYPHONIC_CHARS.txt");
        const auto folder = daxel::bench::temporaryFolder("teglo-bench-g2pw-");
        auto* s = new G2pwSetup;
        s->model = MLModel::load(testing::TorchScriptG2pw::write(folder, static_cast<int>(catalog.labels.size())),
                                 {MLComputeUnits::cpuOnly, false});
        std::unordered_map<std::string, std::int32_t> vocab{{"[PAD]", 0}, {"[UNK]", 1}, {"[CLS]", 2}, {"[SEP]", 3}};
        s->text = "银行行长说这个问题很重要";
        for (const std::string_view c : daxel::Text::graphemes(s->text)) vocab.emplace(std::string(c), static_cast<std::int32_t>(vocab.size()));
        MandarinBertTokenizer tokenizer(vocab);
        s->encoded = tokenizer.encode(daxel::Text::graphemes(s->text), 512);
        s->g2pw.emplace(s->model, std::move(tokenizer), std::move(catalog), 512);
        value = s;
    });
    return *value;
}

/// One polyphone target (行 at position 2): encoding, one forward and the choice.
void BM_MandarinPolyphoneOneTarget(benchmark::State& state) {
    auto& s = g2pwSetup();
    const auto chars = daxel::Text::graphemes(s.text);
    for (auto _ : state) benchmark::DoNotOptimize(s.g2pw->disambiguate(chars, {2}));
}
BENCHMARK(BM_MandarinPolyphoneOneTarget)->Unit(benchmark::kMicrosecond)->MinTime(1);

/// One bare forward of the same [1, 512] inputs.
void BM_MandarinPolyphoneBareForward(benchmark::State& state) {
    auto& s = g2pwSetup();
    const MLDictionaryFeatureProvider input(MLArrayMap{
        {"input_ids", MandarinG2pwModel::makeInt32Array(s.encoded.inputIds, {1, 512})},
        {"attention_mask", MandarinG2pwModel::makeInt32Array(s.encoded.attentionMask, {1, 512})},
        {"token_type_ids", MandarinG2pwModel::makeInt32Array(s.encoded.tokenTypeIds, {1, 512})},
        {"target_position", MandarinG2pwModel::makeInt32Array({3}, {1})}});
    for (auto _ : state) benchmark::DoNotOptimize(s.model->prediction(input));
}
BENCHMARK(BM_MandarinPolyphoneBareForward)->Unit(benchmark::kMicrosecond)->MinTime(1);
/// "chat" in French: one encoder run over 11 bytes, then five decoder runs of lengths 1 to 5.
void BM_MultilingualG2PWordOnSyntheticPair(benchmark::State& state) {
    auto& s = multilingual();
    for (auto _ : state) benchmark::DoNotOptimize(s.model.phonemize("chat", MultilingualG2PLanguage::french));
}
BENCHMARK(BM_MultilingualG2PWordOnSyntheticPair)->Unit(benchmark::kMicrosecond)->MinTime(1);

/// One decoder forward at length 5, the longest run of that word.
void BM_MultilingualG2PDecoderForwardLength5(benchmark::State& state) {
    auto& s = multilingual();
    std::vector<double> bytes;
    for (const char c : std::string("<fra>: chat")) bytes.push_back(static_cast<unsigned char>(c) + 3);
    auto states = MLMultiArray::make({1, static_cast<int64_t>(bytes.size())}, MLMultiArrayDataType::float32);
    auto mask = MLMultiArray::make({1, static_cast<int64_t>(bytes.size())}, MLMultiArrayDataType::int32);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        (*states)[static_cast<int64_t>(i)] = bytes[i];
        (*mask)[static_cast<int64_t>(i)] = 1;
    }
    const auto ids = testing::makeArray({1, 5}, MLMultiArrayDataType::int32, {0, 102, 107, 100, 119});
    const MLDictionaryFeatureProvider input(
        MLArrayMap{{"decoder_input_ids", ids}, {"encoder_hidden_states", states}, {"encoder_attention_mask", mask}});
    for (auto _ : state) benchmark::DoNotOptimize(s.decoder->prediction(input));
}
BENCHMARK(BM_MultilingualG2PDecoderForwardLength5)->Unit(benchmark::kMicrosecond)->MinTime(1);

}  // namespace

BENCHMARK_MAIN();
