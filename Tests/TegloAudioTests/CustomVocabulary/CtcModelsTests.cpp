#include <gtest/gtest.h>

#include "../Support/LogCapture.hpp"
#include "../Support/ModelFolder.hpp"
#include "../Support/ModelHubFixture.hpp"
#include "../Support/ScopedEnvironment.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "Support/ModelBundles.hpp"
#include "Support/SyntheticCtcModels.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyContext.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcModels.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcTokenizer.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"
#include "TegloPlatform/ModelRuntime/MLModelError.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using testing::SyntheticCtcModels;

std::vector<std::string> ctcMessages(const testing::LogCapture& capture, const std::string& text) {
    return capture.log->messagesContaining(text);
}

TEST(CtcModelVariant, NamesRepositoriesAndExactRawValues) {
    EXPECT_EQ(allCtcModelVariants(), (std::vector<CtcModelVariant>{CtcModelVariant::ctc110m, CtcModelVariant::ctc06b}));
    struct Row {
        CtcModelVariant variant;
        std::string raw, display, folder, remote;
    } rows[] = {
        {CtcModelVariant::ctc110m, "ctc110m", "Parakeet CTC 110M (hybrid)", "parakeet-ctc-110m-coreml",
         "TegloInference/parakeet-ctc-110m-coreml"},
        {CtcModelVariant::ctc06b, "ctc06b", "Parakeet CTC 0.6B (pure)", "parakeet-ctc-0.6b-coreml",
         "TegloInference/parakeet-ctc-0.6b-coreml"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(rawValue(row.variant), row.raw);
        EXPECT_EQ(displayName(row.variant), row.display);
        EXPECT_EQ(folderName(repo(row.variant)), row.folder);
        EXPECT_EQ(remotePath(repo(row.variant)), row.remote);
        EXPECT_EQ(ctcModelVariantFromRawValue(row.raw), row.variant);
    }
    for (const char* other : {"CTC110M", "Ctc06b", "", "ctc110m "}) EXPECT_EQ(ctcModelVariantFromRawValue(other), std::nullopt) << other;
}

TEST(CtcModels, DefaultFolderAndConfiguration) {
    testing::ScopedEnvironment env;
    env.set("XDG_DATA_HOME", "/tmp/ctc-data");
    EXPECT_EQ(CtcModels::defaultCacheDirectory(CtcModelVariant::ctc06b),
              fs::path("/tmp/ctc-data/TegloAudio/Models/parakeet-ctc-0.6b-coreml"));
    const auto configuration = CtcModels::defaultConfiguration();
    EXPECT_EQ(configuration.computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(configuration.allowLowPrecisionAccumulationOnGPU);
}

TEST(CtcModels, VocabularyKeepsSignedDecimalKeysOfAnObjectOfTexts) {
    testing::TemporaryFolder folder("ctc-vocabulary");
    testing::LogCapture capture;
    struct Case {
        std::string content;
        CtcModels::Vocabulary vocabulary;
    } cases[] = {
        {R"({"0": "a", "x": "b", "+2": "c"})", {{0, "a"}, {2, "c"}}},
        {R"({"-3": "\u2581m", "12": "ar", "1.5": "no", " 4": "no"})", {{-3, "\u2581m"}, {12, "ar"}}},
        {R"({"0": "a", "1": 7})", {}},
        {R"(["a", "b"])", {}},
        {R"({})", {}},
        {R"({"99999999999999999999": "too big"})", {}},
    };
    for (const auto& c : cases) {
        folder.write("vocab.json", c.content);
        EXPECT_EQ(CtcModels::loadVocabulary(folder.path), c.vocabulary) << c.content;
        EXPECT_EQ(capture.log->entries().back().message, "Loaded CTC vocabulary with " + std::to_string(c.vocabulary.size()) +
                                                              " tokens from " + (folder.path / "vocab.json").string())
            << c.content;
    }
    folder.write("vocab.json", "{not json");
    EXPECT_ANY_THROW(CtcModels::loadVocabulary(folder.path));
    fs::remove(folder.path / "vocab.json");
    try {
        CtcModels::loadVocabulary(folder.path);
        ADD_FAILURE();
    } catch (const AsrModelsError& e) {
        EXPECT_EQ(e.kind(), AsrModelsError::Kind::modelNotFound);
        EXPECT_EQ(std::string(e.what()), "ASR model 'vocab.json' not found at: " + (folder.path / "vocab.json").string());
    }
}

class CtcDirectLoad : public ::testing::Test {
protected:
    void SetUp() override { models.writeFolder(folder.path); }
    testing::TemporaryFolder folder{"ctc-direct"};
    testing::LogCapture capture;
    SyntheticCtcModels models{"direct-load"};
};

TEST_F(CtcDirectLoad, OpensBothModelsAndReadsTheVocabulary) {
    const auto loaded = CtcModels::loadDirect(folder.path, CtcModelVariant::ctc06b);
    ASSERT_TRUE(loaded.melSpectrogram && loaded.encoder);
    EXPECT_EQ(loaded.variant, CtcModelVariant::ctc06b);
    EXPECT_EQ(loaded.configuration, CtcModels::defaultConfiguration());
    EXPECT_EQ(loaded.encoder->configuration(), CtcModels::defaultConfiguration());
    EXPECT_EQ(loaded.vocabulary.size(), SyntheticCtcModels::pieces().size());
    EXPECT_EQ(loaded.vocabulary.at(SyntheticCtcModels::voicedToken), "\u2581mar");
    for (const std::string& line : std::vector<std::string>{
             "Loading CTC models directly from: " + folder.path.string(),
          "Loaded MelSpectrogram directly from: " + (folder.path / "MelSpectrogram.mlmodelc").string(),
          "Loaded AudioEncoder directly from: " + (folder.path / "AudioEncoder.mlmodelc").string(),
          std::string("CTC models loaded with computeUnits: cpuAndNeuralEngine"),
          "Successfully loaded CTC models directly (16 vocab tokens)"})
        EXPECT_EQ(ctcMessages(capture, line).size(), 1u) << line;
    EXPECT_TRUE(ctcMessages(capture, "attempting compilation").empty());

    // A copy shares the models.
    const CtcModels copy = loaded;
    EXPECT_EQ(copy.encoder.get(), loaded.encoder.get());

    // An empty vocabulary object loads, and says so.
    testing::writeFile(folder.path / "vocab.json", "{\"x\": \"y\"}");
    EXPECT_TRUE(CtcModels::loadDirect(folder.path, CtcModelVariant::ctc110m).vocabulary.empty());
    EXPECT_EQ(ctcMessages(capture, "Successfully loaded CTC models directly (0 vocab tokens)").size(), 1u);
}

TEST_F(CtcDirectLoad, AMissingEncoderFailsAfterTheMelModelOpened) {
    fs::remove_all(folder.path / "AudioEncoder.mlmodelc");
    try {
        CtcModels::loadDirect(folder.path, CtcModelVariant::ctc110m);
        ADD_FAILURE();
    } catch (const AsrModelsError& e) {
        EXPECT_EQ(e.kind(), AsrModelsError::Kind::modelNotFound);
        EXPECT_EQ(e.message(), "AudioEncoder");
        EXPECT_EQ(e.path(), folder.path / "AudioEncoder.mlmodelc");
    }
    EXPECT_EQ(ctcMessages(capture, "Loaded MelSpectrogram directly from: ").size(), 1u);
    fs::remove(folder.path / "vocab.json");
    EXPECT_THROW(CtcModels::loadDirect(folder.path, CtcModelVariant::ctc110m), AsrModelsError);
}

TEST_F(CtcDirectLoad, AModelThatOpensOnlyAfterCompilingIsCompiledOnce) {
    // The mel behaviour refuses to open from the shipped folder, as a package in a format
    // the runtime must compile first would.
    const fs::path shipped = folder.path / "MelSpectrogram.mlmodelc";
    auto mel = ScriptedModels::find("direct-load/MelSpectrogram");
    ASSERT_TRUE(mel);
    int loads = 0;
    mel->willLoad = [&](const fs::path& bundle, const MLModelConfiguration&) {
        ++loads;
        if (bundle == shipped) throw MLModelError(MLModelError::Code::generic, "needs compiling");
    };
    testing::ScriptedModelRegistration refusing("direct-load/MelSpectrogram", *mel);
    const auto loaded = CtcModels::loadDirect(folder.path, CtcModelVariant::ctc110m);
    EXPECT_TRUE(loaded.melSpectrogram);
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(ctcMessages(capture, "Direct load failed, attempting compilation...").size(), 1u);
    EXPECT_TRUE(ctcMessages(capture, "Loaded MelSpectrogram directly from: ").empty());
    EXPECT_EQ(ctcMessages(capture, "Loaded AudioEncoder directly from: ").size(), 1u);
    EXPECT_TRUE(fs::exists(shipped / "coremldata.bin"));

    // A compile that cannot succeed either is the runtime's error.
    testing::writeFile(shipped / "coremldata.bin", "damaged");
    EXPECT_THROW(CtcModels::loadDirect(folder.path, CtcModelVariant::ctc110m), MLModelError);
}

TEST(CtcTokenizer, LoadsTheFoldersTokenizerAndSpellsTermsWithAndWithoutABoundary) {
    testing::TemporaryFolder folder("ctc-tokenizer");
    SyntheticCtcModels::writeVocabularyFiles(folder.path);
    const auto tokenizer = CtcTokenizer::load(folder.path);
    struct Row {
        std::string text;
        std::vector<std::vector<int64_t>> variants;
    } rows[] = {
        {"Marigold", {{12, 14}, {7, 11, 14}}},
        {"mar", {{12}, {7, 11}}},
        {"x", {{15}, {0}}},
        {"old", {{1, 13}, {13}}},
        {" mar", {{1, 12}, {12}}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(tokenizer->encode(row.text), row.variants.front()) << row.text;
        EXPECT_EQ(tokenizer->encodeVariants(row.text), row.variants) << row.text;
    }

    testing::TemporaryFolder empty("ctc-tokenizer-empty");
    try {
        CtcTokenizer::load(empty.path);
        ADD_FAILURE();
    } catch (const CtcTokenizer::Error& e) {
        EXPECT_EQ(e.kind(), CtcTokenizer::Error::Kind::tokenizerNotFound);
        EXPECT_EQ(std::string(e.what()), "tokenizer.json not found at " + empty.path.string());
    }
    empty.write("tokenizer.json", R"({"model": {"type": "bpe", "vocab": {}, "merges": []}})");
    try {
        CtcTokenizer::load(empty.path);
        ADD_FAILURE();
    } catch (const CtcTokenizer::Error& e) {
        EXPECT_EQ(e.kind(), CtcTokenizer::Error::Kind::initializationFailed);
        EXPECT_EQ(std::string(e.what()),
                  "Failed to initialize HuggingFace tokenizer: Unsupported tokenizer type: bpe. Only 'BPE' is supported.");
        EXPECT_THROW(std::rethrow_exception(e.underlyingError()), BpeTokenizer::Error);
    }
    EXPECT_EQ(std::string(CtcTokenizer::Error::missingFile("vocab.json", empty.path).what()),
              "Missing required file 'vocab.json' in " + empty.path.string());
    EXPECT_EQ(std::string(CtcTokenizer::Error::applicationSupportNotFound().what()), "Application Support directory not found");
}

class CtcModelsOnTheHub : public ::testing::Test {
protected:
    void SetUp() override {
        f.hub.env.set("XDG_DATA_HOME", (f.local.path() / "data").c_str());
        models.writeFolder(f.hubRepository(Repo::parakeetCtc110m));
    }
    testing::ModelHubFixture f;
    SyntheticCtcModels models{"hub-ctc"};
};

TEST_F(CtcModelsOnTheHub, DownloadsOnceLoadsWithTheVocabularyAndRefetchesADamagedBundle) {
    const fs::path folder = CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m);
    EXPECT_EQ(folder.filename(), "parakeet-ctc-110m-coreml");
    EXPECT_FALSE(CtcModels::modelsExist(folder));
    EXPECT_EQ(CtcModels::download(std::nullopt, CtcModelVariant::ctc110m), folder);
    EXPECT_TRUE(CtcModels::modelsExist(folder));
    EXPECT_TRUE(fs::exists(folder / "tokenizer.json"));
    EXPECT_EQ(f.logged("Preparing CTC models (Parakeet CTC 110M (hybrid)) at: " + folder.string()).size(), 1u);
    EXPECT_EQ(f.logged("Successfully downloaded CTC models (Parakeet CTC 110M (hybrid))").size(), 1u);

    // Complete: no network, however it is asked.
    const auto requests = f.hub.hub.server().requestCount();
    const CtcModels loaded = CtcModels::downloadAndLoad(std::nullopt, CtcModelVariant::ctc110m);
    EXPECT_EQ(f.hub.hub.server().requestCount(), requests);
    EXPECT_EQ(f.logged("CTC models already present at: " + folder.string()).size(), 1u);
    EXPECT_EQ(loaded.vocabulary.size(), 16u);
    EXPECT_EQ(loaded.melSpectrogram->configuration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(f.logged("Loading CTC models (Parakeet CTC 110M (hybrid)) from: " + folder.string()).size(), 1u);
    EXPECT_EQ(f.logged("Successfully loaded CTC models (Parakeet CTC 110M (hybrid)) and vocabulary").size(), 1u);

    // A damaged bundle is purged and fetched again once.
    testing::writeFile(folder / "AudioEncoder.mlmodelc" / "coremldata.bin", "not a manifest");
    EXPECT_TRUE(CtcModels::load(folder, CtcModelVariant::ctc110m).encoder);
    EXPECT_EQ(f.logged("First load failed: ").size(), 1u);
    EXPECT_EQ(f.logged("Deleting cache and re-downloading\u2026").size(), 1u);
    EXPECT_GT(f.hub.hub.server().requestCount(), requests);
    EXPECT_NE(testing::contentOf(folder / "AudioEncoder.mlmodelc" / "coremldata.bin"), "not a manifest");

    // A folder that lacks only "vocab.json" is not complete: the hub step runs and brings it.
    fs::remove(folder / "vocab.json");
    EXPECT_FALSE(CtcModels::modelsExist(folder));
    EXPECT_EQ(CtcModels::download(folder, CtcModelVariant::ctc110m), folder);
    EXPECT_EQ(f.logged("Successfully downloaded CTC models (Parakeet CTC 110M (hybrid))").size(), 2u);

    // Forced: the folder goes first.
    testing::writeFile(folder / "stray.txt", "x");
    EXPECT_EQ(CtcModels::download(folder, CtcModelVariant::ctc110m, true), folder);
    EXPECT_FALSE(fs::exists(folder / "stray.txt"));
    EXPECT_TRUE(CtcModels::modelsExist(folder));
}

TEST_F(CtcModelsOnTheHub, TheVocabularyComesFromTheGivenFolderAndMustBeThere) {
    // Forced with nothing on disk: nothing to remove, both models fetched.
    const fs::path folder = CtcModels::download(std::nullopt, CtcModelVariant::ctc110m, true);
    EXPECT_TRUE(CtcModels::modelsExist(folder));

    // Models from the variant's repository folder beside the given one, vocabulary from it.
    const fs::path elsewhere = folder.parent_path() / "my-vocabulary";
    testing::writeFile(elsewhere / "vocab.json", R"({"0": "only"})");
    const auto loaded = CtcModels::load(elsewhere, CtcModelVariant::ctc110m);
    EXPECT_EQ(loaded.vocabulary, (CtcModels::Vocabulary{{0, "only"}}));
    EXPECT_FALSE(CtcModels::modelsExist(elsewhere));

    fs::remove(folder / "vocab.json");
    try {
        CtcModels::load(folder, CtcModelVariant::ctc110m);
        ADD_FAILURE();
    } catch (const AsrModelsError& e) {
        EXPECT_EQ(e.kind(), AsrModelsError::Kind::modelNotFound);
        EXPECT_EQ(e.path(), folder / "vocab.json");
    }
}

TEST_F(CtcModelsOnTheHub, VocabularyFilesGetTheTokenizersIdsOnLoading) {
    testing::TemporaryFolder files("ctc-vocabulary-files");
    const auto json = files.write("terms.json", R"({"terms": [
        {"text": "Marigold", "weight": 2.5, "aliases": ["marry gold"], "tokenIds": [1, 2], "ctcTokenIds": [9, 9]},
        {"text": "mar", "minSimilarity": 0.7},
        {"text": "x"}], "minCtcScore": -9.5, "minTermLength": 1})");
    const auto [vocab, models] = CustomVocabularyContext::loadWithCtcTokens(json.string(), CtcModelVariant::ctc110m);
    ASSERT_EQ(vocab.terms().size(), 3u);
    EXPECT_EQ(vocab.terms()[0],
              CustomVocabularyTerm("Marigold", 2.5f, std::vector<std::string>{"marry gold"}, std::nullopt,
                                   std::vector<int64_t>{12, 14}));
    EXPECT_EQ(vocab.terms()[1], CustomVocabularyTerm("mar", std::nullopt, std::nullopt, std::nullopt,
                                                     std::vector<int64_t>{12}, 0.7f));
    EXPECT_EQ(vocab.terms()[2].ctcTokenIds(), (std::vector<int64_t>{15}));
    EXPECT_EQ(vocab.minCtcScore(), -9.5f);
    EXPECT_EQ(vocab.minTermLength(), 1);
    EXPECT_EQ(vocab.alpha(), 0.5f);
    EXPECT_TRUE(models.melSpectrogram && models.encoder);
    EXPECT_EQ(models.vocabulary.size(), 16u);

    const auto simple = files.write("terms.txt", "# names\nMarigold: marry gold, mari gold\nold\n");
    const auto loaded = CustomVocabularyContext::loadWithCtcTokens(simple.string(), CtcModelVariant::ctc110m);
    ASSERT_EQ(loaded.vocab.terms().size(), 2u);
    EXPECT_EQ(loaded.vocab.terms()[0].ctcTokenIds(), (std::vector<int64_t>{12, 14}));
    EXPECT_EQ(loaded.vocab.terms()[0].aliases(), (std::vector<std::string>{"marry gold", "mari gold"}));
    EXPECT_EQ(loaded.vocab.terms()[0].weight(), 10.0f);
    EXPECT_EQ(loaded.vocab.terms()[1].ctcTokenIds(), (std::vector<int64_t>{1, 13}));
    EXPECT_EQ(loaded.vocab.minCtcScore(), -12.0f);

    EXPECT_ANY_THROW(CustomVocabularyContext::loadWithCtcTokens((files.path / "missing.json").string(), CtcModelVariant::ctc110m));
}

}  // namespace
}  // namespace teglo
