#include <gtest/gtest.h>

#include <vector>

#include "../Support/LogCapture.hpp"
#include "../Support/ScopedEnvironment.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "Support/SyntheticSortformer.hpp"
#include "TegloAudio/Diarizer/Sortformer/SortformerModels.hpp"
#include "TegloAudio/Diarizer/Sortformer/SortformerTypes.hpp"

namespace teglo {
namespace {

using testing::SyntheticSortformer;
using Metadata = std::map<std::string, std::string, std::less<>>;

struct LoadedSortformer {
    testing::TemporaryFolder folder{"sortformer-models"};
    SyntheticSortformer model;
    SortformerModels models;
    explicit LoadedSortformer(SyntheticSortformer::Options options = {})
        : model("synthetic-sortformer-models", folder.path / "Model.mlpackage", options),
          models(SortformerModels::load(SortformerConfig::defaultPreset(), folder.path / "Model.mlpackage")) {}
    SortformerModels::MainModelOutput run(std::vector<float> chunk) const {
        return models.runMainModel(chunk, 104, {}, 0, {}, 0, SortformerConfig::defaultPreset());
    }
};

std::vector<float> arrayFloats(const MLMultiArray& array) {
    std::vector<float> out;
    for (int64_t i = 0; i < array.count(); ++i) out.push_back(static_cast<float>(array[i]));
    return out;
}

TEST(SortformerModels, InputsArePackedAndFullyRewritten) {
    LoadedSortformer loaded;
    EXPECT_EQ(loaded.models.chunkArray->shape(), (std::vector<int64_t>{1, 112, 128}));
    EXPECT_EQ(loaded.models.spkcacheArray->shape(), (std::vector<int64_t>{1, 188, 512}));
    EXPECT_EQ(loaded.models.fifoArray->shape(), (std::vector<int64_t>{1, 40, 512}));
    EXPECT_EQ(loaded.models.mainModel->configuration().computeUnits, MLComputeUnits::all);

    const std::vector<float> fifo(5 * 512, 0.25f);
    loaded.models.runMainModel(std::vector<float>(112 * 128 + 50, 1.0f), 112, std::vector<float>(188 * 512, 2.0f), 188,
                               fifo, 5, SortformerConfig::defaultPreset());
    EXPECT_EQ(arrayFloats(*loaded.models.chunkArray), std::vector<float>(112 * 128, 1.0f)) << "a longer chunk is cut";
    // The next call rewrites everything: the short chunk is zero-padded, the empty cache all zero.
    loaded.models.runMainModel(std::vector<float>(10, 3.0f), 7, {}, 0, fifo, 5, SortformerConfig::defaultPreset());
    auto chunk = arrayFloats(*loaded.models.chunkArray);
    EXPECT_EQ(std::vector<float>(chunk.begin(), chunk.begin() + 10), std::vector<float>(10, 3.0f));
    EXPECT_EQ(std::vector<float>(chunk.begin() + 10, chunk.end()), std::vector<float>(112 * 128 - 10, 0.0f));
    EXPECT_EQ(arrayFloats(*loaded.models.spkcacheArray), std::vector<float>(188 * 512, 0.0f));
    auto queued = arrayFloats(*loaded.models.fifoArray);
    EXPECT_EQ(std::vector<float>(queued.begin(), queued.begin() + 5 * 512), fifo);
    EXPECT_EQ((std::vector<double>{(*loaded.models.chunkLengthArray)[0], (*loaded.models.spkcacheLengthArray)[0],
                                   (*loaded.models.fifoLengthArray)[0]}),
              (std::vector<double>{7, 0, 5}));
}

TEST(SortformerModels, OutputNamesAndFallbacks) {
    std::vector<float> chunk(104 * 128, -5.0f);
    const auto plain = LoadedSortformer().run(chunk);
    EXPECT_EQ(plain.predictions.size(), 242u * 4);
    EXPECT_EQ(plain.chunkEmbeddings.size(), 14u * 512);
    EXPECT_EQ(plain.chunkLength, 13);

    SyntheticSortformer::Options out;
    out.outNames = true;
    SyntheticSortformer::Options half;
    half.halfEmbeddings = true;
    SyntheticSortformer::Options emptyOut;
    emptyOut.emptyOutLengths = true;
    for (const auto& options : {out, half, emptyOut}) {
        const auto result = LoadedSortformer(options).run(chunk);
        EXPECT_EQ(result.predictions, plain.predictions);
        EXPECT_EQ(result.chunkLength, 13);
        ASSERT_EQ(result.chunkEmbeddings.size(), plain.chunkEmbeddings.size());
        for (size_t i = 0; i < 512; ++i) EXPECT_NEAR(result.chunkEmbeddings[i], plain.chunkEmbeddings[i], 2e-3) << i;
    }

    struct Missing {
        SyntheticSortformer::Options options;
        const char* text;
    };
    Missing missing[3];
    missing[0].options.withoutPredictions = true;
    missing[0].text = "Inference failed: Missing speaker_preds or speaker_preds_out";
    missing[1].options.withoutLengths = true;
    missing[1].text = "Inference failed: Missing chunk_pre_encoder_lengths or chunk_pre_encoder_lengths_out";
    missing[2].options.withoutEmbeddings = true;
    missing[2].text = "Inference failed: Missing chunk_pre_encoder_embs_out";
    for (const auto& m : missing) {
        LoadedSortformer loaded(m.options);
        try {
            loaded.run(chunk);
            ADD_FAILURE() << m.text;
        } catch (const SortformerError& e) {
            EXPECT_STREQ(e.what(), m.text);
        }
    }
}

TEST(SortformerModels, EmbeddedGeometryIsAllOrNothing) {
    const Metadata full{{"chunk_len", "+6"},  {"chunk_left_context", "1"}, {"chunk_right_context", "7"},
                        {"fifo_len", "-40"}, {"spkcache_len", "188"},     {"other", "x"}};
    struct Case {
        std::optional<Metadata> metadata;
        std::optional<SortformerModels::EmbeddedConfig> want;
    };
    Metadata four = full;
    four.erase("spkcache_len");
    Metadata letter = full;
    letter["chunk_len"] = "6a";
    Metadata overflow = full;
    overflow["fifo_len"] = "99999999999999999999";
    Metadata doubleSign = full;
    doubleSign["chunk_len"] = "+-6";
    const Case cases[] = {
        {full, SortformerModels::EmbeddedConfig{6, 1, 7, -40, 188}},
        {four, std::nullopt},
        {letter, std::nullopt},
        {overflow, std::nullopt},
        {doubleSign, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SyntheticSortformer::Options options;
        options.metadata = c.metadata;
        EXPECT_EQ(LoadedSortformer(options).models.embeddedConfig(), c.want);
    }
}

TEST(SortformerModels, ComputeUnitsForLargeModelsOnSmallMachines) {
    testing::LogCapture log;
    ScriptedHostFacts host;
    const auto gib = [](double g) { return static_cast<uint64_t>(g * 1073741824.0); };
    auto high = SortformerConfig::highContextV2_1();
    host.memory = gib(7.9);
    EXPECT_EQ(SortformerModels::recommendedComputeUnits(high, host), MLComputeUnits::cpuOnly);
    EXPECT_EQ(log.log->messagesContaining(
                         "Loading large fp16 highContextV2_1 head on a 7.9GB device with .cpuOnly to avoid the multi-minute "
                         "ANE compile hang. Use SortformerConfig.precision = .palettized for an ANE-friendly ~330MB "
                         "build, or pass computeUnits explicitly to override.")
                  .size(),
              1u);
    auto palettized = high;
    palettized.precision = ModelNames::Sortformer::ModelPrecision::palettized;
    auto unnamed = high;
    unnamed.modelVariant.reset();
    EXPECT_EQ(SortformerModels::recommendedComputeUnits(palettized, host), MLComputeUnits::all);
    EXPECT_EQ(SortformerModels::recommendedComputeUnits(unnamed, host), MLComputeUnits::all);
    EXPECT_EQ(SortformerModels::recommendedComputeUnits(SortformerConfig::highContextV2(), host), MLComputeUnits::cpuOnly);
    EXPECT_EQ(SortformerModels::recommendedComputeUnits(SortformerConfig::defaultPreset(), host), MLComputeUnits::all);
    host.memory = gib(8.0);
    EXPECT_EQ(SortformerModels::recommendedComputeUnits(high, host), MLComputeUnits::all);
    EXPECT_EQ(log.log->messagesContaining("Loading large fp16").size(), 2u);

    testing::ScopedEnvironment environment;
    environment.set("CI", "");
    EXPECT_EQ(SortformerModels::defaultConfiguration(), (MLModelConfiguration{MLComputeUnits::cpuAndNeuralEngine, true}));
    environment.set("CI", nullptr);
    EXPECT_EQ(SortformerModels::defaultConfiguration(), (MLModelConfiguration{MLComputeUnits::all, true}));

    try {
        SortformerModels::loadFromHuggingFace(unnamed, std::filesystem::temp_directory_path());
        ADD_FAILURE();
    } catch (const SortformerError& e) {
        EXPECT_STREQ(e.what(), "Failed to load Sortformer model: Unsupported Sortformer configuration");
    }
}

}  // namespace
}  // namespace teglo
