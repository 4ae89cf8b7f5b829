#include <gtest/gtest.h>

#include "../Support/ModelHubFixture.hpp"
#include "Support/ModelBundles.hpp"
#include "TegloAudio/ASR/Parakeet/ParakeetLanguageModels.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using testing::SyntheticParakeetV3;

/// A language set in the synthetic v3 repository, with a second, full-precision encoder.
struct TestLanguage {
    static constexpr int64_t blankTokenId = 8192;
    static constexpr Repo modelRepo = Repo::parakeetV3;
    static inline const std::string languageName = "Testish";
    static inline const std::string loggerCategory = "TestishModels";
    static inline const std::string preprocessorBundle = "Preprocessor.mlmodelc";
    static inline const std::string encoderBundle = "Encoder.mlmodelc";
    static inline const std::string decoderBundle = "Decoder.mlmodelc";
    static inline const std::string vocabularyFileName = "parakeet_vocab.json";
    static inline const std::optional<std::string> jointBundle = "JointDecisionv3.mlmodelc";
    static constexpr bool supportsInt8Encoder = true;
    static inline const std::optional<std::string> fp32EncoderBundle = "EncoderFp32.mlmodelc";
};
/// Int8 choice without a second encoder, no joint, a vocabulary named otherwise.
struct PlainLanguage : TestLanguage {
    static inline const std::string languageName = "Plainish";
    static inline const std::string vocabularyFileName = "vocab_plain.json";
    static inline const std::optional<std::string> jointBundle = std::nullopt;
    static inline const std::optional<std::string> fp32EncoderBundle = std::nullopt;
};
/// A joint network the repository does not have.
struct JointlessRepository : TestLanguage {
    static inline const std::optional<std::string> jointBundle = "Joint.mlmodelc";
};
static_assert(ParakeetLanguageModelConfig<TestLanguage>);

class LanguageModelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.hub.env.set("XDG_DATA_HOME", (f.local.path() / "data").c_str());
        const fs::path repository = f.hubRepository(Repo::parakeetV3);
        parakeet.writeFolder(repository);
        testing::writeScriptedBundle(repository / "EncoderFp32.mlmodelc", SyntheticParakeetV3::scriptedName("Encoder.mlmodelc"),
                                     SyntheticParakeetV3::description("Encoder.mlmodelc"));
        testing::writeFile(repository / "vocab_plain.json", "[\"a\", \"b\"]");
    }
    /// Bundles compiled since the last call, in order.
    std::vector<std::string> compiled() {
        std::vector<std::string> names;
        const auto entries = f.hub.capture.log->entries();
        for (size_t i = seen; i < entries.size(); ++i)
            if (entries[i].message.rfind("Compiled model ", 0) == 0)
                names.push_back(entries[i].message.substr(15, entries[i].message.find(" in ") - 15));
        seen = entries.size();
        return names;
    }
    testing::ModelHubFixture f;
    SyntheticParakeetV3 parakeet;
    size_t seen = 0;
};

TEST_F(LanguageModelsTest, EncoderChoiceDownloadOrderAndPresence) {
    using Set = ParakeetLanguageModels<TestLanguage>;
    const fs::path folder = Set::defaultCacheDirectory();
    EXPECT_EQ(folder.filename(), "parakeet-tdt-0.6b-v3");
    EXPECT_FALSE(Set::modelsExist(folder));

    EXPECT_EQ(Set::download(std::nullopt, true, true), folder);
    EXPECT_EQ(compiled(), (std::vector<std::string>{"Preprocessor.mlmodelc", "Decoder.mlmodelc", "Encoder.mlmodelc",
                                                    "EncoderFp32.mlmodelc", "JointDecisionv3.mlmodelc"}));
    EXPECT_TRUE(Set::modelsExist(folder));
    const auto requests = f.hub.hub.server().requestCount();
    EXPECT_EQ(Set::download(), folder);
    EXPECT_EQ(f.hub.hub.server().requestCount(), requests);
    EXPECT_EQ(f.logged("Testish models already present at: " + folder.string()).size(), 1u);

    const Set int8 = Set::load(folder, true);
    EXPECT_EQ(compiled(), (std::vector<std::string>{"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc",
                                                    "JointDecisionv3.mlmodelc"}));
    EXPECT_EQ(int8.vocabulary.size(), 8192u);
    EXPECT_EQ(int8.blankId, 8192);
    EXPECT_NE(int8.joint, nullptr);
    EXPECT_EQ(int8.configuration, Set::defaultConfiguration());
    EXPECT_EQ(f.logged("Loaded preprocessor, encoder (int8), decoder, and joint").size(), 1u);
    EXPECT_EQ(f.logged("Successfully loaded Testish models with 8192 tokens").size(), 1u);

    const Set full = Set::load(folder, false, MLModelConfiguration{MLComputeUnits::cpuOnly, false});
    EXPECT_EQ(compiled()[1], "EncoderFp32.mlmodelc");
    EXPECT_EQ(full.encoder->configuration().computeUnits, MLComputeUnits::cpuOnly);
    EXPECT_EQ(f.logged("Loaded preprocessor, encoder (fp32), decoder, and joint").size(), 1u);

    // Either encoder is enough for presence; neither, or no vocabulary, is not.
    fs::remove_all(folder / "Encoder.mlmodelc");
    EXPECT_TRUE(Set::modelsExist(folder));
    fs::remove_all(folder / "EncoderFp32.mlmodelc");
    EXPECT_FALSE(Set::modelsExist(folder));

    testing::writeFile(folder / "stray.txt", "x");
    EXPECT_EQ(Set::download(folder, true, false, true), folder);
    EXPECT_FALSE(fs::exists(folder / "stray.txt"));
    EXPECT_TRUE(Set::modelsExist(folder));
    fs::remove(folder / "parakeet_vocab.json");
    EXPECT_FALSE(Set::modelsExist(folder));
}

TEST_F(LanguageModelsTest, SetsWithoutJointOrSecondEncoder) {
    using Plain = ParakeetLanguageModels<PlainLanguage>;
    const fs::path folder = Plain::download();
    const Plain plain = Plain::load(folder, false);
    EXPECT_EQ(compiled(), (std::vector<std::string>{"Preprocessor.mlmodelc", "Decoder.mlmodelc", "Encoder.mlmodelc",
                                                    "Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc"}));
    EXPECT_EQ(plain.joint, nullptr);
    EXPECT_EQ(plain.vocabulary, (std::unordered_map<int64_t, std::string>{{0, "a"}, {1, "b"}}));
    EXPECT_EQ(f.logged("Loaded preprocessor, encoder (fp32), decoder").size(), 1u);
    EXPECT_TRUE(f.logged("and joint").empty());

    // A configured joint the repository lacks fails the load: the hub, which hands back every
    // bundle it was asked for or fails, reports it after its one recovery.
    using Jointless = ParakeetLanguageModels<JointlessRepository>;
    try {
        Jointless::load(folder);
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Model file not found: Joint.mlmodelc");
    }
}

TEST_F(LanguageModelsTest, Vocabularies) {
    using Plain = ParakeetLanguageModels<PlainLanguage>;
    const fs::path folder = Plain::download();
    struct Case {
        std::optional<std::string> content;
        std::unordered_map<int64_t, std::string> vocabulary;
        std::string error;
    } cases[] = {
        {"[\"a\", \"b\"]", {{0, "a"}, {1, "b"}}, ""},
        {"{\"0\": \"\u2581x\", \"+2\": \"y\", \"x\": \"z\"}", {{0, "\u2581x"}, {2, "y"}}, ""},
        {"[1, 2]", {}, "Failed to load ASR models: Failed to parse vocab.json - expected array or dictionary format"},
        {"not json", {}, "Failed to load ASR models: Failed to parse vocab.json - expected array or dictionary format"},
        {std::nullopt, {}, "ASR model 'vocab.json' not found at: " + (folder / "vocab_plain.json").string()},
    };
    for (const Case& c : cases) {
        fs::remove(folder / "vocab_plain.json");
        if (c.content) testing::writeFile(folder / "vocab_plain.json", *c.content);
        try {
            EXPECT_EQ(Plain::load(folder).vocabulary, c.vocabulary) << c.error;
            EXPECT_EQ(c.error, "");
        } catch (const AsrModelsError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

}  // namespace
}  // namespace teglo
