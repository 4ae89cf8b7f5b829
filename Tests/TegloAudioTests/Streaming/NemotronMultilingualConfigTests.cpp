#include <gtest/gtest.h>

#include "../Support/TemporaryFolder.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/NemotronMultilingualStreamingConfig.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/NemotronMultilingualTokenizer.hpp"

namespace teglo::multilingual_config_tests {
namespace {

using Config = NemotronMultilingualStreamingConfig;

Config readMetadata(const std::string& json) {
    testing::TemporaryFolder folder("multilingual-metadata");
    return Config(folder.write("metadata.json", json));
}

TEST(NemotronMultilingualConfigTests, EmptyObjectGivesTheBuiltInDefaultsOfThe1120msVariant) {
    const Config config = readMetadata("{}");
    EXPECT_EQ(config, Config());
    EXPECT_EQ(config.chunkMs, 1120);
    EXPECT_EQ(config.chunkMelFrames, 112);
    EXPECT_EQ(config.totalMelFrames, 121);
    EXPECT_EQ(config.chunkSamples(), 17920);
    EXPECT_EQ(config.blankIdx, 13087);
    EXPECT_EQ(config.defaultPromptId, 101);
    EXPECT_EQ(config.promptDictionary, (std::map<std::string, int64_t, std::less<>>{{"auto", 101}}));
    EXPECT_TRUE(config.langTagTokenIds.empty());
}

TEST(NemotronMultilingualConfigTests, KeysDefaultOneByOneAndDependentDefaultsFollowTheValuesRead) {
    struct Case {
        const char* json;
        std::function<void(const Config&)> check;
    };
    const std::vector<Case> cases{
        {R"({"chunk_mel_frames": 56})",
         [](const Config& c) {
             Config expected;
             expected.chunkMelFrames = 56;
             expected.chunkMs = 560;
             expected.totalMelFrames = 65;
             EXPECT_EQ(c, expected);
             EXPECT_EQ(c.chunkSamples(), 8960);
         }},
        // The encoder input is the chunk plus 9 frames whatever the cache says.
        {R"({"chunk_mel_frames": 56, "pre_encode_cache": 4})",
         [](const Config& c) {
             EXPECT_EQ(c.preEncodeCache, 4);
             EXPECT_EQ(c.totalMelFrames, 65);
         }},
        {R"({"vocab_size": 500})", [](const Config& c) { EXPECT_EQ(c.blankIdx, 500); }},
        {R"({"vocab_size": 500, "blank_idx": 0})", [](const Config& c) { EXPECT_EQ(c.blankIdx, 0); }},
        {R"({"blank_idx": "7"})", [](const Config& c) { EXPECT_EQ(c.blankIdx, 13087); }},
        {R"({"vocab_size": 500, "blank_idx": "7"})", [](const Config& c) { EXPECT_EQ(c.blankIdx, 500); }},
        {R"({"vocab_size": 500.5})",
         [](const Config& c) {
             EXPECT_EQ(c.vocabSize, 13087);
             EXPECT_EQ(c.blankIdx, 13087);
         }},
        {R"({"prompt_dictionary": {"en": 1, "de": "2"}})",
         [](const Config& c) { EXPECT_EQ(c.promptDictionary, (std::map<std::string, int64_t, std::less<>>{{"auto", 101}})); }},
        {R"({"prompt_dictionary": {"en": 1, "de": 2}})",
         [](const Config& c) { EXPECT_EQ(c.promptDictionary, (std::map<std::string, int64_t, std::less<>>{{"de", 2}, {"en", 1}})); }},
        {R"({"lang_tag_token_ids": [5, 5, 9]})", [](const Config& c) { EXPECT_EQ(c.langTagTokenIds, (std::set<int64_t>{5, 9})); }},
        {R"({"lang_tag_token_ids": "5"})", [](const Config& c) { EXPECT_TRUE(c.langTagTokenIds.empty()); }},
        {R"({"cache_channel_shape": [1, 2, "3"], "cache_time_shape": [1, 2, 3, 4]})",
         [](const Config& c) {
             EXPECT_EQ(c.cacheChannelShape, (std::vector<int64_t>{1, 24, 56, 1024}));
             EXPECT_EQ(c.cacheTimeShape, (std::vector<int64_t>{1, 2, 3, 4}));
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.json);
        testCase.check(readMetadata(testCase.json));
    }
}

TEST(NemotronMultilingualConfigTests, ATopLevelOtherThanAnObjectIsRefusedAndBadJSONOrAMissingFilePassesThrough) {
    try {
        readMetadata("[1, 2]");
        FAIL() << "an array was accepted";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.kind(), ASRError::Kind::processingFailed);
        EXPECT_EQ(error.message(), "Invalid multilingual metadata.json format");
        EXPECT_STREQ(error.what(), "ASR processing failed: Invalid multilingual metadata.json format");
    }
    EXPECT_THROW(readMetadata("{\"chunk_ms\": "), std::exception);
    try {
        readMetadata("{\"chunk_ms\": ");
    } catch (const ASRError&) {
        ADD_FAILURE() << "a parse error became an ASRError";
    } catch (const std::exception&) {
    }
    EXPECT_THROW(Config("/nonexistent/metadata.json"), std::filesystem::filesystem_error);
}

TEST(NemotronMultilingualConfigTests, PromptLookupTriesTheCodeAsGivenThenRegionFormThenLanguageAlone) {
    Config config;
    config.defaultPromptId = 101;
    config.promptDictionary = {{"en", 1}, {"pt-BR", 7}, {"zh", 9}};
    const std::vector<std::pair<std::optional<std::string>, int64_t>> cases{
        {std::nullopt, 101}, {"", 101},   {"en", 1},    {"pt_br", 7}, {"PT-br", 7}, {"ZH-Hant", 9},
        {"en-US", 1},        {"fr", 101}, {"EN", 1},    {"-en", 1},   {" en", 101}, {"pt-BR-x", 101},
    };
    for (const auto& [code, expected] : cases) {
        SCOPED_TRACE(code.value_or("(none)"));
        EXPECT_EQ(config.promptId(code ? std::optional<std::string_view>(*code) : std::nullopt), expected);
    }
    config.promptDictionary.clear();
    EXPECT_EQ(config.promptId("en"), 101);
}

TEST(NemotronMultilingualConfigTests, MetadataTheRecogniserCannotHoldIsRefused) {
    struct Case {
        const char* json;
        bool accepted;
    };
    for (const auto& [json, accepted] : std::vector<Case>{
             {"{}", true},
             {R"({"blank_idx": 2147483647, "default_prompt_id": -2147483648})", true},
             {R"({"blank_idx": 2147483648})", false},
             {R"({"default_prompt_id": -2147483649})", false},
             {R"({"chunk_mel_frames": 0})", false},
             {R"({"chunk_mel_frames": -3})", false},
         }) {
        SCOPED_TRACE(json);
        const Config config = readMetadata(json);
        if (accepted) { EXPECT_NO_THROW(config.validateForRecogniser()); }
        else EXPECT_THROW(config.validateForRecogniser(), ASRError);
    }
}

// MARK: - Tokenizer

class NemotronMultilingualTokenizerTests : public ::testing::Test {
protected:
    // 1 "<fr>", 2 "<de>", 3 "<en>" (not a tag id), 4 "en" (a tag without brackets), 5 "<>",
    // 6 is a tag id with no piece.
    NemotronMultilingualTokenizer make(std::set<int64_t> tags = {1, 2, 4, 5, 6}) {
        const auto path = folder.write("tokenizer.json", R"({"0": "<blank>", "1": "<fr>", "2": "<de>", "3": "<en>", "4": "en", "5": "<>",
            "10": "\u2581Hello", "11": "\u2581world", "12": "a", "13": "\u2581", "14": "\u2581b", "15": "\u2581Bonjour", "16": "x\ty"})");
        return NemotronMultilingualTokenizer(path, std::move(tags));
    }
    testing::TemporaryFolder folder{"multilingual-tokenizer"};
};

TEST_F(NemotronMultilingualTokenizerTests, DecodeKeepsTagsOutOfTheTextAndReportsTheFirstKnownTag) {
    const auto tokenizer = make();
    struct Case {
        std::vector<int64_t> ids;
        std::string text;
        std::optional<std::string> language;
    };
    const std::vector<Case> cases{
        {{}, "", std::nullopt},
        {{10, 11}, "Hello world", std::nullopt},
        {{12, 13, 14}, "a b", std::nullopt},
        {{1, 15}, "Bonjour", "fr"},
        {{15, 1}, "Bonjour", "fr"},
        {{2, 15, 1}, "Bonjour", "de"},
        {{6, 2, 15}, "Bonjour", "de"},  // a tag with no piece does not block a later one
        {{3, 15}, "<en> Bonjour", std::nullopt},
        {{4, 15}, "Bonjour", "en"},
        {{5, 15}, "Bonjour", ""},
        {{99, 10, 98}, "Hello", std::nullopt},
        {{13, 13, 10, 13, 13}, "Hello", std::nullopt},
        {{16}, "x\ty", std::nullopt},
    };
    for (const auto& [ids, text, language] : cases) {
        SCOPED_TRACE(text);
        const auto decoded = tokenizer.decode(ids);
        EXPECT_EQ(decoded.text, text);
        EXPECT_EQ(decoded.detectedLanguage, language);
    }
}

TEST_F(NemotronMultilingualTokenizerTests, LanguageTagLookupIsExactAndPiecesComeBackAsStored) {
    const auto tokenizer = make();
    EXPECT_EQ(tokenizer.langTagTokenId("de"), 2);
    EXPECT_EQ(tokenizer.langTagTokenId("DE"), std::nullopt);
    EXPECT_EQ(tokenizer.langTagTokenId("en"), std::nullopt);  // "<en>" is not among the tag ids
    EXPECT_EQ(make({}).langTagTokenId("de"), std::nullopt);
    EXPECT_EQ(tokenizer.rawToken(10), "\u2581Hello");
    EXPECT_EQ(tokenizer.rawToken(1), "<fr>");
    EXPECT_EQ(tokenizer.rawToken(77), std::nullopt);

    const std::vector<std::pair<std::string, std::string>> strips{{"<fr>", "fr"}, {"<>", ""}, {"<", "<"}, {">", ">"}, {"fr", "fr"}, {"<fr", "<fr"}};
    for (const auto& [in, out] : strips) EXPECT_EQ(NemotronMultilingualTokenizer::stripAngleBrackets(in), out) << in;
}

TEST_F(NemotronMultilingualTokenizerTests, TheBaseTokenizersErrorsPassThrough) {
    EXPECT_THROW(NemotronMultilingualTokenizer(folder.path / "missing.json", {}), std::filesystem::filesystem_error);
    EXPECT_THROW(NemotronMultilingualTokenizer(folder.write("array.json", "[]"), {}), TokenizerFormatError);
}

}  // namespace
}  // namespace teglo::multilingual_config_tests
