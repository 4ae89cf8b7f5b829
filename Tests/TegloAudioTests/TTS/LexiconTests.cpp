#include <gtest/gtest.h>

#include <string>

#include "TegloAudio/TTS/Shared/LexiconAssetCache.hpp"
#include "TegloAudio/TTS/Shared/TtsTypes.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/ZivuvoDuzLexicon.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloAudioTests/Support/LogCapture.hpp"
#include "TegloAudioTests/Support/TemporaryFolder.hpp"

namespace teglo {
namespace {

using testing::TemporaryFolder;

std::string failureOf(const std::filesystem::path& file) {
    try {
        ZivuvoDuzLexicon::load(file);
    } catch (const ZivuvoDuzError& e) {
        EXPECT_NE(e.as<ZivuvoDuzError::InputProcessingFailed>(), nullptr);
        return e.errorDescription();
    }
    return "";
}

TEST(ZivuvoDuzLexiconTest, DecodesTheLayoutAndJoinsTokens) {
    TemporaryFolder folder("lexicon");
    const auto file = folder.write("fr_lexicon_cache.json", R"({
        "version": 3, "metadata": {"x": 1},
        "lower": {"chat": ["ʃ", "a"], "cat": ["k", "æ", "t"], "kat": ["kæt"], "vide": []},
        "caseSensitive": {"Nice": ["n", "i", "s"]},
        "hAspire": ["haricot", "haricot", "héros"]})");
    const auto lexicon = ZivuvoDuzLexicon::load(file);
    EXPECT_EQ(lexicon.lower.at("chat"), "ʃa");
    EXPECT_EQ(lexicon.lower.at("cat"), lexicon.lower.at("kat")) << "three one-symbol tokens equal one token of three";
    EXPECT_EQ(lexicon.lower.at("vide"), "");
    EXPECT_EQ(lexicon.caseSensitive.at("Nice"), "nis");
    EXPECT_EQ(lexicon.hAspireWords, (std::unordered_set<std::string>{"haricot", "héros"}));

    const auto onlyLower = ZivuvoDuzLexicon::load(folder.write("es_lexicon_cache.json", R"({"lower": {"sí": ["s", "i"]}})"));
    EXPECT_TRUE(onlyLower.caseSensitive.empty());
    EXPECT_TRUE(onlyLower.hAspireWords.empty());
    EXPECT_TRUE(ZivuvoDuzLexicon::empty().lower.empty());
}

TEST(ZivuvoDuzLexiconTest, ExactSpellingWinsThenTheLowerCaseTable) {
    ZivuvoDuzLexicon lexicon;
    lexicon.lower = {{"nice", "najs"}, {"vide", ""}};
    lexicon.caseSensitive = {{"Nice", "nis"}};
    EXPECT_EQ(*lexicon.lookup("Nice"), "nis");
    EXPECT_EQ(*lexicon.lookup("NICE"), "najs");
    EXPECT_EQ(*lexicon.lookup("nice"), "najs");
    ASSERT_NE(lexicon.lookup("Vide"), nullptr) << "an empty pronunciation is still an entry";
    EXPECT_EQ(*lexicon.lookup("Vide"), "");
    EXPECT_EQ(lexicon.lookup("absent"), nullptr);
}

TEST(ZivuvoDuzLexiconTest, EveryFailureNamesTheFile) {
    TemporaryFolder folder("lexicon-bad");
    const std::pair<const char*, const char*> cases[] = {
        {"no lower", R"({"caseSensitive": {"A": ["eɪ"]}})"},
        {"lower not an object", R"({"lower": ["a"]})"},
        {"tokens not strings", R"({"lower": {"a": [1]}})"},
        {"caseSensitive of the wrong type", R"({"lower": {}, "caseSensitive": {"A": "eɪ"}})"},
        {"hAspire of the wrong type", R"({"lower": {}, "hAspire": "haricot"})"},
        {"not JSON", "{lower"},
        {"not an object", "[1, 2]"},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_EQ(failureOf(folder.write("fr_lexicon_cache.json", bytes)).rfind(
                      "ZivuvoDuz input processing failed: Failed to load lexicon cache fr_lexicon_cache.json: ", 0),
                  0u)
            << name;
    EXPECT_EQ(failureOf(folder.path / "missing.json")
                  .rfind("ZivuvoDuz input processing failed: Failed to load lexicon cache missing.json: ", 0),
              0u);
}

// The asset cache: the three failures and the state after each.
class LexiconAssetCacheTest : public ::testing::Test {
protected:
    static std::string failure(LexiconAssetCache& cache, const std::filesystem::path& folder,
                               const std::set<std::string>& tokens = {"k", "æ", "t", "d", "ɔ", "ɡ", "eɪ", "b", "i"}) {
        try {
            cache.ensureLoaded(folder, tokens);
        } catch (const TTSError& e) {
            EXPECT_EQ(e.kind(), TTSError::Kind::processingFailed);
            return e.payload();
        }
        return "";
    }
    static constexpr const char* good =
        R"({"lower": {"cat": ["k", "æ", "t"], "dog": ["d", "ɔ", "X", "ɡ"], "zzz": ["X"]},
            "caseSensitive": {"A": ["eɪ"], "B": ["b", "i"]}, "hAspire": ["ignored"]})";
    testing::LogCapture logs;
    TemporaryFolder folder{"lexicon-cache"};
};

TEST_F(LexiconAssetCacheTest, LoadsOnceFilteringTokensAndKeepingEveryWord) {
    folder.write("us_lexicon_cache.json", good);
    LexiconAssetCache cache;
    EXPECT_FALSE(cache.isLoaded());
    cache.ensureLoaded(folder.path, {"k", "æ", "t", "d", "ɔ", "ɡ", "eɪ", "b", "i"});
    EXPECT_TRUE(cache.isLoaded());
    auto tables = cache.lexicons();
    EXPECT_EQ(tables.word.at("dog"), (std::vector<std::string>{"d", "ɔ", "ɡ"}));
    EXPECT_TRUE(tables.word.at("zzz").empty()) << "a word whose tokens all go stays with an empty list";
    EXPECT_EQ(tables.caseSensitive.at("B"), (std::vector<std::string>{"b", "i"}));
    EXPECT_EQ(logs.log->messagesContaining("Loaded lexicon cache: 3 entries").size(), 1u);

    // Loaded with a case-sensitive table: another folder or token set changes nothing.
    TemporaryFolder empty("lexicon-cache-none");
    cache.ensureLoaded(empty.path, {});
    EXPECT_EQ(cache.lexicons().word.at("cat").size(), 3u);
}

TEST_F(LexiconAssetCacheTest, FailuresLeaveOrEmptyTheStateAsTheirKindSays) {
    LexiconAssetCache cache;
    EXPECT_EQ(failure(cache, folder.path), "Missing lexicon cache (expected us_lexicon_cache.json)");

    folder.write("us_lexicon_cache.json", R"({"lower": {}, "caseSensitive": {"A": ["eɪ"]}})");
    EXPECT_EQ(failure(cache, folder.path), "us_lexicon_cache.json had no entries within the allowed token set");
    folder.write("us_lexicon_cache.json", R"({"lower": {"a": ["?"]}, "caseSensitive": {"A": ["eɪ"]}})");
    EXPECT_EQ(failure(cache, folder.path), "") << "every token filtered out still leaves the word as an entry";

    // A file without "caseSensitive" is refused by this reader.
    LexiconAssetCache strict;
    folder.write("us_lexicon_cache.json", R"({"lower": {"cat": ["k"]}})");
    EXPECT_EQ(failure(strict, folder.path).rfind("Failed to load lexicon cache: ", 0), 0u);
    EXPECT_FALSE(strict.isLoaded());

    // Loaded state survives a missing file and an empty table, and is emptied by a corrupt file.
    // (Only a cache with an empty case-sensitive table reads the file again.)
    LexiconAssetCache reloading;
    folder.write("us_lexicon_cache.json", R"({"lower": {"cat": ["k", "æ", "t"]}, "caseSensitive": {}})");
    reloading.ensureLoaded(folder.path, {"k", "æ", "t"});
    ASSERT_TRUE(reloading.isLoaded());
    TemporaryFolder elsewhere("lexicon-cache-missing");
    EXPECT_EQ(failure(reloading, elsewhere.path), "Missing lexicon cache (expected us_lexicon_cache.json)");
    EXPECT_TRUE(reloading.isLoaded());
    folder.write("us_lexicon_cache.json", R"({"lower": {}, "caseSensitive": {}})");
    EXPECT_EQ(failure(reloading, folder.path), "us_lexicon_cache.json had no entries within the allowed token set");
    EXPECT_TRUE(reloading.isLoaded());
    EXPECT_EQ(reloading.lexicons().word.size(), 1u);
    folder.write("us_lexicon_cache.json", "{not json");
    EXPECT_EQ(failure(reloading, folder.path).rfind("Failed to load lexicon cache: ", 0), 0u);
    EXPECT_FALSE(reloading.isLoaded());
    EXPECT_TRUE(reloading.lexicons().word.empty());
}

}  // namespace
}  // namespace teglo
