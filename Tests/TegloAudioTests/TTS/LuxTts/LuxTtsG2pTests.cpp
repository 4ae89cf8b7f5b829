#include <gtest/gtest.h>

#include "../../Support/ModelFolder.hpp"
#include "../../Support/TestAudio.hpp"
#include "Support/RawDeflate.hpp"
#include "TegloAudio/Shared/ResourceBundle.hpp"
#include "TegloAudio/TTS/LuxTts/G2p/LuxTtsG2p.hpp"
#include "LuxTtsTestSupport.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsError.hpp"

namespace teglo {
namespace luxtts_g2p_tests {

namespace fs = std::filesystem;


using testing::luxFailureOf;
using testing::rawDeflate;

const char* const defaultAux = R"({
  "phrases": {
    "of course": {"mid": "əv kˈoːɹs"},
    "a lot": {"mid": "ɐ lˈɑːt"},
    "a lot of": {"mid": "ɐ lˈɑːɾəv"},
    "thank you": {"final": "θˈæŋk jˌuː"},
    "no way": {"start": "nˌoʊ wˈeɪ", "flags": ["$atend"]},
    "so long": {"start": "sˈoʊ lˈɔŋ"},
    "well then": {"mid": "wˈɛl ðɛn", "midcap": "wˈɛl ðˈɛn", "vowel": "wˈɛl ðɛnn"},
    "odd flags": {"mid": "ˈɑːd", "flags": "$atend"},
    "of  course": {"mid": "never"}
  },
  "homographs": {
    "record": {"verb": "ɹɪkˈoːɹd", "noun": "ɹˈɛkɚd"},
    "lead": {"verb": "lˈiːd", "past": "lˈɛd"}
  },
  "flag_sets": {
    "verbf": ["to"], "nounf": ["the"], "pastf": ["had"], "verbextend": ["not"],
    "pause": ["and"], "brk": ["or"], "allcaps": ["nasa", "us"], "abbrev": ["us"]
  },
  "letters": {"a": "ˈeɪ", "b": "bˈiː", "e": "ˈiː", "o": "ˈoʊ", "q": "kjˈuː", "s": "ˈɛs", "x": "ˈɛks", "z": "zˈiː"}
})";

// Rows: word, mid, then final, unstr, vowel, pause, start, rvar.
const char* const defaultLexicon =
    "a\tɐ\tˈeɪ\n"
    "example\tɛɡzˈæmpəl\n"
    "com\tkˈɑːm\n"
    "wow\twˈaʊ\n"
    "great\tɡɹˈeɪt\n"
    "why\twˈaɪ\n"
    "not\tnˈɑːt\n"
    "wait\twˈeɪt\n"
    "what\twˈʌt\n"
    "well\twˈɛl\n"
    "known\tnˈoʊn\n"
    "fact\tfˈækt\n"
    "x\tˈɛks\n"
    "ray\tɹˈeɪ\n"
    "like\tlˈaɪk\n"
    "he\thˈiː\n"
    "said\tsˈɛd\n"
    "go\tɡˈoʊ\n"
    "now\tnˈaʊ\n"
    "yes\tjˈɛs\n"
    "no\tnˈoʊ\n"
    "Don't\tdˈoʊnt\n"
    "don't\tdˈoʊnʔ\n"
    "cat\tkˈæt\n"
    "dish\tdˈɪʃ\n"
    "bee\tbˈiː\n"
    "book\tbˈʊk\n"
    "parser\tpˈɑːɹsɚ\n"
    "luca\tlˈuːkə\n"
    "de\tdeɪ\n"
    "the\tðə\t\t\tðɪ\n"
    "to\ttə\ttˈuː\n"
    "record\tɹˈɛkɚd\n"
    "lead\tlˈiːd\n"
    "you\tjuː\n"
    "thank\tθˈæŋk\n"
    "and\tænd\tˈænd\t\t\tˈænd,\n"
    "then\tðɛn\tðˈɛn\t\t\tðˈɛn.\tðˈɛn!\n"
    "for\tfɔː\tfˈɔːɹ\tfəː\tfɔːɹ\n"
    "at\tæt\tˈæt\tət\tæɾ\n"
    "her\thɜː\thˈɜː\thɚ\thɜːɹ\t\t\thɜɹɹ\n"
    "run\tɹˈʌn\n"
    "apple\tˈæpəl\n"
    "dog\tdˈɔɡ\n"
    "so\tsoʊ\tsˈoʊ\t\t\t\tsˈoʊ!\n"
    "long\tlˈɔŋ\n"
    "lot\tlˈɑːt\n"
    "of\tʌv\n"
    "way\twˈeɪ\n"
    "course\tkˈoːɹs\tkˈoːɹs.\n"
    "nasa\tnˈæsə\n"
    "um\təm\n";

class LuxTtsG2pTest : public ::testing::Test {
protected:
    LuxTtsG2p make(const std::string& lexicon = defaultLexicon, const std::string& aux = defaultAux) const {
        testing::writeFile(folder.path() / "lexicon.zz", rawDeflate(lexicon));
        testing::writeFile(folder.path() / "aux.json", aux);
        return LuxTtsG2p(folder.path() / "lexicon.zz", folder.path() / "aux.json");
    }
    std::string failure(const std::string& lexiconBytes, const std::string& aux) const {
        testing::writeFile(folder.path() / "lexicon.zz", lexiconBytes);
        testing::writeFile(folder.path() / "aux.json", aux);
        return luxFailureOf([&] { LuxTtsG2p(folder.path() / "lexicon.zz", folder.path() / "aux.json"); });
    }
    testing::TestAudioFolder folder;
};

TEST_F(LuxTtsG2pTest, LexiconRowsAndLookups) {
    const auto g2p = make("solo\tsˈoʊloʊ\n"
                          "gap\tɡæp\t\tɡəp\n"
                          "full\t1\t2\t3\t4\t5\t6\t7\t8\t9\n"
                          "empty\t\n"
                          "no tab here\n"
                          "\n"
                          "twice\tfirst\tx\n"
                          "twice\tsecond\n"
                          "crlf\tk\r\n"
                          "Don't\tupper\n"
                          "don't\tlower\n"
                          "can't\tonly lower\n",
                          defaultAux);
    const auto* solo = g2p.lookup("solo");
    ASSERT_TRUE(solo);
    EXPECT_EQ(solo->mid, "sˈoʊloʊ");
    EXPECT_FALSE(solo->final || solo->unstr || solo->vowel || solo->pause || solo->start || solo->rvar);
    const auto* gap = g2p.lookup("gap");
    EXPECT_FALSE(gap->final);
    EXPECT_EQ(gap->unstr, "ɡəp");
    const auto* full = g2p.lookup("full");
    EXPECT_EQ((std::vector<std::optional<std::string>>{full->final, full->unstr, full->vowel, full->pause, full->start, full->rvar}),
              (std::vector<std::optional<std::string>>{"2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(g2p.lookup("empty")->mid, "");
    EXPECT_FALSE(g2p.lookup("no tab here"));
    EXPECT_EQ(g2p.lookup("twice")->mid, "second");
    EXPECT_FALSE(g2p.lookup("twice")->final) << "the later row replaces the whole row";
    EXPECT_EQ(g2p.lookup("crlf")->mid, "k\r") << "a CR before the LF stays in the field";
    EXPECT_EQ(g2p.entries().size(), 9u);

    struct Case { std::string word; std::optional<std::string> mid; };
    const Case cases[] = {
        {"Don\u2019t", "upper"}, {"don\u2019t", "lower"}, {"DON'T", "lower"}, {"Can\u2019t", "only lower"},
        {"SOLO", "sˈoʊloʊ"}, {"unknown", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto* row = g2p.lookup(c.word);
        EXPECT_EQ(row ? std::optional<std::string>(row->mid) : std::nullopt, c.mid) << c.word;
    }
}

TEST_F(LuxTtsG2pTest, AuxTables) {
    const auto g2p = make();
    EXPECT_EQ(g2p.maxPhraseLength(), 3);
    const auto& phrases = g2p.phrases();
    EXPECT_TRUE(phrases.at("no way").atEndOnly);
    EXPECT_FALSE(phrases.at("odd flags").atEndOnly) << "flags that are not an array are none";
    EXPECT_EQ(phrases.at("of  course").flagWords, (std::vector<std::string>{"of", "course"}));
    EXPECT_EQ(phrases.at("well then").vowel, "wˈɛl ðɛnn");
    EXPECT_FALSE(phrases.at("thank you").mid);
    EXPECT_TRUE(g2p.verbsf().empty()) << "a set that is not given is empty";
    EXPECT_TRUE(g2p.pauseWords().contains("and") && g2p.pauseWords().contains("or"));
    EXPECT_TRUE(g2p.allcapsWords().contains("nasa"));
    EXPECT_FALSE(g2p.allcapsWords().contains("us")) << "abbreviations are spelled";
}

TEST_F(LuxTtsG2pTest, FailuresWhileReading) {
    const std::string lexicon = rawDeflate("a\tb\n");
    struct Case { std::string lexicon, aux, expected; };
    const Case cases[] = {
        {"not deflate at all \xff\xff", defaultAux, "LuxTTS tokenizer failure: cannot decompress lexicon: "},
        {lexicon.substr(0, lexicon.size() / 2), defaultAux, "LuxTTS tokenizer failure: cannot decompress lexicon: "},
        {rawDeflate("a\t\xff\xfe\n"), defaultAux, "LuxTTS tokenizer failure: lexicon is not UTF-8"},
        {lexicon, R"({"phrases": {}, "homographs": {}, "flag_sets": {}})", "LuxTTS tokenizer failure: malformed G2P aux JSON"},
        {lexicon, R"({"phrases": {}, "homographs": {}, "flag_sets": {"verbf": "to"}, "letters": {}})",
         "LuxTTS tokenizer failure: malformed G2P aux JSON"},
        {lexicon, R"({"phrases": {}, "homographs": {"x": {"verb": 1}}, "flag_sets": {}, "letters": {}})",
         "LuxTTS tokenizer failure: malformed G2P aux JSON"},
        {lexicon, R"([1, 2])", "LuxTTS tokenizer failure: malformed G2P aux JSON"},
        {lexicon, R"({"phrases": )", "other: "},
        {lexicon, R"({"phrases": {}, "homographs": {}, "flag_sets": {}, "letters": {}, "extra": 1})", "ok"},
    };
    for (const auto& c : cases) {
        const auto message = failure(c.lexicon, c.aux);
        EXPECT_EQ(message.substr(0, c.expected.size()), c.expected) << message;
    }
    EXPECT_EQ(luxFailureOf([&] { LuxTtsG2p(folder.path() / "missing.zz", folder.path() / "aux.json"); }).rfind("other: ", 0), 0u);
}

TEST_F(LuxTtsG2pTest, WordsOutsideTheLexicon) {
    const auto g2p = make();
    struct Case { std::string word, expected; };
    const Case cases[] = {
        {"cats'", "kˈæts"},
        {"cat's", "kˈæts"},
        {"Cat\u2019s", "kˈæts"},
        {"dogs", "dˈɔɡz"},
        {"dishs", "dˈɪʃɪz"},
        {"boxes", "bˌiːˌoʊˌɛksˌiːˈɛs"},        // no "boxe" row and one camel part: spelled
        {"QXZ", "kjˌuːˌɛkszˈiː"},
        {"eBook", "ˈiː bˈʊk"},
        {"XMLParser", "ˌɛksˌˈ pˈɑːɹsɚ"},         // "m" and "l" have no names: their marks stand alone
        {"DeLuca", "deɪ lˈuːkə"},
        {"\u0663\u0664", ""},                    // digits the normaliser leaves are spelled to nothing
        {"zz", "zˌiːzˈiː"},
    };
    for (const auto& c : cases) EXPECT_EQ(g2p.oovPron(c.word), c.expected) << c.word;

    struct Parts { std::string word; std::vector<std::string> parts; };
    const Parts parts[] = {
        {"eBook", {"e", "Book"}}, {"XMLParser", {"XML", "Parser"}}, {"ABC", {"ABC"}}, {"DeLuca", {"De", "Luca"}},
        {"iPhone's", {"i", "Phone's"}}, {"abc", {"abc"}}, {"A1b", {"A", "1b"}},
    };
    for (const auto& p : parts) EXPECT_EQ(g2p.camelParts(p.word), p.parts) << p.word;

    struct Stress { std::string name, mark, expected; };
    const Stress marks[] = {{"ˈeɪ", "ˌ", "ˌeɪ"}, {"bˈiː", "ˌ", "bˌiː"}, {"ts", "ˈ", "ˈts"}, {"", "ˈ", "ˈ"}};
    for (const auto& m : marks) EXPECT_EQ(LuxTtsG2p::letterNameWithStress(m.name, m.mark), m.expected) << m.name;

    struct Suffix { std::string pronunciation, expected; };
    const Suffix suffixes[] = {{"dˈɪʃ", "dˈɪʃɪz"}, {"kˈæt", "kˈæts"}, {"ɡˈoʊ", "ɡˈoʊz"}, {"bˈɪɡ", "bˈɪɡz"},
                               {"bˈʌz", "bˈʌzɪz"}, {"", ""}};
    for (const auto& x : suffixes) EXPECT_EQ(LuxTtsG2p::suffixS(x.pronunciation), x.expected) << x.pronunciation;
}

TEST_F(LuxTtsG2pTest, TextsToPhonemes) {
    const auto g2p = make();
    struct Case { std::string text, expected; };
    const Case cases[] = {
        // Glued marks, clause marks and their output.
        {"example.com", "ɛɡzˈæmpəl dˈɑːt kˈɑːm"},
        {"wow!great", "wˈaʊ ˈɛkskləmˌeɪʃən ɡɹˈeɪt"},
        {"a,b", "ɐ bˈiː"},
        {"a, b", "ˈeɪ, bˈiː"},
        {"why?not", "wˈaɪnˈɑːt"},
        {"why? not", "wˈaɪ?nˈɑːt"},
        {"Wait\u2026 what", "wˈeɪtwˈʌt"},
        {"Yes \u2014 no", "jˈɛs; nˈoʊ"},
        {"Yes \u2013 no: yes", "jˈɛs; nˈoʊ: jˈɛs"},
        {"Yes. No.", "jˈɛs.nˈoʊ."},
        {"", ""},
        {"- / & ( ) \"", ""},
        // Compounds.
        {"well-known fact", "wˈɛlnˈoʊn fˈækt"},
        {"well -known", "wˈɛl nˈoʊn"},
        {"x-ray-like", "ˈɛksɹˈeɪlˈaɪk"},
        {"cat-dog", "kˈætdˈɔɡ"},
        // Quotes and brackets break the clause's flow but say nothing.
        {"then (go) now", "ðˈɛn. ɡˈoʊ nˈaʊ"},
        {"(then) go", "ðˈɛn. ɡˈoʊ"},
        {"then go", "ðˈɛn! ɡˈoʊ"},
        {"go then go", "ɡˈoʊ ðɛn ɡˈoʊ"},
        // Phrases: longest first, never across a quote, and only where their forms apply.
        {"a lot of dog", "ɐ lˈɑːɾəv dˈɔɡ"},
        {"a lot dog", "ɐ lˈɑːt dˈɔɡ"},
        {"a \"lot\" of dog", "ɐ lˈɑːt ʌv dˈɔɡ"},
        {"thank you", "θˈæŋk jˌuː"},
        {"thank you dog", "θˈæŋk juː dˈɔɡ"},
        {"so long dog", "sˈoʊ lˈɔŋ dˈɔɡ"},
        {"dog so long", "dˈɔɡ soʊ lˈɔŋ"},
        {"no way", "nˌoʊ wˈeɪ"},
        {"no way dog", "nˈoʊ wˈeɪ dˈɔɡ"},
        {"dog of course", "dˈɔɡ ʌv kˈoːɹs."},
        {"of course dog", "əv kˈoːɹs dˈɔɡ"},
        {"of  course dog", "əv kˈoːɹs dˈɔɡ"},
        {"go Well then dog", "ɡˈoʊ wˈɛl ðˈɛn dˈɔɡ"},
        {"go well then apple", "ɡˈoʊ wˈɛl ðɛnn ˈæpəl"},
        {"go well then dog", "ɡˈoʊ wˈɛl ðɛn dˈɔɡ"},
        // Homographs after their triggers.
        {"to record", "tə ɹɪkˈoːɹd"},
        {"the record", "ðə ɹˈɛkɚd"},
        {"record", "ɹˈɛkɚd"},
        {"to not record", "tə nˈɑːt ɹɪkˈoːɹd"},
        {"to the record", "tə ðə ɹˈɛkɚd"},
        {"had dog lead", "ˌˌeɪˈ dˈɔɡ lˈɛd"},   // "had" itself is spelled: "h" and "d" have no names
        {"had dog dog lead", "ˌˌeɪˈ dˈɔɡ dˈɔɡ lˈiːd"},
        // Pauses before pause words after two words, never last.
        {"dog then and dog", "dˈɔɡ ðˈɛn. ænd dˈɔɡ"},
        {"then and dog", "ðˈɛn! ænd dˈɔɡ"},
        {"dog then and", "dˈɔɡ ðɛn ˈænd"},
        {"dog \"then and dog", "dˈɔɡ ðɛn ænd dˈɔɡ"},
        {"dog dog then or dog", "dˈɔɡ dˈɔɡ ðˈɛn. ˌoʊˈ dˈɔɡ"},
        // Capitals.
        {"SOS", "ˌɛsˌoʊˈɛs"},
        {"NASA", "nˈæsə"},
        {"US", "ˌˈɛs"},
        {"DON'T", "dˈoʊnʔ"},
        {"Don't go", "dˈoʊnt ɡˈoʊ"},
        {"A", "ˈeɪ"},
        // Unstressed forms and their linking.
        {"for at the", "fəːɹ ət ðə"},
        {"at um", "əɾ əm"},
        {"for um", "fəːɹ əm"},
        {"at \"um", "æt əm"},
        {"um at", "əm ˈæt"},
        {"at apple", "æɾ ˈæpəl"},
        {"her run", "hɜɹɹ ɹˈʌn"},
        {"her apple", "hɜːɹ ˈæpəl"},
        {"the apple", "ðɪ ˈæpəl"},
        {"at at um", "əɾ əɾ əm"},
        {"at cat-um um", "æt kˈætəm əm"},
    };
    for (const auto& c : cases) EXPECT_EQ(g2p.phonemizeNormalized(c.text), c.expected) << c.text;
    EXPECT_EQ(g2p.phonemize("A lot of 2 dogs."), "ɐ lˈɑːɾəv ˌˌˈoʊ dˈɔɡz.") << "normalised first";
    EXPECT_EQ(g2p.phonemize("Don\u2019t go"), "dˈoʊnt ɡˈoʊ");
    EXPECT_NE(g2p.phonemizeNormalized("Don\u2019t go"), "dˈoʊnt ɡˈoʊ") << "a typographic apostrophe ends a word token";
}

TEST(LuxTtsResourceBundle, AMissingBundleMeansMissingResources) {
    testing::TestAudioFolder folder;
    testing::writeFile(folder.path() / "second/luxtts_en_us_g2p_aux.json", "{}");
    EXPECT_FALSE(ResourceBundle::load(folder.path() / "none", folder.path() / "neither"));
    const auto second = ResourceBundle::load(folder.path() / "none", folder.path() / "second");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->url("luxtts_en_us_g2p_aux", "json"), folder.path() / "second/luxtts_en_us_g2p_aux.json");
    EXPECT_FALSE(second->url("luxtts_en_us_lexicon.tsv", "zz"));
    EXPECT_EQ(ResourceBundle::load(folder.path(), folder.path() / "second")->folder(), folder.path());

    const std::string missing = "LuxTTS tokenizer failure: bundled G2P resources missing";
    EXPECT_EQ(luxFailureOf([] { LuxTtsG2p::fromBundle(std::nullopt); }), missing);
    EXPECT_EQ(luxFailureOf([&] { LuxTtsG2p::fromBundle(second); }), missing) << "the lexicon is not there";
}

TEST(LuxTtsResourceBundle, TheShippedTablesSpeakEnglish) {
    const LuxTtsG2p g2p;
    for (const char* letter : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r",
                               "s", "t", "u", "v", "w", "x", "y", "z"})
        EXPECT_FALSE(g2p.spellLetters(letter).empty()) << letter;
    EXPECT_GE(g2p.entries().size(), 250u);
    EXPECT_EQ(g2p.phonemize("Hello, world."), "həlˈoʊ, wˈɜːld.");
}

}  // namespace luxtts_g2p_tests
}  // namespace teglo
