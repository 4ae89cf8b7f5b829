// The shipped English lexicon, made from Debian's CMU pronouncing dictionary by
// scripts/luxtts-lexicon/generate.py, and the hand-written tables of the aux file.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "TegloAudio/TTS/LuxTts/G2p/LuxTtsG2p.hpp"

namespace teglo {
namespace luxtts_lexicon_tests {

const LuxTtsG2p& shipped() {
    static const LuxTtsG2p g2p;
    return g2p;
}

/// The citation form of a word: how it sounds said on its own.
std::string citation(const LuxTtsG2p::Row& row) { return row.final.value_or(row.mid); }

/// What espeak-ng says for one word, in IPA.
std::string espeak(const std::string& word) {
    const std::string command = "espeak-ng -q --ipa -v en-us '" + word + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string out;
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get())) out += buffer.data();
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    return out;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

/// Both alphabets brought to one: espeak's symbols for the same sounds, length marks and flaps
/// (which only say how a "t" is said between vowels) dropped, and the stress marks kept or not.
std::string comparable(std::string ipa, bool keepPrimaryStress) {
    const std::pair<const char*, const char*> same[] = {
        {"n\u0329", "\u0259n"}, {"l\u0329", "\u0259l"}, {"\u0250", "\u0259"}, {"\u1d7b", "\u026a"},
        {"\u0294", "t"},        {"\u027e", "t"},        {"\u02d0", ""},         {"\u0254\u0279", "o\u0279"},
        {"\u025c\u0279", "\u025c"}, {"\u02cc", ""},
    };
    for (const auto& [from, to] : same) replaceAll(ipa, from, to);
    if (!keepPrimaryStress) replaceAll(ipa, "\u02c8", "");
    return ipa;
}

TEST(LuxTtsLexicon, EverydayWordsComeFromTheLexicon) {
    const auto& g2p = shipped();
    EXPECT_GE(g2p.entries().size(), 120000u);
    struct Case { const char* word; const char* pronunciation; };
    const Case cases[] = {
        {"quick", "kwˈɪk"},       {"brown", "bɹˈaʊn"},     {"meeting", "mˈiːɾɪŋ"},
        {"engineering", "ˌɛndʒənˈɪɹɪŋ"}, {"account", "əkˈaʊnt"}, {"information", "ˌɪnfɚmˈeɪʃən"},
        {"photography", "fətˈɑːɡɹəfi"}, {"important", "ɪmpˈɔːɹɾənt"}, {"government", "ɡˈʌvɚmənt"},
        {"four", "fˈoːɹ"},        {"water", "wˈɔːɾɚ"},     {"Account", "əkˈaʊnt"},
        // Stress the dictionary's marks decide where no rule of spelling would: the first
        // syllable of "another", "umbrella" and "hotel" is weak, "Monday" is stressed at the
        // start, and long words keep their secondary stress.
        {"another", "ənˈʌðɚ"},          {"already", "ɔːlɹˈɛdi"},    {"umbrella", "əmbɹˈɛlə"},
        {"october", "ɑːktˈoʊbɚ"},       {"guitar", "ɡɪtˈɑːɹ"},      {"hotel", "hoʊtˈɛl"},
        {"monday", "mˈʌndi"},           {"piano", "piˈænoʊ"},       {"return", "ɹɪtˈɜːn"},
        {"understand", "ˌʌndɚstˈænd"},  {"examination", "ɪɡzˌæmənˈeɪʃən"},
        {"aardvark", "ˈɑːɹdvˌɑːɹk"},
        // A one-syllable word whose other reading has two syllables keeps its own reading.
        {"spring", "spɹˈɪŋ"},           {"learned", "lˈɜːnd"},
    };
    for (const auto& c : cases) {
        const auto* row = g2p.lookup(c.word);
        ASSERT_NE(row, nullptr) << c.word;
        EXPECT_EQ(row->mid, c.pronunciation) << c.word;
    }
    EXPECT_EQ(g2p.phonemize("The quick brown fox joins the engineering meeting."),
              "ðə kwˈɪk bɹˈaʊn fˈɑːks dʒˈɔɪnz ðɪ ˌɛndʒənˈɪɹɪŋ mˈiːɾɪŋ.")
        << "no word of the sentence is spelled";
}

TEST(LuxTtsLexicon, AgreesWithEspeakOnCommonWordsAndNames) {
    const std::vector<std::string> words = {
        "the", "be", "to", "of", "and", "a", "in", "that", "have", "it", "for", "not", "on", "with", "he", "as",
        "you", "do", "at", "this", "but", "his", "by", "from", "they", "we", "say", "her", "she", "or", "an",
        "will", "my", "one", "all", "would", "there", "their", "what", "so", "up", "out", "if", "about", "who",
        "get", "which", "go", "me", "when", "make", "can", "like", "time", "no", "just", "him", "know", "take",
        "people", "into", "year", "your", "good", "some", "could", "them", "see", "other", "than", "then", "now",
        "look", "only", "come", "its", "over", "think", "also", "back", "after", "two", "how", "our", "work",
        "first", "well", "way", "even", "new", "want", "because", "any", "these", "give", "day", "most", "us",
        "question", "family",
    };
    const std::vector<std::string> names = {
        "james", "john", "mary", "robert", "michael", "william", "david", "richard", "joseph", "thomas",
        "charles", "linda", "patricia", "jennifer", "elizabeth", "susan", "margaret", "london", "chicago", "boston",
    };
    ASSERT_EQ(words.size(), 100u);
    ASSERT_EQ(names.size(), 20u);
    const auto& g2p = shipped();
    struct Tally { int sounds = 0, stress = 0, total = 0; };
    const auto compare = [&](const std::vector<std::string>& list, Tally& tally) {
        for (const auto& word : list) {
            const auto* row = g2p.lookup(word);
            ASSERT_NE(row, nullptr) << word;
            const auto reference = espeak(word);
            ASSERT_FALSE(reference.empty()) << "espeak-ng (scripts/install-deps) says nothing for " << word;
            const auto ours = citation(*row);
            ++tally.total;
            if (comparable(ours, false) == comparable(reference, false)) ++tally.sounds;
            else std::cout << "  " << word << ": " << ours << " / espeak " << reference << "\n";
            if (comparable(ours, true) == comparable(reference, true)) ++tally.stress;
        }
    };
    Tally common, named;
    ASSERT_NO_FATAL_FAILURE(compare(words, common));
    ASSERT_NO_FATAL_FAILURE(compare(names, named));
    std::cout << "agreement with espeak-ng: common words " << common.sounds << "/" << common.total
              << " (with stress " << common.stress << "), names " << named.sounds << "/" << named.total
              << " (with stress " << named.stress << ")\n";
    EXPECT_GE(common.sounds, 85);
    EXPECT_GE(common.stress, 80);
    EXPECT_GE(named.sounds, 15);
    EXPECT_GE(named.stress, 15);
}

TEST(LuxTtsLexicon, HandWrittenPositionVariants) {
    const auto& g2p = shipped();
    struct Case {
        const char* word;
        const char* mid;
        std::optional<std::string> final, unstr, vowel;
    };
    const Case cases[] = {
        {"the", "ðə", "ðˈə", std::nullopt, "ðɪ"},
        {"a", "ɐ", "ˈeɪ", std::nullopt, std::nullopt},
        {"to", "tə", "tˈuː", std::nullopt, "tʊ"},
        {"of", "ʌv", "ˈʌv", "əv", std::nullopt},
        {"and", "ænd", "ˈænd", "ənd", std::nullopt},
        {"for", "fɔːɹ", "fˈɔːɹ", "fɚ", std::nullopt},
        {"from", "fɹʌm", "fɹˈʌm", "fɹəm", std::nullopt},
        {"can", "kæn", "kˈæn", "kən", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto* row = g2p.lookup(c.word);
        ASSERT_NE(row, nullptr) << c.word;
        EXPECT_EQ(row->mid, c.mid) << c.word;
        EXPECT_EQ(row->final, c.final) << c.word;
        EXPECT_EQ(row->unstr, c.unstr) << c.word;
        EXPECT_EQ(row->vowel, c.vowel) << c.word;
    }
    // A one-syllable dictionary word with a reduced second pronunciation gets both as variants.
    const auto* them = g2p.lookup("them");
    ASSERT_NE(them, nullptr);
    EXPECT_EQ(them->unstr, "ðəm");
}

TEST(LuxTtsLexicon, HomographsFollowTheWordBefore) {
    const auto& g2p = shipped();
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        {"to read", "ɹˈiːd"},          {"had read", "ɹˈɛd"},         {"I live", "lˈɪv"},
        {"a live", "lˈaɪv"},           {"to lead", "lˈiːd"},         {"the lead", "lˈɛd"},
        {"has lead", "lˈɛd"},          {"to record", "ɹɪkˈoːɹd"},    {"the record", "ɹˈɛkɚd"},
        {"we project", "pɹədʒˈɛkt"},   {"the project", "pɹˈɑːdʒɛkt"}, {"to wind", "wˈaɪnd"},
        {"the wind", "wˈɪnd"},         {"to close", "klˈoʊz"},       {"the close", "klˈoʊs"},
        {"will increase", "ɪnkɹˈiːs"}, {"an increase", "ˈɪnkɹiːs"},  {"the minute", "mˈɪnɪt"},
        // Pairs taken from the pronouncing dictionary's nouns and verbs.
        {"to conflict", "kənflˈɪkt"},  {"the conflict", "kˈɑːnflɪkt"}, {"to insert", "ɪnsˈɜːt"},
        {"the insert", "ˈɪnsɚt"},      {"will transport", "tɹænspˈɔːɹt"}, {"the transport", "tɹˈænspɔːɹt"},
    };
    for (const auto& c : cases) {
        const auto phonemes = g2p.phonemizeNormalized(c.text);
        EXPECT_NE(phonemes.find(c.expected), std::string::npos) << c.text << " -> " << phonemes;
    }
}

}  // namespace luxtts_lexicon_tests
}  // namespace teglo
