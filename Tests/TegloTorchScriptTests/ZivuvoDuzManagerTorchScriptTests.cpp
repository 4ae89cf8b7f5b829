#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "../TegloAudioTests/Support/LogCapture.hpp"
#include "../TegloAudioTests/Support/ScopedEnvironment.hpp"
#include "../TegloAudioTests/Support/TemporaryFolder.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "Support/BuildFixturesDirectory.hpp"
#include "Support/FixturesDirectory.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloAudio/TTS/Shared/EnglishTextNormalizer.hpp"
#include "TegloAudio/TTS/Shared/PhonemeChunker.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzVocab.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/French/FrenchG2P.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseG2P.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinG2P.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzManager.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloPlatform/ModelRuntime/ScriptedModels.hpp"
#include "TegloTorchScript/SyntheticKokoro.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
namespace SK = SyntheticKokoro;
using V = ZivuvoDuzVariant;

std::string managerMessageX5(const std::function<void()>& body) {
    try {
        body();
    } catch (const daxel::CancellationError&) {
        return "(cancelled)";
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

class KokoroManagerOnTorchScript : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TorchScript::install(); }
    KokoroManagerOnTorchScript() {
        environment.set("HOME", home.path.c_str());
        environment.set("CI", nullptr);
        environment.set("REGISTRY_URL", "http://127.0.0.1:9");
        ModelHub::setOfflineMode(true);
        const fs::path models = home.path / ".cache/tegloaudio/Models";
        SK::writeLegacyRepository(models / "kokoro-82m-coreml/ANE", {}, {"af_heart", "af_bella", "ef_dora", "ff_siwis"});
        SK::writeLegacyRepository(models / "kokoro-82m-coreml/ANE-ja", {}, {"jf_alpha"}, true);
        SK::writeLegacyRepository(models / "kokoro-82m-coreml/ANE-zh", {}, {"zf_001"}, true);
        fs::create_directories(models / "kokoro-82m-coreml/ANE-zh/g2pw/g2pw.mlmodelc");
        fs::create_directories(models / "kokoro");
        fs::copy_file(fs::path(DAXEL_FIXTURES_DIR) / "tts/us_lexicon_cache.json", models / "kokoro/us_lexicon_cache.json");
    }
    ~KokoroManagerOnTorchScript() override { ModelHub::setOfflineMode(false); }

    testing::TemporaryFolder home{"kokoro-manager"};
    testing::ScopedEnvironment environment;
    testing::LogCapture logs;
};

TEST_F(KokoroManagerOnTorchScript, EnglishTextIsSpokenInOneOrSeveralChunks) {
    ZivuvoDuzManager manager(V::english);
    const auto one = manager.synthesizeDetailed("Hello there.");
    EXPECT_EQ(one.phonemes, "həlˈoʊ ðˈɛɹ.");
    EXPECT_EQ(one.normalizedText, std::optional<std::string>("Hello there."));
    EXPECT_EQ(one.encoderTokens, 14);
    EXPECT_EQ(one.samples.size(), 600u * 42);

    // About 1,200 phoneme scalars: three or more chunks, joined end to end.
    std::string text;
    for (int i = 0; i < 95; ++i) text += "hello there, ";
    const auto many = manager.synthesizeDetailed(text);
    EXPECT_GT(ZivuvoDuzVocab::phonemeLength(many.phonemes), 1200);
    EXPECT_EQ(many.normalizedText, std::optional<std::string>(EnglishTextNormalizer::normalizeForFrontend(text)));
    const auto chunks = PhonemeChunker::chunk(many.phonemes, 510, PhonemeChunker::defaultBoundaryPunctuation(), true);
    ASSERT_GE(chunks.size(), 3u);
    int64_t tokens = 0;
    for (const auto& chunk : chunks) tokens += ZivuvoDuzVocab::phonemeLength(chunk) + 2;
    EXPECT_EQ(many.encoderTokens, tokens);
    EXPECT_EQ(many.samples.size(), static_cast<std::size_t>(600 * many.acousticFrames));
    EXPECT_EQ(ZivuvoDuzManager::wavData(many).size(), 44 + 2 * many.samples.size());

    // A stop already requested: nothing comes back.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(managerMessageX5([&] { manager.synthesizeDetailed(text, std::nullopt, 1.0f, stop.get_token()); }), "(cancelled)");

    // No chunking on the phoneme route.
    EXPECT_EQ(managerMessageX5([&] { manager.synthesizeFromPhonemes(std::string(511, 'a')); }),
              "ZivuvoDuz phoneme sequence has 511 characters (max 510).");
}

TEST_F(KokoroManagerOnTorchScript, CancellingTheSecondOfThreeChunksReturnsNothing) {
    // The Albert stage runs the synthetic network through a scripted bundle that requests the
    // stop during its second run, that is while the second chunk is being spoken.
    const fs::path repository = home.path / ".cache/tegloaudio/Models/kokoro-82m-coreml/ANE";
    const fs::path albert = repository / "KokoroAlbert.mlmodelc";
    const fs::path network = home.path / "KokoroAlbert.mlmodelc";
    fs::rename(albert, network);
    const auto inner = MLModel::load(network);
    std::stop_source stop;
    auto runs = std::make_shared<std::atomic<int>>(0);
    ScriptedModels::add("CancellingAlbert", {inner->modelDescription(), [inner, stop, runs](const MLArrayMap& inputs) mutable {
                                                 if (++*runs == 2) stop.request_stop();
                                                 const auto out = inner->prediction(MLDictionaryFeatureProvider(inputs));
                                                 MLArrayMap outputs;
                                                 for (const auto& name : out->featureNames())
                                                     outputs[name] = out->featureValue(name)->multiArrayValue();
                                                 return outputs;
                                             },
                                             {}});
    ModelBundle::write(albert, {std::string(ModelBundle::scriptedBackend), "CancellingAlbert", inner->modelDescription()});

    std::string text;
    for (int i = 0; i < 95; ++i) text += "hello there, ";
    ZivuvoDuzManager manager(V::english);
    EXPECT_EQ(managerMessageX5([&] { manager.synthesizeDetailed(text, std::nullopt, 1.0f, stop.get_token()); }), "(cancelled)");
    EXPECT_EQ(runs->load(), 2) << "the third chunk never started";
    ScriptedModels::remove("CancellingAlbert");
}

TEST_F(KokoroManagerOnTorchScript, EnglishFrontEndRules) {
    ZivuvoDuzManager manager(V::english);
    manager.setEnglishCustomLexicon({{"butter", "bˈʌɾəɹ"}});
    const auto phonemes = manager.phonemes("butter");
    EXPECT_EQ(phonemes.find("ɾ"), std::string::npos) << phonemes;
    EXPECT_NE(phonemes.find("T"), std::string::npos) << phonemes;
    // The default voice, then another set later without any check at the time.
    manager.synthesizeDetailed("hello");
    manager.setDefaultVoice("af_bella");
    manager.synthesizeDetailed("hello");
    EXPECT_EQ(logs.log->messagesContaining("Loaded voice pack 'af_bella'").size(), 1u);
}

TEST_F(KokoroManagerOnTorchScript, OtherVariants) {
    // Japanese: Latin text is taken as phonemes; a digit sends the text to the Japanese G2P.
    ZivuvoDuzManager japanese(V::japanese);
    const auto latin = japanese.resolveFrontend("konnichiwa sekai");
    EXPECT_EQ(latin.phonemes, "konnichiwa sekai");
    EXPECT_EQ(latin.normalizedText, std::nullopt);
    EXPECT_NE(managerMessageX5([&] { japanese.resolveFrontend("2 ko"); }), "(no error)");
    EXPECT_FALSE(ZivuvoDuzManager::looksLikePrecomputedJapaneseIPA(""));
    EXPECT_FALSE(ZivuvoDuzManager::looksLikePrecomputedJapaneseIPA("ひらがな"));
    EXPECT_TRUE(ZivuvoDuzManager::looksLikePrecomputedJapaneseIPA("ɕiɾo"));

    // A string of more than 510 scalars the chunker gives back whole is spoken as that chunk.
    const std::string run = " " + std::string(510, 'a') + " ";
    const auto whole = japanese.synthesizeDetailed(run);
    EXPECT_EQ(whole.phonemes, run);
    EXPECT_EQ(whole.encoderTokens, 512);

    // Mandarin without ideographs: the normalised text is the phoneme string.
    ZivuvoDuzManager mandarin(V::mandarin);
    const auto plain = mandarin.resolveFrontend("ni hao");
    EXPECT_EQ(plain.normalizedText, std::nullopt);
    EXPECT_FALSE(plain.phonemes.empty());
    EXPECT_NE(managerMessageX5([&] { mandarin.resolveFrontend("你好"); }), "(no error)");

    // Spanish: the rules alone without the lexicon; no letter out is an error naming the text.
    ZivuvoDuzManager spanish(V::spanish);
    spanish.initialize();
    EXPECT_EQ(logs.log->messagesContaining("Spanish lexicon unavailable (").size(), 1u);
    EXPECT_FALSE(spanish.synthesizeDetailed("Hola amigos").samples.empty());
    EXPECT_EQ(logs.log->messagesContaining("Spanish lexicon unavailable (").size(), 1u);  // not tried again
    EXPECT_EQ(managerMessageX5([&] { spanish.synthesizeDetailed("¡¿!"); }),
              "ZivuvoDuz input processing failed: G2P produced no phonemes for '¡¿!'.");

    // Preloading: the first voice the store cannot provide ends initialize; those before stay.
    {
        ScopedOperatingSystemMajorVersion tahoe(26, 4);
        EXPECT_NE(managerMessageX5([&] { spanish.initialize(std::vector<std::string>{"af_bella", "zz_missing"}); }), "(no error)");
    }
    EXPECT_EQ(logs.log->messagesContaining("known Apple BNNS bug").size(), 1u);
    EXPECT_EQ(logs.log->messagesContaining("Loaded voice pack 'af_bella'").size(), 1u);
}

// The Mandarin, Japanese and French front ends as the store builds them from the fixture tables.
class KokoroFrontEnds : public KokoroManagerOnTorchScript {
protected:
    KokoroFrontEnds() {
        fs::create_directories(zh / "g2p");
        const fs::path tables = fs::path(DAXEL_FIXTURES_DIR) / "tts/mandarin";
        for (const char* name : {"pinyin_single.bin", "pinyin_phrases.bin"}) fs::copy_file(tables / name, zh / "g2p" / name);
        const fs::path jieba = fs::path(daxel::testing::buildFixturesDirectory()) / "mandarin";
        for (const char* name : {"jieba_hmm_start.bin", "jieba_hmm_trans.bin", "jieba_hmm_emit.bin"})
            fs::copy_file(jieba / name, zh / "g2p" / name);
        const fs::path dictionary = fs::path(daxel::testing::buildFixturesDirectory()) / "../Fixtures/japanese-dictionary";
        fs::create_directories(models / "kokoro-82m-coreml/ANE-ja/g2p");
        for (const char* name : {"sys.dic", "unk.dic", "char.bin", "matrix.bin", "ja_words.txt"})
            fs::copy_file(dictionary / name, models / "kokoro-82m-coreml/ANE-ja/g2p" / name);
        fs::copy_file(fs::path(DAXEL_FIXTURES_DIR) / "tts/fr_lexicon_cache.json", models / "kokoro/fr_lexicon_cache.json");
    }

    std::size_t logged(const std::string& text) const { return logs.log->messagesContaining(text).size(); }
    static std::shared_ptr<ZivuvoDuzModelStore> store(V variant, std::optional<fs::path> directory = std::nullopt) {
        return std::make_shared<ZivuvoDuzModelStore>(std::move(directory), ZivuvoDuzComputeUnits::defaultUnits(), variant,
                                                     ZivuvoDuzVersion::legacy);
    }

    const fs::path models = home.path / ".cache/tegloaudio/Models";
    const fs::path zh = models / "kokoro-82m-coreml/ANE-zh";
};

TEST_F(KokoroFrontEnds, EachFrontEndIsRefusedByAStoreOfAnotherVariant) {
    const auto english = store(V::english);
    const std::string prefix = "ZivuvoDuz input processing failed: ";
    EXPECT_EQ(managerMessageX5([&] { english->mandarinG2PPipeline(); }), prefix + "Mandarin G2P requested on a non-mandarin store");
    EXPECT_EQ(managerMessageX5([&] { english->japaneseG2PPipeline(); }), prefix + "Japanese G2P requested on a non-japanese store");
    EXPECT_EQ(managerMessageX5([&] { english->frenchG2PPipeline(); }), prefix + "French G2P requested on a non-french store");
    EXPECT_EQ(managerMessageX5([&] { store(V::mandarin)->mandarinG2PPipeline(); }),
              "ZivuvoDuz model 'Mandarin G2P (repo not initialized)' not loaded. Call initialize() first.");
}

TEST_F(KokoroFrontEnds, MandarinIsBuiltOnceWithWhatItsFolderHolds) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* loadedLine;
        const char* extraLine;
    };
    const fs::path emit = zh / "g2p/jieba_hmm_emit.bin";
    const std::vector<Case> cases{
        {"all tables", [] {}, "jieba=true, g2pw=off)", "Loaded jieba HMM tables (emit chars="},
        {"jieba missing", [&] { fs::remove(emit); }, "jieba=false, g2pw=off)", ""},
        {"jieba corrupt", [&] { std::ofstream(emit, std::ios::trunc) << "xy"; }, "jieba=false, g2pw=off)",
         "Jieba HMM tables failed to parse ("},
        {"g2pW texts without a working bundle",
         [&] {
             std::ofstream(zh / "g2pw/vocab.txt") << "[PAD]\n[UNK]\n[CLS]\n[SEP]\n[MASK]\n行\n";
             fs::copy_file(fs::path(DAXEL_FIXTURES_DIR) / "tts/mandarin/POLYPHONIC_CHARS.txt", zh / "g2pw/POLYPHONIC_CHARS.txt");
         },
         "jieba=false, g2pw=off)", ") — Mandarin G2P will run dict-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = logged("Loaded Mandarin G2P (phrases=");
        const std::size_t extraBefore = *c.extraLine ? logged(c.extraLine) : 0;
        c.prepare();
        const auto mandarin = store(V::mandarin);
        mandarin->loadIfNeeded();
        const auto g2p = mandarin->mandarinG2PPipeline();
        EXPECT_EQ(g2p->phonemize("你好。"), "ㄋㄧ2ㄏㄠ3.");
        EXPECT_EQ(mandarin->mandarinG2PPipeline(), g2p);
        const auto lines = logs.log->messagesContaining("Loaded Mandarin G2P (phrases=");
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_NE(lines.back().find(", singles="), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find(c.loadedLine), std::string::npos) << lines.back();
        if (*c.extraLine) {
            EXPECT_EQ(logged(c.extraLine), extraBefore + 1);
        }
    }
    // A required table that cannot be had passes its error on and leaves nothing cached.
    fs::remove(zh / "g2p/pinyin_phrases.bin");
    const auto broken = store(V::mandarin);
    broken->loadIfNeeded();
    EXPECT_NE(managerMessageX5([&] { broken->mandarinG2PPipeline(); }), "(no error)");
    fs::copy_file(fs::path(DAXEL_FIXTURES_DIR) / "tts/mandarin/pinyin_phrases.bin", zh / "g2p/pinyin_phrases.bin");
    EXPECT_EQ(broken->mandarinG2PPipeline()->phonemize("行"), "ㄒ应2");
}

TEST_F(KokoroFrontEnds, TheMandarinCustomLexiconReachesEveryG2PAndOutlivesCleanup) {
    const auto mandarin = store(V::mandarin);
    mandarin->loadIfNeeded();
    mandarin->setMandarinCustomLexicon(MandarinCustomLexicon::parse("行 hang2\n"));
    const auto built = mandarin->mandarinG2PPipeline();
    EXPECT_EQ(built->phonemize("行"), "ㄏㄤ2") << "set before the G2P was built";

    mandarin->setMandarinCustomLexicon(MandarinCustomLexicon::parse("好 hao4\n"));
    EXPECT_EQ(mandarin->mandarinG2PPipeline()->phonemize("行好"), "ㄒ应2ㄏㄠ4") << "set after: applies at once";
    EXPECT_EQ(built->phonemize("行"), "ㄏㄤ2") << "a G2P a caller still holds is left as it was";

    mandarin->cleanup();
    mandarin->loadIfNeeded();
    EXPECT_EQ(mandarin->mandarinG2PPipeline()->phonemize("好"), "ㄏㄠ4") << "kept across cleanup";
}

TEST_F(KokoroFrontEnds, JapaneseWorksBeforeTheModelsAreLoaded) {
    const auto japanese = store(V::japanese);
    const auto g2p = japanese->japaneseG2PPipeline();
    EXPECT_FALSE(japanese->isLoaded());
    EXPECT_EQ(g2p->phonemize("今日は良い天気です。"), "kʲoː βa joi teŋkʲi desɨ.");
    EXPECT_EQ(japanese->japaneseG2PPipeline(), g2p);
    EXPECT_EQ(logged("Loaded Japanese G2P (MeCab + Cutlet)"), 1u);
}

TEST_F(KokoroFrontEnds, FrenchReadsTheDefaultRootsLexiconWhateverTheStoresFolder) {
    const fs::path lexicon = models / "kokoro/fr_lexicon_cache.json";
    const fs::path kept = home.path / "fr_lexicon_cache.json";
    fs::rename(lexicon, kept);
    const auto french = store(V::french, home.path / "elsewhere");
    EXPECT_NE(managerMessageX5([&] { french->frenchG2PPipeline(); }), "(no error)");
    fs::rename(kept, lexicon);  // nothing was cached: the next request tries again
    const auto g2p = french->frenchG2PPipeline();
    EXPECT_EQ(g2p->phonemize("Les amis sont ici."), "lez amˈi sˈɔ̃t isˈi.");
    EXPECT_EQ(french->frenchG2PPipeline(), g2p);
    EXPECT_EQ(logged("Loaded French G2P ("), 1u);
    EXPECT_EQ(logs.log->messagesContaining(" lexicon entries)").size(), 1u);
    // A word the lexicon lacks goes to the multilingual model; without its assets it is read by
    // French spelling rules, which the log says once, naming the model.
    EXPECT_NE(g2p->phonemize("zorglub").find("zɔʁɡl"), std::string::npos);
    EXPECT_NE(g2p->phonemize("grenouille").find("ɡʁənˈuj"), std::string::npos);
    const auto said = logs.log->messagesContaining("are read by French spelling rules");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said.front().find("MultilingualG2PDecoder.mlmodelc"), std::string::npos) << said.front();
}

TEST_F(KokoroFrontEnds, TheManagerSpeaksMandarinJapaneseAndFrench) {
    struct Case {
        V variant;
        const char* text;
        const char* phonemes;
    };
    const std::vector<Case> cases{
        {V::mandarin, "你好。", "ㄋㄧ2ㄏㄠ3."},
        {V::japanese, "今日は良い天気です。", "kʲoː βa joi teŋkʲi desɨ."},
        {V::french, "Les amis sont ici.", "lez amˈi sˈɔ̃t isˈi."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ZivuvoDuzManager manager(c.variant);
        const auto result = manager.synthesizeDetailed(c.text);
        EXPECT_EQ(result.phonemes, c.phonemes);
        EXPECT_TRUE(result.normalizedText.has_value());
        EXPECT_EQ(result.sampleRate, 24000);
        EXPECT_FALSE(result.samples.empty());
        EXPECT_GT(result.encoderTokens, 2);
    }
    // The manager's setter reaches the store's Mandarin G2P.
    ZivuvoDuzManager mandarin(V::mandarin);
    EXPECT_EQ(mandarin.resolveFrontend("行").phonemes, "ㄒ应2");
    mandarin.setMandarinCustomLexicon(MandarinCustomLexicon::parse("行 hang2\n"));
    EXPECT_EQ(mandarin.resolveFrontend("行").phonemes, "ㄏㄤ2");
    // French preparation fetches the multilingual models too; offline French is still prepared,
    // its unknown words left to the spelling rules.
    ZivuvoDuzManager french(V::french);
    EXPECT_EQ(managerMessageX5([&] { french.initialize(); }), "(no error)");
    EXPECT_EQ(logged("Loaded French G2P ("), 2u);
    EXPECT_NE(french.synthesizeDetailed("Le comité a approuvé le budget jeudi.").phonemes.find("bydʒˈɛ"), std::string::npos);
}

}  // namespace
}  // namespace teglo
