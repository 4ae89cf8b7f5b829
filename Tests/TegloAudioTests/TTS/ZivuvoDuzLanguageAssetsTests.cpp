#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "../Support/MecabDictionaryFixture.hpp"
#include "../Support/ModelHubFixture.hpp"
#include "TegloAudio/ModelRegistry.hpp"
#include "TegloAudio/Shared/AssetDownloader.hpp"
#include "TegloAudio/Shared/Download/RetryPolicy.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzResourceDownloader.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
namespace D = ZivuvoDuzResourceDownloader;

class ZivuvoDuzLanguageAssetsTest : public ::testing::Test {
protected:
    void publish(const std::string& path, const std::string& content) { f.publish(Repo::kokoro, path, content); }
    fs::path models() const { return f.models(); }
    fs::path shared() const { return models() / "kokoro"; }
    fs::path mandarin() const { return models() / "kokoro-82m-coreml/ANE-zh"; }
    fs::path japanese() const { return models() / "kokoro-82m-coreml/ANE-ja"; }
    size_t requestsFor(const std::string& name) {
        size_t n = 0;
        for (const auto& t : f.fileTargets()) n += t.ends_with("/" + name);
        return n;
    }
    static void write(const fs::path& file, const std::string& content) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

    testing::ModelHubFixture f;
};

TEST_F(ZivuvoDuzLanguageAssetsTest, LexiconCachesComeFromTheRepositoryRoot) {
    publish("us_lexicon_cache.json", "{\"cat\": \"kæt\"}");
    publish("fr_lexicon_cache.json", "{\"chat\": \"ʃa\"}");
    const auto english = f.run([&] { return D::ensureEnglishLexicon(models()); });
    ASSERT_TRUE(english);
    EXPECT_EQ(*english, shared() / "us_lexicon_cache.json");
    EXPECT_EQ(testing::contentOf(*english), "{\"cat\": \"kæt\"}");
    EXPECT_EQ(f.run([&] { return D::ensureLexiconCache("fr_lexicon_cache.json", models()); }), shared() / "fr_lexicon_cache.json");

    // Present: no request, and the shared folder is made again when it is gone.
    const auto before = f.targets().size();
    EXPECT_EQ(f.run([&] { return D::ensureLexiconCache("fr_lexicon_cache.json", models()); }), shared() / "fr_lexicon_cache.json");
    EXPECT_EQ(f.targets().size(), before);

    // A required cache the hub lacks raises; the optional English one would only log.
    EXPECT_THROW(f.run([&] { return D::ensureLexiconCache("es_lexicon_cache.json", models()); }), AssetDownloader::Error);
    EXPECT_FALSE(fs::exists(shared() / "es_lexicon_cache.json"));
}

TEST_F(ZivuvoDuzLanguageAssetsTest, InvalidHubAddressFailsRequiredCachesAndOnlyLogsTheEnglishOne) {
    f.hub.env.set("REGISTRY_URL", "1http:/bad");
    EXPECT_EQ(f.run([&] { return D::ensureEnglishLexicon(models()); }), std::nullopt);
    const auto lines = f.logged("English lexicon cache unavailable (");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Invalid URL construction: 1http:/bad/"), std::string::npos) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(") — falling back to BART G2P only")) << lines[0];
    EXPECT_THROW(f.run([&] { return D::ensureLexiconCache("fr_lexicon_cache.json", models()); }), ModelRegistry::Error);
    EXPECT_TRUE(fs::is_directory(shared()));
}

TEST_F(ZivuvoDuzLanguageAssetsTest, G2PModelsAreFetchedOnlyWhenIncomplete) {
    for (const char* bundle : {"G2PEncoder.mlmodelc", "G2PDecoder.mlmodelc"}) publish(std::string(bundle) + "/coremldata.bin", "m");
    publish("g2p_vocab.json", "{}");
    const char* bundleFiles[] = {"coremldata.bin", "model.mil", "metadata.json", "weights/weight.bin", "analytics/coremldata.bin"};
    for (const char* bundle : {"MultilingualG2PEncoder.mlmodelc", "MultilingualG2PDecoder.mlmodelc"})
        for (const char* file : bundleFiles) publish(std::string(bundle) + "/" + file, std::string(bundle) + file);

    f.run([&] { D::ensureG2PAssets(models(), {}, f.options()); });
    EXPECT_TRUE(fs::exists(shared() / "g2p_vocab.json"));
    EXPECT_EQ(f.logged("Downloading shared kokoro G2P assets from HuggingFace...").size(), 1u);

    // A shared bundle counts present as soon as its folder is there.
    fs::remove_all(shared() / "G2PDecoder.mlmodelc");
    fs::create_directories(shared() / "G2PDecoder.mlmodelc");
    const auto before = f.targets().size();
    f.run([&] { D::ensureG2PAssets(models(), {}, f.options()); });
    EXPECT_EQ(f.targets().size(), before);

    // Multilingual: the decoder lacks only its analytics file, the encoder is whole.
    for (const char* file : bundleFiles) write(shared() / "MultilingualG2PEncoder.mlmodelc" / file, "local");
    for (const char* file : bundleFiles)
        if (std::string(file) != "analytics/coremldata.bin") write(shared() / "MultilingualG2PDecoder.mlmodelc" / file, "local");
    f.run([&] { D::ensureMultilingualG2PAssets(models(), {}, f.options()); });
    EXPECT_TRUE(fs::exists(shared() / "MultilingualG2PDecoder.mlmodelc/analytics/coremldata.bin"));
    EXPECT_EQ(f.logged("Downloading MultilingualG2PDecoder.mlmodelc from HuggingFace...").size(), 1u);
    EXPECT_TRUE(f.logged("Downloading MultilingualG2PEncoder.mlmodelc").empty());
    EXPECT_GT(requestsFor("analytics/coremldata.bin"), 0u);
    for (const auto& t : f.fileTargets()) EXPECT_EQ(t.find("MultilingualG2PEncoder"), std::string::npos) << t;
}

TEST_F(ZivuvoDuzLanguageAssetsTest, MandarinDictionariesAreRequiredAndItsHelpersOptional) {
    publish("ANE-zh/assets/pinyin_phrases.bin", std::string(3000, 'p'));
    publish("ANE-zh/assets/pinyin_single.bin", "s");
    publish("ANE-zh/assets/jieba_hmm_start.bin", "start");
    publish("ANE-zh/assets/jieba_hmm_emit.bin", "emit");
    int progressCalls = 0;
    const auto g2p = f.run([&] { return D::ensureMandarinG2P(mandarin(), [&](const DownloadProgress&) { ++progressCalls; }); });
    EXPECT_EQ(g2p, mandarin() / "g2p");
    EXPECT_EQ(testing::contentOf(g2p / "pinyin_phrases.bin"), std::string(3000, 'p'));
    EXPECT_EQ(progressCalls, 0);
    EXPECT_EQ(f.logged("Downloading Mandarin G2P asset 'pinyin_phrases.bin' from TegloInference/kokoro-82m-coreml/ANE-zh/assets/...").size(), 1u);
    EXPECT_EQ(f.logged("Cached pinyin_phrases.bin (2 KB)").size(), 1u);

    // jieba: the second table answers 404, so the third is never asked for.
    EXPECT_EQ(f.run([&] { return D::ensureMandarinJiebaHmm(mandarin()); }), std::nullopt);
    const auto warning = f.logged("Jieba HMM asset 'jieba_hmm_trans.bin' unavailable (");
    ASSERT_EQ(warning.size(), 1u);
    EXPECT_NE(warning[0].find("404"), std::string::npos) << warning[0];
    EXPECT_TRUE(warning[0].ends_with("); HMM segmentation disabled.")) << warning[0];
    EXPECT_TRUE(fs::exists(g2p / "jieba_hmm_start.bin"));
    EXPECT_EQ(requestsFor("jieba_hmm_emit.bin"), 0u);

    // A missing pinyin dictionary raises.
    fs::remove(g2p / "pinyin_single.bin");
    fs::remove(f.hubRepository(Repo::kokoro) / "ANE-zh/assets/pinyin_single.bin");
    EXPECT_THROW(f.run([&] { return D::ensureMandarinG2P(mandarin()); }), AssetDownloader::Error);
}

TEST_F(ZivuvoDuzLanguageAssetsTest, G2pwIsUsedOnlyWithItsBundle) {
    write(mandarin() / "g2pw/vocab.txt", "[PAD]");
    write(mandarin() / "g2pw/POLYPHONIC_CHARS.txt", "行\txing2");
    EXPECT_EQ(f.run([&] { return D::ensureMandarinG2pw(mandarin()); }), std::nullopt);
    EXPECT_TRUE(f.targets().empty());
    EXPECT_EQ(f.logged("g2pW CoreML bundle missing at " + (mandarin() / "g2pw/g2pw.mlmodelc").string() +
                       " — Mandarin G2P will run dict-only")
                  .size(),
              1u);
    fs::create_directories(mandarin() / "g2pw/g2pw.mlmodelc");
    fs::remove(mandarin() / "g2pw/vocab.txt");
    EXPECT_EQ(f.run([&] { return D::ensureMandarinG2pw(mandarin()); }), std::nullopt) << "vocab.txt is not on the hub";
    EXPECT_EQ(f.logged("g2pW asset 'vocab.txt' unavailable (").size(), 1u);
    publish("ANE-zh/g2pw/vocab.txt", "[PAD]\n[UNK]");
    EXPECT_EQ(f.run([&] { return D::ensureMandarinG2pw(mandarin()); }), mandarin() / "g2pw");
    EXPECT_EQ(f.logged("Cached vocab.txt (0 KB)").size(), 1u);
}

TEST_F(ZivuvoDuzLanguageAssetsTest, JapaneseFilesAreCheckedOnEveryCallAndRejectedOnesFetchedAgain) {
    // The hub's files are well formed; of the cached ones, the system lexicon is a different well
    // formed one (kept), the word list is empty and the categories are not in their layout
    // (both fetched again), and the rest are missing.
    const std::map<std::string, std::string> hub = {{"sys.dic", testing::lexiconBytes(2, 2)},
                                                    {"unk.dic", testing::lexiconBytes(1, 1)},
                                                    {"char.bin", testing::charBytesWith({"DEFAULT"}, {})},
                                                    {"matrix.bin", testing::matrixWith(2, 2, [](int, int) { return 0; })},
                                                    {"ja_words.txt", "hub ja_words.txt"}};
    for (const auto& [name, bytes] : hub) publish("ANE-ja/assets/" + name, bytes);
    const auto g2p = japanese() / "g2p";
    const std::string localSystem = testing::lexiconBytes(3, 3);
    write(g2p / "sys.dic", localSystem);
    write(g2p / "ja_words.txt", "");
    write(g2p / "char.bin", "anything at all");
    EXPECT_EQ(f.run([&] { return D::ensureJapaneseG2P(japanese()); }), g2p);
    EXPECT_EQ(testing::contentOf(g2p / "sys.dic"), localSystem);
    EXPECT_EQ(testing::contentOf(g2p / "char.bin"), hub.at("char.bin"));
    EXPECT_EQ(testing::contentOf(g2p / "ja_words.txt"), "hub ja_words.txt");
    EXPECT_EQ(testing::contentOf(g2p / "unk.dic"), hub.at("unk.dic"));
    EXPECT_EQ(requestsFor("sys.dic"), 0u);
    EXPECT_EQ(requestsFor("unk.dic"), 1u);
    EXPECT_EQ(requestsFor("char.bin"), 1u);
    EXPECT_EQ(f.logged("Cached Japanese G2P asset 'ja_words.txt' rejected (ZivuvoDuz model 'Japanese G2P asset ja_words.txt "
                       "is empty' not loaded. Call initialize() first.); re-downloading")
                  .size(),
              1u);
    EXPECT_EQ(f.logged("Cached Japanese G2P asset 'char.bin' rejected (ZivuvoDuz model 'MeCab char.bin is 15 bytes with ")
                  .size(),
              1u);
    // A second call finds every file well formed and fetches nothing.
    f.run([&] { return D::ensureJapaneseG2P(japanese()); });
    EXPECT_EQ(requestsFor("char.bin"), 1u);
    EXPECT_EQ(requestsFor("ja_words.txt"), 1u);

    // An installed check runs on every call; its rejection fetches the file again.
    D::setJapaneseAssetValidator([](const std::string& name, const fs::path& file) {
        if (name == "matrix.bin" && testing::contentOf(file) != "good matrix") throw std::runtime_error("bad matrix header");
    });
    publish("ANE-ja/assets/matrix.bin", "good matrix");
    f.run([&] { return D::ensureJapaneseG2P(japanese()); });
    D::setJapaneseAssetValidator(nullptr);
    EXPECT_EQ(testing::contentOf(g2p / "matrix.bin"), "good matrix");
    EXPECT_EQ(f.logged("Cached Japanese G2P asset 'matrix.bin' rejected (bad matrix header); re-downloading").size(), 1u);
    EXPECT_EQ(requestsFor("unk.dic"), 1u);
}

/// A stop ends every fetch of the front ends with a cancellation: the optional assets do not
/// take it for a missing file (which would leave the engine speaking without them), a voice is
/// not reported missing, and nothing is written.
TEST_F(ZivuvoDuzLanguageAssetsTest, AStoppedFetchEndsWithACancellation) {
    publish("us_lexicon_cache.json", "{\"cat\": \"kæt\"}");
    publish("ANE-zh/assets/jieba_hmm_start.bin", "start");
    publish("ANE-zh/assets/pinyin_single.bin", "s");
    publish("voices/af_sky.json", "[]");
    std::stop_source stop;
    stop.request_stop();
    const std::stop_token token = stop.get_token();
    const fs::path english = models() / "kokoro-82m-coreml/ANE";
    const std::vector<std::pair<std::string, std::function<void()>>> fetches = {
        {"English lexicon", [&] { D::ensureEnglishLexicon(models(), token); }},
        {"lexicon cache", [&] { D::ensureLexiconCache("fr_lexicon_cache.json", models(), token); }},
        {"pinyin", [&] { D::ensureMandarinG2P(mandarin(), {}, token); }},
        {"jieba", [&] { D::ensureMandarinJiebaHmm(mandarin(), token); }},
        {"g2pW", [&] { D::ensureMandarinG2pw(mandarin(), token); }},
        {"Japanese", [&] { D::ensureJapaneseG2P(japanese(), token); }},
        {"voice", [&] { D::ensureVoicePack("af_sky", english, ZivuvoDuzVariant::english, token); }},
    };
    for (const auto& [name, fetch] : fetches) {
        SCOPED_TRACE(name);
        const std::function<void()>& body = fetch;
        std::exception_ptr error;
        try {
            f.run([&] { body(); });
        } catch (...) {
            error = std::current_exception();
        }
        ASSERT_TRUE(error) << "the fetch went on";
        EXPECT_TRUE(RetryPolicy::isCancellation(error));
    }
    EXPECT_FALSE(fs::exists(shared() / "us_lexicon_cache.json"));
    EXPECT_FALSE(fs::exists(mandarin() / "g2p/jieba_hmm_start.bin"));
    EXPECT_FALSE(fs::exists(english / "af_sky.bin"));
    EXPECT_TRUE(f.logged("English lexicon cache unavailable (").empty());
}

}  // namespace
}  // namespace teglo
