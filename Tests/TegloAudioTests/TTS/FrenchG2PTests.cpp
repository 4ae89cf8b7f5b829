#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/French/FrenchG2P.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/French/FrenchPhonology.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/French/FrenchSpelling.hpp"

namespace teglo {
namespace {

namespace FP = FrenchPhonology;

/// A few words in the lexicon's transcription; "héros" begins with an aspirated h.
ZivuvoDuzLexicon frenchLexicon() {
    ZivuvoDuzLexicon lexicon;
    lexicon.lower = {{"bonjour", "bɔ̃ʒuʁ"}, {"le", "lə"},     {"monde", "mɔ̃d"},  {"chat", "ʃa"},  {"homme", "ɔm"},
                     {"les", "le"},        {"amis", "ami"},  {"héros", "eʁo"},  {"a", "a"},      {"il", "il"},
                     {"prends", "pʁɑ̃"},    {"aujourd'hui", "oʒuʁdɥi"}, {"onu", "ɔny"}, {"tout", "tu"}, {"neuf", "nœf"},
                     {"bon", "bɔ̃"},         {"ami", "ami"},   {"trop", "tʁo"},   {"aimé", "eme"}, {"grand", "ɡʁɑ̃"},
                     {"arc", "aʁk"},        {"en", "ɑ̃"},      {"ciel", "sjɛl"},  {"stressé", "stʁɛsˈe"}};
    lexicon.hAspireWords = {"héros"};
    return lexicon;
}

FP::Lookup lexiconLookup(const ZivuvoDuzLexicon& lexicon) {
    return [&lexicon](const std::string& w) { return FP::lookup(w, lexicon); };
}

TEST(FrenchSpellingTest, ReadsWordsByTheRulesOfFrenchSpelling) {
    // Broad IPA, as a French reader says the words (the transcriptions are the developers' own).
    const std::pair<const char*, const char*> cases[] = {
        // Silent final consonants and clusters, the sounded c r f l, the mute e.
        {"chat", "ʃa"}, {"noir", "nwaʁ"}, {"vingt", "vɛ̃"}, {"deux", "dø"}, {"hôpital", "opital"},
        {"municipale", "mynisipal"}, {"voiture", "vwatyʁ"},
        // -er, -et, -ez; "er" of one syllable.
        {"budget", "bydʒɛ"}, {"parler", "paʁle"}, {"mer", "mɛʁ"}, {"chantez", "ʃɑ̃te"},
        // Vowel digraphs and glides.
        {"jeudi", "ʒødi"}, {"jeune", "ʒœn"}, {"heureux", "øʁø"}, {"château", "ʃɑto"}, {"oiseau", "wazo"},
        {"nuit", "nɥi"}, {"approuvé", "apʁuve"}, {"comité", "kɔmite"}, {"bibliothèque", "bibljɔtɛk"}, {"vie", "vi"},
        // Nasal vowels, and none before a vowel or a doubled n or m.
        {"enfants", "ɑ̃fɑ̃"}, {"jardin", "ʒaʁdɛ̃"}, {"pain", "pɛ̃"}, {"brun", "bʁœ̃"}, {"chien", "ʃjɛ̃"},
        {"championnat", "ʃɑ̃pjɔna"}, {"bonne", "bɔn"}, {"année", "ane"}, {"exemple", "ɛɡzɑ̃pl"},
        // Soft and hard c and g, gn, s between vowels, -tion, qu.
        {"garçon", "ɡaʁsɔ̃"}, {"gagné", "ɡaɲe"}, {"maison", "mɛzɔ̃"}, {"nation", "nasjɔ̃"},
        {"question", "kɛstjɔ̃"},
        // "ill" and "il" after a vowel, and the words that keep /l/.
        {"fille", "fij"}, {"famille", "famij"}, {"ville", "vil"}, {"soleil", "sɔlɛj"}, {"travailler", "tʁavaje"},
        {"grenouille", "ɡʁənuj"},
        // Upper case reads as lower case.
        {"Comité", "kɔmite"}};
    for (const auto& [word, ipa] : cases) EXPECT_EQ(FrenchSpelling::broadIpa(word), ipa) << word;
    EXPECT_EQ(FrenchSpelling::broadIpa(""), "");
}

TEST(FrenchPhonologyTest, StressMarks) {
    struct Case {
        const char* phonemes;
        FP::Stress stress;
        const char* marked;
    };
    const Case cases[] = {
        {"bɔ̃ʒuʁ", FP::Stress::primary, "bɔ̃ʒˈuʁ"}, {"fənɛtʁə", FP::Stress::primary, "fənˈɛtʁə"},
        {"lə", FP::Stress::primary, "lˈə"},         {"ʒuʁ", FP::Stress::secondary, "ʒˌuʁ"},
        {"pst", FP::Stress::primary, "pst"},        {"bɔ̃ʒuʁ", FP::Stress::none, "bɔ̃ʒuʁ"},
    };
    for (const Case& c : cases) EXPECT_EQ(FP::addStress(c.phonemes, c.stress), c.marked) << c.phonemes;
    EXPECT_EQ(FP::stripStress("ˌaˈb"), "ab");
    EXPECT_TRUE(FP::startsWithVowel("ˈami"));
    EXPECT_TRUE(FP::startsWithVowel("wazo"));
    EXPECT_FALSE(FP::startsWithVowel("ˈˌ"));
    EXPECT_FALSE(FP::startsWithVowel("ʃa"));
}

TEST(FrenchPhonologyTest, IpaBroughtIntoTheLexiconStyle) {
    struct Case {
        const char* ipa;
        const char* word;
        const char* phonemes;
    };
    const Case cases[] = {
        {"ʼaʃ", "hache", "aʃ"},          {"gɥi", "gui", "ɡyi"},            // replacements
        {"apsɑ̃", "absent", "absɑ̃"},       // devoicing undone after a written b
        {"pti", "petit", "pəti"},         // schwa restored in the first syllable
        {"dsy", "dessus", "dsy"},         // not before a written s
        {"tɛʁ", "terre", "tɛʁ"},          // not before a doubled letter
        {"bel", "belle", "bɛl"},          // open e before a doubled consonant
        {"teʁas", "terrasse", "tɛʁas"},
        {"medəsɛ̃", "", "medsɛ̃"},         // schwa dropped between single consonants
        {"pɔte", "poterie", "pote"},      // open o in an open syllable before the stress
        {"kɔlɛ", "collez", "kɔlɛ"},       // kept after a written double consonant
        {"pɔʁte", "porter", "pɔʁte"},     // kept in a closed syllable
        {"kɔʁ", "corps", "kɔʁ"},          // the stressed o never changes
        {"pœti", "", "pøti"},
        {"œ̃di", "", "œ̃di"},              // a nasal never changes
        {"nœf", "neuf", "nœf"},
        {"œv", "oeuvre", "øv"},
        {"œv", "œuvre", "œv"},
        {"aɲo", "agneau", "anjo"},        {"montaɲ", "montagne", "montanj"},
        {"tʁija", "", "tʁia"},
        {"kot", "côte", "koːt"},          {"fly", "flûte", "flyː"},
    };
    for (const Case& c : cases) EXPECT_EQ(FP::mapToEspeak(c.ipa, c.word), c.phonemes) << c.ipa << " " << c.word;
}

TEST(FrenchPhonologyTest, LiaisonAndAcronyms) {
    struct Case {
        const char* word;
        const char* phonemes;
        const char* linked;
    };
    const Case cases[] = {
        {"neuf", "nœf", "nœv"},    {"bon", "bɔ̃", "bɔ̃n"},       {"trop", "tʁo", "tʁop"},   {"avis", "avi", "avi"},
        {"grand", "ɡʁɑ̃", "ɡʁɑ̃t"},   {"les", "le", "lez"},        {"six", "sis", "siz"},     {"mots", "mo", "moz"},
        {"parlent", "paʁl", "paʁlt"}, {"petit", "pəti", "pətit"}, {"est", "ɛ", "ɛt"},        {"chat", "ʃa", "ʃa"},
        {"beaucoup", "bokˈu", "bokˈup"}, {"pain", "pɛ̃", "pɛ̃"},   {"", "a", "a"},            {"les", "ˈ", "ˈ"},
    };
    for (const Case& c : cases) EXPECT_EQ(FP::applyLiaison(c.word, c.phonemes), c.linked) << c.word;

    struct Acronym {
        const char* token;
        bool spelled;
    };
    const Acronym acronyms[] = {{"A", false},       {"Y", false},    {"B", true},    {"ONU", false}, {"SNCF", true},
                                {"ABCDEFG", false}, {"sncf", false}, {"123", false}, {"PDG", true}};
    for (const Acronym& a : acronyms) EXPECT_EQ(FP::isSpelledAcronym(a.token), a.spelled) << a.token;
    EXPECT_EQ(FP::spell("sncf"), "ˌɛsˌɛnsˌeˈɛf");
    EXPECT_EQ(FP::spell("é"), "");
    EXPECT_EQ(FP::spell("b3"), "bˈe");
}

TEST(FrenchPhonologyTest, WordPhonemesFromTheLexiconCitationsAndPieces) {
    const ZivuvoDuzLexicon lexicon = frenchLexicon();
    const auto lookup = lexiconLookup(lexicon);
    EXPECT_EQ(FP::wordPhonemes("stressé", FP::Stress::primary, lookup), (FP::WordPhonemes{"stʁɛsˈe", false}))
        << "a lexicon mark is kept for a primary word";
    EXPECT_EQ(FP::wordPhonemes("stressé", FP::Stress::none, lookup), (FP::WordPhonemes{"stʁɛse", false}));
    EXPECT_EQ(FP::wordPhonemes("stressé", FP::Stress::secondary, lookup), (FP::WordPhonemes{"stʁɛsˌe", false}));
    EXPECT_EQ(FP::wordPhonemes("héros", FP::Stress::primary, lookup), (FP::WordPhonemes{"eʁˈo", true}));
    EXPECT_EQ(FP::wordPhonemes("dix", FP::Stress::primary, lookup), (FP::WordPhonemes{"dˈis", false})) << "citation form";
    EXPECT_EQ(FP::wordPhonemes("inconnu", FP::Stress::primary, lookup), (FP::WordPhonemes{}));
    EXPECT_EQ(FP::wordPhonemes("arc-en-ciel", FP::Stress::primary, lookup), (FP::WordPhonemes{"aʁkɑ̃sjˈɛl", false}));
    const FP::Lookup aspirated = [](const std::string&) { return FP::Pronunciation{FP::Ipa{"ʼaʃ"}}; };
    EXPECT_EQ(FP::wordPhonemes("hache", FP::Stress::primary, aspirated), (FP::WordPhonemes{"ˈaʃ", true}));
    EXPECT_EQ(FP::unstressedWords().size(), 107u);
    EXPECT_EQ(FP::secondaryWords().size(), 33u);
    EXPECT_EQ(FP::citationOverrides().size(), 18u);
    EXPECT_EQ(FP::phrases().size(), 5u);
}

TEST(FrenchPhonologyTest, Tokens) {
    using T = FP::Token;
    EXPECT_EQ(FP::tokenize("aujourd'hui peut-être l' homme"),
              (std::vector<T>{{"aujourd'hui", true, false}, {"peut-être", true, true}, {"l'", true, true}, {"homme", true, true}}));
    EXPECT_EQ(FP::tokenize("mp3 x_y 50 %!"),
              (std::vector<T>{{"mp", true, false}, {"x", true, true}, {"y", true, false}, {"%", false, true}, {"!", false, false}}));
    EXPECT_EQ(FP::tokenize("a-"), (std::vector<T>{{"a", true, false}, {"-", false, false}}));
}

TEST(FrenchPhonologyTest, TextsAsOnePhonemeString) {
    const ZivuvoDuzLexicon lexicon = frenchLexicon();
    const auto lookup = lexiconLookup(lexicon);
    const auto isEntry = [&](const std::string& w) { return lexicon.lower.contains(w); };
    struct Case {
        const char* text;
        const char* phonemes;
    };
    const Case cases[] = {
        {"", ""},
        {"  12 3 ", ""},
        {"Bonjour, le monde !", "bɔ̃ʒˈuʁ, lə mˈɔ̃d !"},
        {"le chat", "lə ʃˈa"},
        {"le.", "lˈə."},                          // before a pause a whole token takes primary stress
        {"prends-le.", "pʁˈɑ̃lə."},                // the clitic piece stays unstressed
        {"l'homme", "lˈɔm"},
        {"l’homme", "lˈɔm"},
        {"l' homme", "l ˈɔm"},
        {"aujourd'hui", "oʒuʁdɥˈi"},              // a lexicon entry is not cut at its apostrophe
        {"tout le monde", "tulmˈɔ̃d"},
        {"Tout Le Monde", "tulmˈɔ̃d"},
        {"tout, le monde", "tˈu, lə mˈɔ̃d"},
        {"est-ce que", "ɛs kə"},
        {"a-t-il", "atil"},
        {"les amis", "lez amˈi"},
        {"les héros", "le eʁˈo"},                 // no liaison into an aspirated h
        {"les, amis", "lˈe, amˈi"},               // nor across punctuation
        {"SNCF", "ˌɛsˌɛnsˌeˈɛf"},
        {"ONU", "ɔnˈy"},
        {"chat % chat", "ʃˈa % ʃˈa"},
        {"neuf amis", "nˈœv amˈi"},
        {"bon ami", "bˈɔ̃n amˈi"},
        {"trop aimé", "tʁˈop emˈe"},
        {"grand ami", "ɡʁˈɑ̃t amˈi"},
        {"«chat»", "“ʃˈa”"},
        {"inconnu chat", "ʃˈa"},                  // an unknown word says nothing
    };
    for (const Case& c : cases) EXPECT_EQ(FP::phonemize(c.text, isEntry, lookup), c.phonemes) << c.text;
}

struct RecordingFallback {
    std::vector<std::string> asked;
    std::function<std::optional<std::string>(const std::string&)> answer;
    FrenchG2P::Fallback function() {
        return [this](const std::string& w) {
            asked.push_back(w);
            return answer(w);
        };
    }
};

TEST(FrenchG2PTest, AsksTheFallbackOnceForEachAllLetterWord) {
    RecordingFallback fallback;
    fallback.answer = [](const std::string& w) -> std::optional<std::string> {
        if (w == "zorg") return "zɔʁg";
        if (w == "blub") return "blyb";
        return std::nullopt;
    };
    FrenchG2P g2p(frenchLexicon(), fallback.function());
    EXPECT_EQ(g2p.phonemize(""), "");
    EXPECT_EQ(g2p.phonemize(" 42 "), "");
    EXPECT_TRUE(fallback.asked.empty());

    EXPECT_EQ(g2p.phonemize("le zorg"), "lə zˈɔʁɡ") << "the answer in broad IPA is mapped and stressed";
    EXPECT_EQ(g2p.phonemize("zorg zorg chat"), "zˈɔʁɡ zˈɔʁɡ ʃˈa");
    EXPECT_EQ(fallback.asked, (std::vector<std::string>{"zorg"})) << "asked once, never for lexicon words";

    EXPECT_EQ(g2p.phonemize("zorg-blub"), "zˈɔʁɡblˈyb") << "each piece of its own stress";
    EXPECT_EQ(fallback.asked, (std::vector<std::string>{"zorg", "blub"})) << "a hyphenated word is never asked whole";

    EXPECT_EQ(g2p.phonemize("quux chat"), "ʃˈa");
    EXPECT_EQ(g2p.phonemize("quux"), "");
    EXPECT_EQ(fallback.asked, (std::vector<std::string>{"zorg", "blub", "quux"})) << "an empty answer is cached";
}

TEST(FrenchG2PTest, AThrownErrorEndsTheCallAndEarlierAnswersStay) {
    RecordingFallback fallback;
    fallback.answer = [](const std::string& w) -> std::optional<std::string> {
        if (w == "bbb") throw std::runtime_error("model failed");
        return "a";
    };
    FrenchG2P g2p(frenchLexicon(), fallback.function());
    EXPECT_THROW(g2p.phonemize("aaa bbb ccc"), std::runtime_error);
    EXPECT_EQ(fallback.asked, (std::vector<std::string>{"aaa", "bbb"}));
    fallback.answer = [](const std::string&) -> std::optional<std::string> { return "o"; };
    EXPECT_EQ(g2p.phonemize("aaa bbb ccc"), "ˈa ˈo ˈo");
    EXPECT_EQ(fallback.asked, (std::vector<std::string>{"aaa", "bbb", "bbb", "ccc"}));
}

TEST(FrenchG2PTest, TheCacheIsFreeWhileTheFallbackRuns) {
    std::promise<void> otherCallDone;
    std::future<void> done = otherCallDone.get_future();
    std::atomic<bool> inFallback = false;
    std::atomic<bool> sawOtherCall = false;
    FrenchG2P g2p(frenchLexicon(), [&](const std::string& w) -> std::optional<std::string> {
        if (w == "lent") {
            inFallback = true;
            sawOtherCall = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        }
        return "a";
    });
    EXPECT_EQ(g2p.phonemize("zorg"), "ˈa");
    std::thread slow([&] { g2p.phonemize("lent"); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!inFallback && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(inFallback.load());
    EXPECT_EQ(g2p.phonemize("zorg chat"), "ˈa ʃˈa") << "reads the cache while the other call waits in the fallback";
    otherCallDone.set_value();
    slow.join();
    EXPECT_TRUE(sawOtherCall.load());
}

TEST(FrenchG2PTest, SentencesOverTheFixtureLexicon) {
    const ZivuvoDuzLexicon lexicon =
        ZivuvoDuzLexicon::load(std::filesystem::path(DAXEL_FIXTURES_DIR) / "tts" / "fr_lexicon_cache.json");
    FrenchG2P g2p(lexicon, [](const std::string&) -> std::optional<std::string> { return std::nullopt; });
    struct Case {
        const char* text;
        const char* phonemes;
    };
    const Case cases[] = {
        {"Les amis sont ici.", "lez amˈi sˈɔ̃t isˈi."},
        {"Bonjour, le monde !", "bɔ̃ʒˈuʁ, lə mˈɔ̃d !"},
        {"Le petit héros a huit amis.", "lə pətˈi eʁˈo yˈit amˈi."},
        {"C'est un grand hôtel à la mer.", "sɛt œ̃ ɡʁˈɑ̃t otˈɛl a la mˈɛʁ."},
    };
    for (const Case& c : cases) EXPECT_EQ(g2p.phonemize(c.text), c.phonemes) << c.text;
}

}  // namespace
}  // namespace teglo
