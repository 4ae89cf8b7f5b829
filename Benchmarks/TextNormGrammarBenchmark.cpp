// The grammar-based spoken form. First call of each language: gunzip and parse of its grammars,
// with the resident memory they take, beside the floor of inflating the same bytes (in process,
// as `gzip -dc` does, and the `gzip -dc` program itself). English once loaded: sentences per
// second over the written corpus; the same grammar runs through OpenFst's composition instead
// of the engine's own search, with the shares of composition, trimming, epsilon removal and
// the cheapest path, and that cheapest path beside OpenFst's ShortestPath on the same composed
// transducers; the parts of a sentence's cost: one classify run of a whole sentence, and
// the fixed cost of one run on a one-word text and on one name token. The same sentences by the
// rule-based spoken form (the reference). One call over 10 kB, 100 kB and 1 MB of the sentences
// with the peak resident memory it reached, and over 1 MB that offers the driver no place to
// cut it. Building the three English grammars from their
// sources, with its CPU time and peak resident memory. A five-field token offered to the verbalizer in all 120 orders, beside the same
// token with preserve_order (one order). Hindi, Japanese and Chinese once loaded: sentences per
// second over sentences of about fifty characters; German, Spanish and French the same over
// sentences of about a hundred. Every language over a megabyte of its sentences, of the same
// without spaces, of full-width and of ASCII digits: seconds and peak resident memory.
//
// OpenFst's headers are C++17, so this source is too.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fst/compose.h>
#include <fst/connect.h>
#include <fst/rmepsilon.h>
#include <fst/shortest-path.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Languages.hpp"
#include "fst/Driver.hpp"
#include "fst/Languages.hpp"
#include "fst/OpenFst.hpp"
#include "textnorm.h"

namespace {

namespace tfst = textnorm::fst;
using Clock = std::chrono::steady_clock;

struct Language {
    const char* code;
    std::vector<const char*> grammars;
};

const std::vector<Language>& languages() {
    static const std::vector<Language> all = {
        {"de", {"de_classify.fst", "de_verbalize.fst"}},
        {"en", {"en_classify.fst", "en_verbalize.fst", "en_postprocess.fst"}},
        {"es", {"es_classify.fst", "es_verbalize.fst"}},
        {"fr", {"fr_classify.fst", "fr_verbalize.fst"}},
        {"hi", {"hi_classify.fst", "hi_verbalize.fst", "hi_postprocess.fst"}},
        {"ja", {"ja_classify.fst", "ja_verbalize.fst"}},
        {"zh", {"zh_classify.fst", "zh_verbalize.fst"}},
    };
    return all;
}

const tfst::EmbeddedGrammar& embedded(std::string_view name) {
    for (const tfst::EmbeddedGrammar* grammar : tfst::embedded_grammars())
        if (grammar->name == name) return *grammar;
    throw std::runtime_error("no embedded grammar " + std::string(name));
}

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// MARK: - First call per language

void BM_FirstCallLoad(benchmark::State& state) {
    const Language& language = languages()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(language.code);
    // The resident memory of one load, measured the first time (later loads reuse freed pages);
    // the grammars of that load stay.
    static std::map<std::string, long> residentByLanguage;
    static std::vector<tfst::GrammarPtr> kept;
    if (!residentByLanguage.count(language.code)) {
        const long before = residentKiB();
        for (const char* name : language.grammars) kept.push_back(tfst::load_gz(embedded(name).bytes()));
        residentByLanguage[language.code] = residentKiB() - before;
    }
    std::size_t compressed = 0;
    for (const char* name : language.grammars) compressed += embedded(name).size;
    for (auto _ : state) {
        for (const char* name : language.grammars) benchmark::DoNotOptimize(tfst::load_gz(embedded(name).bytes()));
    }
    state.counters["resident KiB"] = double(residentByLanguage[language.code]);
    state.counters["compressed bytes"] = double(compressed);
}
BENCHMARK(BM_FirstCallLoad)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

std::size_t inflated(std::string_view bytes) {
    z_stream stream{};
    inflateInit2(&stream, 16 + MAX_WBITS);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    unsigned char buffer[1 << 16];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
    }
    const std::size_t total = stream.total_out;
    inflateEnd(&stream);
    return total;
}

void BM_FirstCallFloorInflate(benchmark::State& state) {
    const Language& language = languages()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(language.code);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const char* name : language.grammars) bytes += inflated(embedded(name).bytes());
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["transducer bytes"] = double(bytes);
}
BENCHMARK(BM_FirstCallFloorInflate)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// The gzip program on the build's grammar files: a process start and the inflation.
void BM_FirstCallFloorGzipProgram(benchmark::State& state) {
    const Language& language = languages()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(language.code);
    std::string command = "gzip -dc";
    for (const char* name : language.grammars) command += std::string(" '") + TEXTNORM_GRAMMAR_DIR "/" + name + ".gz'";
    command += " > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("gzip -dc failed");
    }
}
BENCHMARK(BM_FirstCallFloorGzipProgram)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// MARK: - English once loaded

const std::vector<std::string>& written() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        std::ifstream in(std::string(DAXEL_TEXTNORM_FIXTURES) + "/written-sentences.txt");
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) out.push_back(line);
        if (out.empty()) throw std::runtime_error("no written sentences");
        return out;
    }();
    return lines;
}

void BM_EnglishSentence(benchmark::State& state) {
    textnorm_free_string(textnorm_tn_fst("load", "en"));
    std::size_t i = 0;
    for (auto _ : state) {
        char* result = textnorm_tn_fst(written()[i].c_str(), "en");
        benchmark::DoNotOptimize(result);
        textnorm_free_string(result);
        if (++i == written().size()) i = 0;
    }
    state.counters["sentences/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EnglishSentence);

void BM_EnglishSentenceRules(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        char* result = textnorm_tn_normalize_sentence(written()[i].c_str());
        benchmark::DoNotOptimize(result);
        textnorm_free_string(result);
        if (++i == written().size()) i = 0;
    }
    state.counters["sentences/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EnglishSentenceRules);

/// The peak resident memory of the process so far, in KiB, after `reset_peak` the peak since.
long peakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

/// The sentences over `bytes`: in paragraphs of eight, or, `uncut`, one run joined by " and ",
/// where no sentence end before a capital or line break lets the driver cut the text.
void BM_EnglishLongText(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const bool uncut = state.range(1) == 1;
    state.SetLabel(uncut ? "one uncut run" : "paragraphs");
    std::string text;
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        text += written()[i % written().size()];
        text += uncut ? " and " : i % 8 == 7 ? "\n" : " ";
    }
    textnorm_free_string(textnorm_tn_fst("load", "en"));
    reset_peak();
    const long before = residentKiB();
    for (auto _ : state) {
        char* result = textnorm_tn_fst(text.c_str(), "en");
        benchmark::DoNotOptimize(result);
        textnorm_free_string(result);
    }
    state.counters["peak MB over resident"] = double(peakKiB() - before) / 1024.0;
    state.counters["bytes/s"] = benchmark::Counter(double(bytes) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EnglishLongText)
    ->Args({10'000, 0})
    ->Args({100'000, 0})
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_BuildEnglishGrammars(benchmark::State& state) {
    namespace g = textnorm::grammars;
    g::set_table_root(TEXTNORM_GRAMMAR_SOURCES);
    reset_peak();
    const long before = residentKiB();
    const std::clock_t cpu = std::clock();
    std::size_t states = 0;
    for (auto _ : state) {
        for (const auto& build : {g::en::classify, g::en::verbalize, g::en::post})
            states += static_cast<std::size_t>(g::finished(build()).NumStates());
    }
    state.counters["CPU s"] = double(std::clock() - cpu) / CLOCKS_PER_SEC / double(state.iterations());
    state.counters["peak MB over resident"] = double(peakKiB() - before) / 1024.0;
    state.counters["states"] = double(states) / double(state.iterations());
}
BENCHMARK(BM_BuildEnglishGrammars)->Iterations(1)->Unit(benchmark::kSecond);
/// Hindi, Japanese and Chinese sentences of about fifty characters, each with a few numbers.
const std::vector<const char*>& sentencesOf(const std::string& language) {
    static const std::map<std::string, std::vector<const char*>> all = {
        {"hi",
         {"मेरे पास 3 बिल्लियाँ हैं और बैंक में ₹500 जमा हैं।", "ट्रेन 05/03/2024 को 3:30 बजे दिल्ली से 250 km दूर थी।",
          "इस साल कीमतें 12.5% बढ़ीं और किराया ₹1,00,000 हो गया।", "कल तापमान -3°C था, आज 25°C है और हवा तेज़ है।",
          "मुझे 9876543210 पर कॉल करें या 15 अगस्त 1947 याद रखें।"}},
        {"ja",
         {"2024年3月5日14:30に駅前の店で500円払いました。", "猫が3匹と犬が2匹いて、毎日1.5kgの餌を食べます。",
          "会議は10:00から、参加者は約50%、予算は¥1,280,000です。", "電話番号は090-1234-5678で、気温は-3℃でした。",
          "東京から大阪まで約500kmあり、新幹線で2時間30分です。"}},
        {"zh",
         {"2024年3月5日14:30，我在商店付了12.5元买水果。", "他买了2本书和3支笔，一共花了¥58.50左右。",
          "今年公司收入增长了50%，达到100000001元。", "请拨打13812345678联系，今天气温-3℃左右。",
          "从北京到上海约1200km，高铁需要4小时30分钟。"}},
    };
    return all.at(language);
}

/// Reads the sentences one after the other through the language's grammars, loaded before the
/// timing starts, and counts sentences a second.
void readSentences(benchmark::State& state, const char* language, const std::vector<const char*>& sentences) {
    state.SetLabel(language);
    textnorm_free_string(textnorm_tn_fst("load", language));
    std::size_t i = 0;
    for (auto _ : state) {
        char* result = textnorm_tn_fst(sentences[i], language);
        benchmark::DoNotOptimize(result);
        textnorm_free_string(result);
        if (++i == sentences.size()) i = 0;
    }
    state.counters["sentences/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_AsianSentence(benchmark::State& state) {
    static const char* const codes[] = {"hi", "ja", "zh"};
    const char* language = codes[state.range(0)];
    readSentences(state, language, sentencesOf(language));
}
BENCHMARK(BM_AsianSentence)->DenseRange(0, 2);

/// German, Spanish and French sentences of about a hundred characters, each with a few numbers.
const std::vector<const char*>& europeanSentencesOf(const std::string& language) {
    static const std::map<std::string, std::vector<const char*>> all = {
        {"de",
         {"Am 5. März 2024 um 14:30 Uhr kostete die Fahrt nach Berlin 12,50 € für 2 Personen mit dem Bus.",
          "Die Temperatur fiel gestern auf -3 °C, und der Wind erreichte im Norden fast 80 km/h am Abend.",
          "Das Unternehmen steigerte den Umsatz um 12 % auf 3,5 Mio. € und stellte 250 neue Leute ein.",
          "Bitte rufen Sie uns unter 030 1234567 an oder schreiben Sie an info@beispiel.de bis zum 1. Mai.",
          "Der 3. Platz ging an ein Team aus Köln, das 1.234 Punkte sammelte und 21 Spiele gewann."}},
        {"es",
         {"El 5 de marzo de 2024 a las 14:30 el billete a Madrid costaba 12,50 € para 2 personas en tren.",
          "La temperatura bajó ayer a -3 °C y el viento alcanzó casi 80 km/h en el norte por la noche.",
          "La empresa aumentó sus ventas un 12 % hasta 3,5 millones y contrató a 250 personas nuevas.",
          "Llame al 912 345 678 o escriba a info@ejemplo.es antes del 1 de mayo para reservar su plaza.",
          "El 3.º puesto fue para un equipo de Sevilla que sumó 1.234 puntos y ganó 21 partidos seguidos."}},
        {"fr",
         {"Le 5 mars 2024 à 14h30, le billet pour Lyon coûtait 12,50 € pour 2 personnes dans le train.",
          "La température est tombée hier à -3 °C et le vent a atteint presque 80 km/h dans le nord.",
          "L'entreprise a augmenté ses ventes de 12 % à 3,5 millions et a embauché 250 nouvelles personnes.",
          "Appelez le 01 23 45 67 89 ou écrivez à info@exemple.fr avant le 1er mai pour réserver une place.",
          "La 3e place est revenue à une équipe de Lille qui a marqué 1 234 points et gagné 21 matchs."}},
    };
    return all.at(language);
}

void BM_EuropeanSentence(benchmark::State& state) {
    static const char* const codes[] = {"de", "es", "fr"};
    const char* language = codes[state.range(0)];
    readSentences(state, language, europeanSentencesOf(language));
}
BENCHMARK(BM_EuropeanSentence)->DenseRange(0, 2);

// MARK: - One megabyte of each language

/// The language's sentences: the corpus for English, the short sentences for the others.
std::vector<std::string> plainSentencesOf(const std::string& language) {
    if (language == "en") return written();
    std::vector<std::string> out;
    if (language == "hi" || language == "ja" || language == "zh") {
        for (const char* sentence : sentencesOf(language)) out.emplace_back(sentence);
    } else {
        for (const char* sentence : europeanSentencesOf(language)) out.emplace_back(sentence);
    }
    return out;
}

/// About a megabyte of one kind of text: the sentences in paragraphs of eight, the same
/// sentences with every space taken out and nothing between them, full-width digits, or as
/// many ASCII digits (a third of a megabyte: the reference the full-width digits are compared
/// with).
std::string megabyteOf(const std::string& language, int kind) {
    const std::size_t kBytes = kind == 3 ? 1'000'000 / 3 : 1'000'000;
    const std::vector<std::string> sentences = plainSentencesOf(language);
    std::string text;
    text.reserve(kBytes + 256);
    for (std::size_t i = 0; text.size() < kBytes; ++i) {
        const std::string& sentence = sentences[i % sentences.size()];
        switch (kind) {
            case 0:
                text += sentence;
                text += i % 8 == 7 ? "\n" : " ";
                break;
            case 1:
                for (const char c : sentence)
                    if (c != ' ') text += c;
                break;
            case 2: text += "\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17\uFF18\uFF19\uFF10"; break;
            default: text += "1234567890"; break;
        }
    }
    return text;
}

/// One call over a megabyte of the language's text, once its grammars are loaded: its seconds
/// and the peak resident memory of the process during the call.
void BM_LanguageMegabyte(benchmark::State& state) {
    static const char* const codes[] = {"de", "en", "es", "fr", "hi", "ja", "zh"};
    static const char* const kinds[] = {"plain text", "no spaces", "full-width digits", "ASCII digits"};
    const char* language = codes[state.range(0)];
    const int kind = static_cast<int>(state.range(1));
    state.SetLabel(std::string(language) + ", " + kinds[kind]);
    const std::string text = megabyteOf(language, kind);
    textnorm_free_string(textnorm_tn_fst("load", language));
    reset_peak();
    const long before = residentKiB();
    std::size_t spoken = 0;
    for (auto _ : state) {
        char* result = textnorm_tn_fst(text.c_str(), language);
        spoken = result != nullptr ? std::strlen(result) : 0;
        benchmark::DoNotOptimize(result);
        textnorm_free_string(result);
    }
    state.counters["peak RSS MB"] = double(peakKiB()) / 1024.0;
    state.counters["peak MB over resident"] = double(peakKiB() - before) / 1024.0;
    state.counters["input bytes"] = double(text.size());
    state.counters["output bytes"] = double(spoken);
}
BENCHMARK(BM_LanguageMegabyte)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 6, 1), benchmark::CreateDenseRange(0, 3, 1)})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

struct StageTimes {
    double compose = 0, connect = 0, epsilons = 0, path = 0;
};

double seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

/// The engine's steps on one text, each timed.
std::optional<std::string> staged(const tfst::Grammar& grammar, std::string_view text, StageTimes& times) {
    const auto t0 = Clock::now();
    const ::fst::StdVectorFst input = tfst::engine::acceptor(text);
    ::fst::StdVectorFst composed(::fst::StdComposeFst(input, grammar.transducer));
    const auto t1 = Clock::now();
    ::fst::Connect(&composed);
    const auto t2 = Clock::now();
    times.compose += seconds(t0, t1);
    times.connect += seconds(t1, t2);
    if (composed.NumStates() == 0) return std::nullopt;
    ::fst::RmEpsilon(&composed);
    const auto t3 = Clock::now();
    auto out = tfst::engine::best_output(composed);
    const auto t4 = Clock::now();
    times.epsilons += seconds(t2, t3);
    times.path += seconds(t3, t4);
    return out;
}

struct English {
    const tfst::Grammar& classify = tfst::en::CLASSIFY.get();
    const tfst::Grammar& verbalize = tfst::en::VERBALIZE.get();
    const tfst::Grammar& post = tfst::en::POST.get();
};

const English& english() {
    static const English grammars;
    return grammars;
}

// Every grammar run of the driver for one sentence (classify, each token's candidates, post),
// composed by OpenFst, trimmed and freed of epsilons, each step timed: the reference for the
// engine's search, which builds no composed transducer. The rest of the driver (tag reading,
// joining, repair) is left out.
void BM_EnglishStageShares(benchmark::State& state) {
    const English& en = english();
    StageTimes times;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto tagged = staged(en.classify, written()[i], times);
        std::string joined;
        if (tagged) {
            for (const tfst::Field& token : tfst::TagParser(*tagged).fields()) {
                for (const std::string& candidate : tfst::driver::permute({token})) {
                    if (auto out = staged(en.verbalize, candidate, times)) {
                        joined += *out + " ";
                        break;
                    }
                }
            }
            benchmark::DoNotOptimize(staged(en.post, joined, times));
        }
        if (++i == written().size()) i = 0;
    }
    const double total = times.compose + times.connect + times.epsilons + times.path;
    state.counters["compose %"] = 100 * times.compose / total;
    state.counters["connect %"] = 100 * times.connect / total;
    state.counters["rmepsilon %"] = 100 * times.epsilons / total;
    state.counters["shortest path %"] = 100 * times.path / total;
    state.counters["sentences/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EnglishStageShares);

// One grammar run on a short text: the fixed cost that every token of a sentence pays.
void BM_EnglishVerbalizeOneName(benchmark::State& state) {
    const tfst::Grammar& verbalize = english().verbalize;
    for (auto _ : state) benchmark::DoNotOptimize(tfst::engine::apply(verbalize, " tokens { name: \"a\"  } "));
}
BENCHMARK(BM_EnglishVerbalizeOneName);

void BM_EnglishClassifyOneWord(benchmark::State& state) {
    const tfst::Grammar& classify = english().classify;
    for (auto _ : state) benchmark::DoNotOptimize(tfst::engine::apply(classify, "a"));
}
BENCHMARK(BM_EnglishClassifyOneWord);

void BM_EnglishClassifySentence(benchmark::State& state) {
    const tfst::Grammar& classify = english().classify;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tfst::engine::apply(classify, written()[i]));
        if (++i == written().size()) i = 0;
    }
}
BENCHMARK(BM_EnglishClassifySentence);

/// The composed, trimmed, epsilon-free transducers of every grammar run of the corpus.
const std::vector<::fst::StdVectorFst>& composedCorpus() {
    static const std::vector<::fst::StdVectorFst> all = [] {
        const English& en = english();
        std::vector<::fst::StdVectorFst> out;
        const auto add = [&](const tfst::Grammar& grammar, std::string_view text) {
            const ::fst::StdVectorFst input = tfst::engine::acceptor(text);
            ::fst::StdVectorFst composed(::fst::StdComposeFst(input, grammar.transducer));
            ::fst::Connect(&composed);
            if (composed.NumStates() == 0) return false;
            ::fst::RmEpsilon(&composed);
            out.push_back(std::move(composed));
            return true;
        };
        for (const std::string& sentence : written()) {
            add(en.classify, sentence);
            const auto tagged = tfst::engine::apply(en.classify, sentence);
            if (!tagged) continue;
            for (const tfst::Field& token : tfst::TagParser(*tagged).fields())
                for (const std::string& candidate : tfst::driver::permute({token}))
                    if (add(en.verbalize, candidate)) break;
        }
        return out;
    }();
    return all;
}

std::optional<std::string> openfstBest(const ::fst::StdVectorFst& composed) {
    ::fst::StdVectorFst path;
    ::fst::ShortestPath(composed, &path);
    if (path.Start() == ::fst::kNoStateId) return std::nullopt;
    std::string bytes;
    for (auto state = path.Start(); path.NumArcs(state) > 0;) {
        ::fst::ArcIterator<::fst::StdVectorFst> arc(path, state);
        if (arc.Value().olabel != 0) bytes.push_back(static_cast<char>(arc.Value().olabel & 0xFF));
        state = arc.Value().nextstate;
    }
    if (bytes.empty()) return std::nullopt;
    return bytes;
}

void BM_CheapestPath(benchmark::State& state) {
    const bool ours = state.range(0) == 0;
    state.SetLabel(ours ? "ours" : "OpenFst ShortestPath");
    const auto& corpus = composedCorpus();
    std::size_t agree = 0;
    for (const auto& composed : corpus) agree += tfst::engine::best_output(composed) == openfstBest(composed) ? 1 : 0;
    std::size_t i = 0;
    for (auto _ : state) {
        if (ours) {
            benchmark::DoNotOptimize(tfst::engine::best_output(corpus[i]));
        } else {
            benchmark::DoNotOptimize(openfstBest(corpus[i]));
        }
        if (++i == corpus.size()) i = 0;
    }
    state.counters["transducers"] = double(corpus.size());
    state.counters["same output %"] = 100.0 * double(agree) / double(corpus.size());
}
BENCHMARK(BM_CheapestPath)->Arg(0)->Arg(1);

// MARK: - Field orders

void BM_FiveFieldToken(benchmark::State& state) {
    const bool preserved = state.range(0) == 1;
    state.SetLabel(preserved ? "preserve_order" : "all orders");
    std::vector<tfst::Field> fields;
    for (const char* key : {"a", "b", "c", "d", "e"}) fields.push_back({key, std::string("v")});
    if (preserved) fields.push_back({"preserve_order", tfst::OrderMarker{}});
    const std::vector<tfst::Field> token{{"tokens", std::vector<tfst::Field>{{"measure", fields}}}};
    const tfst::Grammar& verbalize = english().verbalize;
    std::size_t candidates = 0;
    for (auto _ : state) {
        const auto texts = tfst::driver::permute(token);
        candidates = texts.size();
        // The verbalizer accepts none of them, so every candidate is tried.
        for (const std::string& text : texts) benchmark::DoNotOptimize(tfst::engine::apply(verbalize, text));
    }
    state.counters["candidates"] = double(candidates);
}
BENCHMARK(BM_FiveFieldToken)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
