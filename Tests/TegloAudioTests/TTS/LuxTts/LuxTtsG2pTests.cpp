#include <gtest/gtest.h>

#include <zlib.h>

#include "../../Support/ModelFolder.hpp"
#include "../../Support/TestAudio.hpp"
#include "TegloAudio/Shared/ResourceBundle.hpp"
#include "TegloAudio/TTS/LuxTts/G2p/LuxTtsG2p.hpp"
#include "LuxTtsTestSupport.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsError.hpp"

namespace teglo {
namespace luxtts_g2p_tests {

namespace fs = std::filesystem;

std::string rawDeflate(const std::string& text) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

using testing::luxFailureOf;

const char* const defaultAux = R"({
  "phrases": {
    "of course": {"mid": "əv kˈoːɹs"},
    "a lot": {"mid": "ɐ lˈɑːt"},
    "a lot of": {"mid": "ɐ lˈɑːɾəv"},
    "thank you": {"final": "θˈæŋk jˌuː"},
    "no way": {"start": "nˈoʊ wˈeɪ", "flags": ["$atend"]},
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
    "long\tlˈɔŋ\n";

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
