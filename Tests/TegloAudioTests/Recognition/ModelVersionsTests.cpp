#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "../Support/LogCapture.hpp"
#include "../Support/ModelFolder.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using V = AsrModelVersion;

TEST(AsrModelVersionTest, ConstantsFilesAndFolders) {
    struct Case {
        V version;
        bool v3;
        int layers, blank, hidden;
        bool fused;
        const char* folder;
    } cases[] = {
        {V::v2, false, 2, 1024, 1024, false, "parakeet-tdt-0.6b-v2"},
        {V::v3, true, 2, 8192, 1024, false, "parakeet-tdt-0.6b-v3"},
        {V::redux, true, 2, 8192, 1024, false, "parakeet-redux"},
        {V::ultra, true, 2, 8192, 1024, false, "parakeet-ultra"},
        {V::vemrol2, true, 2, 8192, 1024, false, "vemrol-2"},
        {V::tdtCtc110m, false, 1, 1024, 512, true, "parakeet-tdt-ctc-110m"},
        {V::tdtJa, false, 2, 3072, 1024, false, "parakeet-ja"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(isV3Family(c.version), c.v3);
        EXPECT_EQ(decoderLayers(c.version), c.layers);
        EXPECT_EQ(blankId(c.version), c.blank);
        EXPECT_EQ(encoderHiddenSize(c.version), c.hidden);
        EXPECT_EQ(hasFusedEncoder(c.version), c.fused);
        EXPECT_EQ(AsrModels::repoPath("/m/Models/anything", c.version), fs::path("/m/Models") / c.folder);
        EXPECT_EQ(AsrModels::inferredVersion(fs::path("/m/Models") / c.folder), c.version);
        EXPECT_NO_THROW(AsrModels::checkPlatformSupport(c.version));
    }
    EXPECT_EQ(AsrModels::inferredVersion("/x/Parakeet-TDT-0.6b-V2"), V::v2);
    EXPECT_EQ(AsrModels::inferredVersion("/x/whisper"), std::nullopt);

    auto v3int4 = AsrModels::getModelFileNames(V::v3, ParakeetEncoderPrecision::int4);
    EXPECT_EQ(v3int4.encoder, "EncoderInt4.mlmodelc");
    EXPECT_EQ(v3int4.joint, "JointDecisionv3.mlmodelc");
    EXPECT_EQ(AsrModels::getModelFileNames(V::ultra, ParakeetEncoderPrecision::int4).encoder, "Encoder.mlmodelc");
    auto ja = AsrModels::getModelFileNames(V::tdtJa, ParakeetEncoderPrecision::int8);
    EXPECT_EQ(ja.decoder, "Decoderv2.mlmodelc");
    EXPECT_EQ(ja.vocabulary, "vocab.json");
    EXPECT_EQ(AsrModels::getRequiredModels(V::v3, ParakeetEncoderPrecision::int8V2),
              (std::set<std::string>{"Preprocessor.mlmodelc", "Encoder_v2.mlmodelc", "Decoder.mlmodelc",
                                     "JointDecisionv3.mlmodelc"}));
    EXPECT_EQ(AsrModels::getRequiredModels(V::tdtCtc110m, ParakeetEncoderPrecision::int8).count("Encoder.mlmodelc"), 0u);
    EXPECT_EQ(AsrModels::requiredModelNames(), AsrModels::getRequiredModels(V::v2, ParakeetEncoderPrecision::int8));
}

TEST(AsrModelsErrorTest, Descriptions) {
    EXPECT_STREQ(AsrModelsError::modelNotFound("vocab.json", "/a/vocab.json").what(),
                 "ASR model 'vocab.json' not found at: /a/vocab.json");
    EXPECT_STREQ(AsrModelsError::downloadFailed("x").what(), "Failed to download ASR models: x");
    EXPECT_STREQ(AsrModelsError::loadingFailed("x").what(), "Failed to load ASR models: x");
    EXPECT_STREQ(AsrModelsError::modelCompilationFailed("x").what(),
                 "Failed to compile ASR models: x. Try deleting the models and re-downloading.");
}

class VocabularyTest : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("vocab-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void TearDown() override { fs::remove_all(dir); }
    fs::path write(const std::string& content) {
        fs::path file = dir / "parakeet_vocab.json";
        testing::writeFile(file, content);
        return file;
    }
    testing::LogCapture logs;
};

TEST_F(VocabularyTest, ShapesThatParse) {
    struct Case {
        const char* json;
        Vocabulary expected;
    } cases[] = {
        {R"(["a","b"])", {{0, "a"}, {1, "b"}}},
        {"[]", {}},
        {R"({"0":"a","+1":"b","-2":"c","x":"d","":"e","3 ":"f","99999999999":"g"})", {{0, "a"}, {1, "b"}, {-2, "c"}}},
        {"{\"7\":\"\u2581x\"}", {{7, "\u2581x"}}},
    };
    for (const Case& c : cases) {
        fs::path file = write(c.json);
        EXPECT_EQ(AsrModels::parseVocabulary(file), c.expected) << c.json;
        EXPECT_FALSE(logs.log->messagesContaining("Loaded vocabulary with " + std::to_string(c.expected.size()) +
                                                  " tokens from " + file.string())
                         .empty());
    }
}

TEST_F(VocabularyTest, FailuresNameTheirCause) {
    struct Case {
        const char* json;
        const char* message;
        bool logsError;
    } cases[] = {
        {R"(["a",1])", "Vocabulary file has unexpected format", false},
        {R"({"0":1})", "Vocabulary file has unexpected format", false},
        {R"("text")", "Vocabulary parsing failed", true},
        {"42", "Vocabulary parsing failed", true},
        {"{broken", "Vocabulary parsing failed", true},
    };
    for (const Case& c : cases) {
        fs::path file = write(c.json);
        size_t before = logs.log->messagesContaining("Failed to load or parse vocabulary file at ").size();
        try {
            AsrModels::parseVocabulary(file);
            ADD_FAILURE() << c.json;
        } catch (const AsrModelsError& e) {
            EXPECT_EQ(e.kind(), AsrModelsError::Kind::loadingFailed);
            EXPECT_EQ(e.message(), c.message) << c.json;
        }
        size_t after = logs.log->messagesContaining("Failed to load or parse vocabulary file at " + file.string()).size();
        EXPECT_EQ(after - before, c.logsError ? 1u : 0u) << c.json;
    }
    fs::path missing = dir / "none.json";
    try {
        AsrModels::parseVocabulary(missing);
        ADD_FAILURE();
    } catch (const AsrModelsError& e) {
        EXPECT_EQ(e.kind(), AsrModelsError::Kind::modelNotFound);
        EXPECT_STREQ(e.what(), ("ASR model 'none.json' not found at: " + missing.string()).c_str());
    }
    EXPECT_FALSE(logs.log->messagesContaining("Vocabulary file not found at " + missing.string() +
                                              ". Please ensure the vocab file is downloaded with the models.")
                     .empty());
}

}  // namespace
}  // namespace teglo
