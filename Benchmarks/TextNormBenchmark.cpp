// The text normalisation library: sentences per second of the two sentence functions over 200
// spoken and 200 written sentences of about 15 words, beside the floor of the same sentences
// (pretokenized and put back together, no class asked); a user-rule lookup with 1,000 rules on
// 1 and on 8 threads; and the toolkit wrapper's masking with the scripted tagger beside a plain
// call of the library on the same sentences. Per spoken-form class on long inputs: the
// electronic class on a 200-character web address, the measure class on a span that no unit
// key ends (every key is tried), the address class on a 12-token address. The two sentence
// functions on the tables of dictated and news-like sentences that the tests check, and on a
// text of 1 MB made of those sentences in one call.

#include <benchmark/benchmark.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/ITN/TextNormalizer.hpp"
#include "TegloPlatform/Language/ScriptedLexicalTagger.hpp"
#include "custom_rules/CustomRules.hpp"
#include "itn/en/Classes.hpp"
#include "lib/Pretokenizer.hpp"
#include "lib/SentenceNormalizer.hpp"
#include "tn/en/Classes.hpp"
#include "textnorm.h"

namespace {

std::vector<std::string> sentences(const char* file) {
    std::vector<std::string> lines;
    std::ifstream in(std::string(DAXEL_TEXTNORM_FIXTURES) + "/" + file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    if (lines.empty()) throw std::runtime_error(std::string("no sentences in ") + file);
    return lines;
}

const std::vector<std::string>& spoken() {
    static const std::vector<std::string> lines = sentences("spoken-sentences.txt");
    return lines;
}

const std::vector<std::string>& written() {
    static const std::vector<std::string> lines = sentences("written-sentences.txt");
    return lines;
}

/// The first column of a table of cases, one "input<TAB>expected" a line.
std::vector<std::string> tableInputs(const char* file) {
    std::vector<std::string> inputs;
    for (const std::string& line : sentences(file)) inputs.push_back(line.substr(0, line.find('\t')));
    return inputs;
}

const std::vector<std::string>& spokenTable() {
    static const std::vector<std::string> lines = tableInputs("spoken-to-written.tsv");
    return lines;
}

const std::vector<std::string>& writtenTable() {
    static const std::vector<std::string> lines = tableInputs("written-to-spoken.tsv");
    return lines;
}

/// The sentences one after another, a line each, up to 1 MB.
std::string megabyteOf(const std::vector<std::string>& corpus) {
    std::string text;
    for (std::size_t i = 0; text.size() < (1u << 20); ++i) text += corpus[i % corpus.size()] + "\n";
    return text;
}

template <class Call>
void perSentence(benchmark::State& state, const std::vector<std::string>& corpus, Call call) {
    std::size_t i = 0;
    for (auto _ : state) {
        call(corpus[i]);
        if (++i == corpus.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["sentences/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void callAndFree(char* result) {
    benchmark::DoNotOptimize(result);
    textnorm_free_string(result);
}

void floorOf(const std::string& sentence) {
    std::string out;
    for (const auto& p : textnorm::pretokenize(sentence)) textnorm::push_detokenized(out, p.separator, p.text);
    benchmark::DoNotOptimize(out);
}

void BM_NormalizeSentence(benchmark::State& state) {
    perSentence(state, spoken(), [](const std::string& s) { callAndFree(textnorm_normalize_sentence(s.c_str())); });
}
BENCHMARK(BM_NormalizeSentence);

void BM_NormalizeSentenceFloor(benchmark::State& state) { perSentence(state, spoken(), floorOf); }
BENCHMARK(BM_NormalizeSentenceFloor);

void BM_TnNormalizeSentence(benchmark::State& state) {
    perSentence(state, written(), [](const std::string& s) { callAndFree(textnorm_tn_normalize_sentence(s.c_str())); });
}
BENCHMARK(BM_TnNormalizeSentence);

void BM_TnNormalizeSentenceFloor(benchmark::State& state) { perSentence(state, written(), floorOf); }
BENCHMARK(BM_TnNormalizeSentenceFloor);

void BM_NormalizeSentenceTable(benchmark::State& state) {
    perSentence(state, spokenTable(), [](const std::string& s) { callAndFree(textnorm_normalize_sentence(s.c_str())); });
}
BENCHMARK(BM_NormalizeSentenceTable);

void BM_TnNormalizeSentenceTable(benchmark::State& state) {
    perSentence(state, writtenTable(), [](const std::string& s) { callAndFree(textnorm_tn_normalize_sentence(s.c_str())); });
}
BENCHMARK(BM_TnNormalizeSentenceTable);

void BM_NormalizeSentenceMegabyte(benchmark::State& state) {
    const std::string text = megabyteOf(spokenTable());
    for (auto _ : state) callAndFree(textnorm_normalize_sentence(text.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NormalizeSentenceMegabyte)->Iterations(1)->Unit(benchmark::kSecond);

void BM_TnNormalizeSentenceMegabyte(benchmark::State& state) {
    const std::string text = megabyteOf(writtenTable());
    for (auto _ : state) callAndFree(textnorm_tn_normalize_sentence(text.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TnNormalizeSentenceMegabyte)->Iterations(1)->Unit(benchmark::kSecond);

// The span search with the user rules alone (an empty store), beside all classes above.
void BM_NormalizeSentenceRulesOnly(benchmark::State& state) {
    textnorm_clear_rules();
    static const textnorm::ClassTable rulesOnly{textnorm::itn_sentence_classes().front()};
    perSentence(state, spoken(), [](const std::string& s) {
        benchmark::DoNotOptimize(textnorm::normalize_sentence_with(rulesOnly, s, 16, {}));
    });
}
BENCHMARK(BM_NormalizeSentenceRulesOnly);

// Single classes on typical spans; a sentence start asks about 16 spans of 13 classes.
template <class Parse>
void perSpan(benchmark::State& state, std::string_view span, Parse parse) {
    for (auto _ : state) benchmark::DoNotOptimize(parse(span));
    state.counters["spans/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_WordsToNumberNineWords(benchmark::State& state) {
    perSpan(state, "nine hundred ninety nine million eight hundred eighty eight", textnorm::itn::en::cardinal::words_to_number);
}
BENCHMARK(BM_WordsToNumberNineWords);

void BM_MeasureWithoutUnit(benchmark::State& state) {
    perSpan(state, "the quick brown fox jumps over", textnorm::itn::en::measure::parse);
}
BENCHMARK(BM_MeasureWithoutUnit);

void BM_DateClass(benchmark::State& state) {
    perSpan(state, "March third nineteen ninety nine", textnorm::itn::en::date::parse);
}
BENCHMARK(BM_DateClass);

void BM_DateClassNoDate(benchmark::State& state) {
    perSpan(state, "the quick brown fox jumps over", textnorm::itn::en::date::parse);
}
BENCHMARK(BM_DateClassNoDate);

void BM_TimeClass(benchmark::State& state) {
    perSpan(state, "half past seven in the evening", textnorm::itn::en::time::parse);
}
BENCHMARK(BM_TimeClass);

void BM_TimeClassNoTime(benchmark::State& state) {
    perSpan(state, "the quick brown fox jumps over", textnorm::itn::en::time::parse);
}
BENCHMARK(BM_TimeClassNoTime);
template <class Parse>
void perCall(benchmark::State& state, const std::string& text, Parse parse) {
    for (auto _ : state) benchmark::DoNotOptimize(parse(text));
    state.SetItemsProcessed(state.iterations());
}

void BM_TnElectronicLongAddress(benchmark::State& state) {
    std::string url = "https://www.nvidiadeveloper.example.com/cuda/earlyaccess";
    while (url.size() < 190) url += "/section42_page-notes";
    url.resize(190);
    url += "/index.html";
    perCall(state, url, textnorm::tn::en::electronic::parse);
}
BENCHMARK(BM_TnElectronicLongAddress);

void BM_TnMeasureNoKeyEnds(benchmark::State& state) {
    perCall(state, "12 345 678 the quick brown fox jumps lazily", textnorm::tn::en::measure::parse);
}
BENCHMARK(BM_TnMeasureNoKeyEnds);

void BM_TnAddressTwelveTokens(benchmark::State& state) {
    perCall(state, "1600 NW 5th Old Mill Pkwy, Springfield, IL 62704 USA", textnorm::tn::en::address::parse);
}
BENCHMARK(BM_TnAddressTwelveTokens);

// 1,000 rules "spoken phrase <k>" -> "P<k>"; half the lookups hit, half miss.
void thousandRules() {
    static const bool made = [] {
        textnorm::custom_rules::clear_rules();
        for (int k = 0; k < 1000; ++k)
            textnorm::custom_rules::add_rule("Spoken Phrase " + std::to_string(k), "P" + std::to_string(k));
        return true;
    }();
    benchmark::DoNotOptimize(made);
}

void BM_RuleLookup(benchmark::State& state) {
    thousandRules();
    const std::vector<std::string> phrases = {"spoken phrase 17", "SPOKEN PHRASE 999", "spoken phrase 1000",
                                              "no such phrase"};
    std::size_t i = static_cast<std::size_t>(state.thread_index());
    for (auto _ : state) {
        benchmark::DoNotOptimize(textnorm::custom_rules::parse(phrases[i % phrases.size()]));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RuleLookup)->Threads(1)->Threads(8)->UseRealTime();

// The lookup's work outside the lock: lower-casing and trimming the same phrases.
void BM_RuleLookupKeyOnly(benchmark::State& state) {
    const std::vector<std::string> phrases = {"spoken phrase 17", "SPOKEN PHRASE 999", "spoken phrase 1000",
                                              "no such phrase"};
    std::size_t i = static_cast<std::size_t>(state.thread_index());
    for (auto _ : state) {
        const std::string lowered = daxel::Text::lowercased(phrases[i % phrases.size()]);
        benchmark::DoNotOptimize(daxel::Text::trimmingWhiteSpace(lowered));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RuleLookupKeyOnly)->Threads(1)->Threads(8)->UseRealTime();

void BM_NormalizeSentenceWithThousandRules(benchmark::State& state) {
    thousandRules();
    perSentence(state, spoken(), [](const std::string& s) { callAndFree(textnorm_normalize_sentence(s.c_str())); });
}
BENCHMARK(BM_NormalizeSentenceWithThousandRules)->Threads(1)->Threads(8)->UseRealTime();

// Sentences with one or two ambiguous words each.
const std::vector<std::string>& ambiguous() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        const char* words[] = {"dot", "dash", "slash", "period", "percent", "colon", "plus", "hash", "pipe"};
        std::size_t k = 0;
        for (const auto& s : spoken()) {
            out.push_back(s + " with a " + words[k % 9] + " and one " + words[(k + 4) % 9]);
            ++k;
        }
        return out;
    }();
    return texts;
}

void BM_WrapperMaskedSentence(benchmark::State& state) {
    textnorm::custom_rules::clear_rules();
    using teglo::LexicalClass;
    const teglo::TextNormalizer normalizer(teglo::ScriptedLexicalTagger::factory(
        {{"dot", LexicalClass::noun}, {"dash", LexicalClass::verb}, {"slash", LexicalClass::other},
         {"period", LexicalClass::noun}, {"percent", LexicalClass::adjective}}));
    perSentence(state, ambiguous(), [&](const std::string& s) { benchmark::DoNotOptimize(normalizer.normalizeSentence(s)); });
}
BENCHMARK(BM_WrapperMaskedSentence);

void BM_WrapperPlainCall(benchmark::State& state) {
    textnorm::custom_rules::clear_rules();
    perSentence(state, ambiguous(), [](const std::string& s) { callAndFree(textnorm_normalize_sentence(s.c_str())); });
}
BENCHMARK(BM_WrapperPlainCall);

}  // namespace

BENCHMARK_MAIN();
