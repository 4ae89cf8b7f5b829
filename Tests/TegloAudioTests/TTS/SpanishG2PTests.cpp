#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/Spanish/SpanishG2P.hpp"

namespace teglo {
namespace {

using namespace SpanishG2P;

// MARK: - Words

TEST(SpanishWordPhonologyTest, PronouncesWordsWithStressDiphthongsAndExactSymbols) {
    struct Case {
        const char* word;
        Stress stress;
        const char* phones;
    };
    const Case cases[] = {
        {"casa", Stress::primary, "kˈasa"},        // ends in a vowel: second to last
        {"papel", Stress::primary, "papˈel"},      // ends in "l": last
        {"café", Stress::primary, "kafˈe"},        // the written accent wins
        {"Canción", Stress::primary, "kanθjˈon"},  // lower-cased; accent on the last syllable
        {"tienda", Stress::primary, "tjˈɛnda"},    // e before n + consonant opens
        {"bien", Stress::primary, "bjˈen"},        // coda n, nothing after: stays e
        {"tienda", Stress::secondary, "tjˌenda"},  // only primary opens the e
        {"hoy", Stress::primary, "ˈoɪ"},           // h dropped, "oi" → oɪ
        {"muy", Stress::primary, "mˈuj"},          // final y after u: u vowel, y consonant j
        {"rey", Stress::primary, "rˈA"},           // initial trill, "ei" → A
        {"aire", Stress::primary, "ˈIɾe"},         // "ai" → I, inner r a tap
        {"auto", Stress::primary, "ˈWto"},
        {"xyz", Stress::primary, "ksˈiθ"},  // no vowel letter: y between consonants is the vowel
        {"perro", Stress::primary, "pˈero"},   // rr trill
        {"pero", Stress::primary, "pˈeɾo"},    // tap
        {"honra", Stress::primary, "ˈonra"},   // trill after n
        {"alrededor", Stress::primary, "ˌalrededˈoɾ"},  // trill after l; secondary on syllable 0
        {"guerra", Stress::primary, "ɡˈera"},          // gu before e: the u is silent
        {"pingüino", Stress::primary, "pinɡwˈino"},    // ü stays a glide
        {"ahí", Stress::primary, "aˈi"},               // the inner h keeps the vowels apart
        {"chico", Stress::primary, "ʧˈiko"},           // one scalar for ch
        {"llave", Stress::primary, "ʎˈabe"},
        {"niño", Stress::primary, "nˈiɲo"},
        {"jefe", Stress::primary, "xˈefe"},
        {"gente", Stress::primary, "xˈɛnte"},
        {"queso", Stress::primary, "kˈeso"},
        {"zapato", Stress::primary, "θapˈato"},
        {"yo", Stress::primary, "ʝˈo"},
        {"taxi", Stress::primary, "tˈaksi"},
        {"ping", Stress::primary, "pˈiŋ"},             // final g after n: ŋ, nothing more
        {"hablar", Stress::primary, "ablˈaɾ"},         // bl onset cluster; initial h silent
        {"constitución", Stress::primary, "kˌonstitu" "θjˈon"},  // secondary on syllable 0 only
        {"el", Stress::none, "el"},
        {"para", Stress::secondary, "pˌaɾa"},
        {"pst", Stress::primary, "pst"},  // no nucleus: phones only, no mark
        {"façade", Stress::primary, "fakˈade"},  // folded before segmentation
        {"ß", Stress::primary, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(phonemizeWord(c.word, c.stress), c.phones) << c.word;
    }
}

TEST(SpanishWordPhonologyTest, MenteAdverbsStressStemAndSuffix) {
    EXPECT_EQ(phonemizeWord("rápidamente", Stress::primary), phonemizeWord("rápida", Stress::primary) + "mˈente");
    EXPECT_EQ(phonemizeWord("rápidamente", Stress::primary), "rˈapidamˈente");
    EXPECT_EQ(phonemizeWord("mente", Stress::primary), "mˈɛnte") << "five letters: an ordinary word";
    EXPECT_EQ(phonemizeWord("rápidamente", Stress::secondary).find("mˈente"), std::string::npos);
}

TEST(SpanishWordPhonologyTest, FoldsForeignLettersByTheirDiacritics) {
    struct Case {
        const char* word;
        const char* folded;
    };
    const Case cases[] = {
        {"à", "a"}, {"ç", "c"}, {"façade", "facade"}, {"straße", "strae"}, {"søren", "sren"},
        {"ñandú", "ñandú"}, {"pingüino", "pingüino"}, {"e\u0301", "e"} /* not composed: folded */,
        {"ô", "o"}, {"ł", ""}, {"日本", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(foldForeign(c.word), c.folded) << c.word;
}

TEST(SpanishWordPhonologyTest, SyllablesShareConsonantsByOnsetClusters) {
    std::vector<Segment> segs = segment(U"constitución");
    const auto syllables = syllabify(segs);
    ASSERT_TRUE(syllables);
    ASSERT_EQ(syllables->size(), 4u);
    // k o n s | t i | t u | θ i o n: "ns" before "t" is coda, the single t is onset.
    EXPECT_EQ((*syllables)[0], (Syllable{{0}, {1}, {2, 3}}));
    EXPECT_EQ((*syllables)[1], (Syllable{{4}, {5}, {}}));
    EXPECT_EQ((*syllables)[3], (Syllable{{8}, {9, 10}, {11}}));
    EXPECT_EQ(stressedSyllable("constitución", segs, *syllables), 3u);

    std::vector<Segment> cluster = segment(U"otro");
    const auto tro = syllabify(cluster);
    ASSERT_TRUE(tro);
    EXPECT_EQ((*tro)[1].onset, (std::vector<std::size_t>{1, 2})) << "tɾ is an onset cluster";

    std::vector<Segment> none = segment(U"pst");
    EXPECT_FALSE(syllabify(none));
}

TEST(SpanishWordPhonologyTest, GlidePassesRunInOrder) {
    struct Case {
        const char32_t* letters;
        std::vector<SegmentKind> kinds;
    };
    using K = SegmentKind;
    const Case cases[] = {
        {U"u", {K::vowel}},                                  // a: a lone glide
        {U"un", {K::vowel, K::consonant}},                   // a: glide before a consonant
        {U"sin", {K::consonant, K::vowel, K::consonant}},    // b: between consonants
        {U"si", {K::consonant, K::vowel}},                   // b: consonant then the end
        {U"pria", {K::consonant, K::consonant, K::vowel, K::vowel}},  // c: after a liquid at 2, i−2 consonant
        {U"ria", {K::consonant, K::vowel, K::vowel}},        // c: i = 1
        {U"aria", {K::vowel, K::consonant, K::glide, K::vowel}},  // c: i−2 a vowel, tap: stays a glide
        {U"arria", {K::vowel, K::consonant, K::vowel, K::vowel}},  // c: a trill always
        {U"muiu", {K::consonant, K::glide, K::vowel, K::glide}},  // d: reads the kind just changed
    };
    for (const Case& c : cases) {
        std::vector<Segment> segs = segment(c.letters);
        syllabify(segs);
        std::vector<SegmentKind> kinds;
        for (const Segment& s : segs) kinds.push_back(s.kind);
        EXPECT_EQ(kinds, c.kinds) << segs.size();
    }
}

TEST(SpanishWordPhonologyTest, NucleusSplitsAroundTheVowelSymbol) {
    std::vector<Segment> bien = segment(U"bien");
    const auto bienSyllables = syllabify(bien);
    ASSERT_TRUE(bienSyllables);
    EXPECT_EQ(nucleus((*bienSyllables)[0], bien), (std::pair<std::string, std::string>{"j", "e"}));
    std::vector<Segment> aire = segment(U"aire");
    const auto aireSyllables = syllabify(aire);
    ASSERT_TRUE(aireSyllables);
    EXPECT_EQ(nucleus((*aireSyllables)[0], aire), (std::pair<std::string, std::string>{"", "I"}));
    std::vector<Segment> cuatro = segment(U"cuatro");
    const auto cuatroSyllables = syllabify(cuatro);
    ASSERT_TRUE(cuatroSyllables);
    EXPECT_EQ(nucleus((*cuatroSyllables)[0], cuatro), (std::pair<std::string, std::string>{"w", "a"}));
}

TEST(SpanishWordPhonologyTest, AllophonesFollowTheLeftAndRightContext) {
    struct Case {
        const char* phones;
        std::optional<char32_t> previous;
        bool firstPhoneOnly;
        const char* adapted;
    };
    const Case cases[] = {
        {"dedo", std::nullopt, false, "deðo"},  // after a pause the first d stays a stop
        {"dedo", U'n', false, "deðo"},          // so after a nasal
        {"dedo", U'a', false, "ðeðo"},
        {"ɡato", U'a', false, "ɣato"},
        {"ɡato", std::nullopt, false, "ɡato"},
        {"bˈino", U'a', false, "βˈino"},        // the stress mark is looked past
        {"bˈino", U'm', false, "bˈino"},
        {"obtenɡo", std::nullopt, false, "obteŋɡo"},  // b before t; n before ɡ, then ɡ after ŋ
        {"kanbio", std::nullopt, false, "kambio"},
        {"infjeɾno", std::nullopt, false, "imfjeɾno"},
        {"ˈapto", std::nullopt, false, "ˈapːto"},
        {"beɾdˈad", std::nullopt, false, "beɾðˈad"},  // a final d stays a stop
        {"ladɾa", std::nullopt, false, "laðɾa"},
        {"dˈeðo", U'a', true, "ðˈeðo"},       // lexicon: only the first phone
        {"bˈola", U'o', true, "βˈola"},
        {"bˈoda", std::nullopt, true, "bˈoda"},
        {"", U'a', false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(applyAllophones(c.phones, c.previous, c.firstPhoneOnly), c.adapted) << c.phones;
    }
    EXPECT_EQ(stripStress("ˌabˈe"), "abe");
}

// MARK: - Text

TEST(SpanishFrontEndTest, TokenizesLettersAndSingleMarks) {
    EXPECT_EQ(tokenize("¿Qué tal?"),
              (std::vector<Token>{{"¿", false}, {"Qué", true}, {"tal", true}, {"?", false}}));
    EXPECT_EQ(tokenize("l'amic  a-b 12_x%"),
              (std::vector<Token>{{"l", true}, {"'", false}, {"amic", true}, {"a", true}, {"-", false},
                                  {"b", true}, {"x", true}, {"%", false}}));
    EXPECT_EQ(tokenize("½ ٣"), std::vector<Token>{}) << "any character with a numeric value is dropped";
}

TEST(SpanishFrontEndTest, AcronymsAreCapitalWordsWithoutVowels) {
    struct Case {
        const char* token;
        bool acronym;
    };
    const Case cases[] = {
        {"PP", true},  {"PSOE", false}, {"ONU", false}, {"Y", false}, {"B", true},  {"A", false},
        {"pp", false}, {"Pp", false},   {"BBVVC", true}, {"BBVVCC", false}, {"ÑW", true}, {"ÇB", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isAcronym(c.token), c.acronym) << c.token;
    EXPECT_EQ(spell("PP"), "pˌepˈe");
    EXPECT_EQ(spell("B"), "bˈe");
    EXPECT_EQ(spell("Ç-"), "");
}

TEST(SpanishFrontEndTest, PhonemizesTextsWithStressClassesSandhiAndSpacing) {
    struct Case {
        const char* text;
        const char* phones;
    };
    const Case cases[] = {
        {"", ""},
        {"  123 ", ""},
        {"¿Qué tal?", "¿kˈe tˈal?"},
        {"el perro", "el pˈero"},        // "el" unstressed
        {"el.", "ˈel."},                  // before a pause it is stressed
        {"de", "dˈe"},                    // and so at the end of the text
        {"tú y yo", "tˈu i ʝˈo"},         // unstressed "y" is "i"
        {"un poco", "ˈum pˈoko"},          // n → m before p
        {"un gato", "ˈuŋ ɡˈato"},          // n → ŋ before ɡ
        {"verdad es", "beɾðˈað ˈes"},      // d → ð before a vowel
        {"un, poco", "ˈun, pˈoko"},        // not across a pause
        {"un % poco", "ˈun % pˈoko"},      // nor across another mark
        {"la casa", "la kˈasa"},
        {"una boda", "ˈuna βˈoða"},        // b after a vowel across the boundary
        {"PP y ONU", "pˌepˈe i ˈonu"},
        {"l'amic", "l amˈik"},
        {"a ß b", "a  β"},                 // an empty word still adds its space
        {"para ti", "pˌaɾa tˈi"},           // secondary keeps its own mark
        {"«Hola»", "“ˈola”"},
        {"rápidamente.", "rˈapiðamˈente."},
        {"(sí)", "(sˈi)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(phonemize(c.text, ZivuvoDuzLexicon::empty()), c.phones) << c.text;
    }
}

TEST(SpanishFrontEndTest, LexiconServesPrimaryWordsAndAdaptsOnlyTheirFirstPhone) {
    ZivuvoDuzLexicon lexicon;
    lexicon.lower = {{"bola", "bˈola"}, {"y", "ʝˈe"}, {"para", "pˈaɾa"}, {"vacío", ""}};
    lexicon.caseSensitive = {{"dedo", "dˈedo"}};
    EXPECT_EQ(phonemize("la bola", lexicon), "la βˈola");
    EXPECT_EQ(phonemize("bola", lexicon), "bˈola") << "after the start nothing changes";
    EXPECT_EQ(phonemize("la dedo", lexicon), "la ðˈedo") << "the rest of the entry is kept as it is";
    EXPECT_EQ(phonemize("tú y.", lexicon), "tˈu ʝˈe.") << "before a pause \"y\" is primary and looked up";
    EXPECT_EQ(phonemize("tú y yo", lexicon), "tˈu i ʝˈo");
    EXPECT_EQ(phonemize("para ti", lexicon), "pˌaɾa tˈi") << "secondary words skip the lexicon";
    EXPECT_EQ(phonemize("vacío", lexicon), "baθˈio") << "an empty entry counts as missing";
}

TEST(SpanishFrontEndTest, SentencesOverTheFixtureLexicon) {
    const ZivuvoDuzLexicon lexicon =
        ZivuvoDuzLexicon::load(std::filesystem::path(DAXEL_FIXTURES_DIR) / "tts" / "es_lexicon_cache.json");
    struct Case {
        const char* text;
        const char* phonemes;
    };
    const Case cases[] = {
        {"El perro de mi hermano vive en Madrid.", "el pˈero ðe mi eɾmˈano βˈiβe en maðɾˈid."},
        {"¿Qué tal? La ciudad es muy grande.", "¿kˈe tˈal? la θjuðˈað ˈes mˈuj ɣɾˈande."},
    };
    for (const Case& c : cases) EXPECT_EQ(SpanishG2P::phonemize(c.text, lexicon), c.phonemes) << c.text;
}

}  // namespace
}  // namespace teglo
