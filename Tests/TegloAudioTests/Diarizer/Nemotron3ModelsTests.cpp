#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "Nemotron3Stand.hpp"
#include "../Support/LogCapture.hpp"
#include "../Support/ModelHubFixture.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "Support/ModelBundles.hpp"
#include "TegloAudio/Diarizer/Nemotron3/Nemotron3Models.hpp"
#include "TegloPlatform/ModelRuntime/MLModelDescription.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::feature;
using testing::Nemotron3Stand;
using testing::writeNemotron3Floats;
using testing::kN3D;


TEST(Nemotron3Models, SingleGraphCallsCarryTheStateAndReadTheBackings) {
    Nemotron3Stand f(Nemotron3Config::fast());
    const auto models = f.load();
    EXPECT_EQ(models.silenceEmbedding, std::vector<float>(512, -1.0f));
    EXPECT_FALSE(models.preEncodeProjection);
    EXPECT_EQ(models.predsBacking->shape(), (std::vector<int64_t>{1, 317, 8}));
    EXPECT_EQ(models.hiresBacking->shape(), (std::vector<int64_t>{1, 317 * 8, 8}));
    EXPECT_EQ(models.embsBacking->shape(), (std::vector<int64_t>{1, 13, 512}));
    EXPECT_FALSE(models.packedArray);

    Nemotron3StreamingState state(f.config);
    state.spkcacheLength = 7;
    state.fifoLength = 3;
    for (const auto& [mel, enc] : {std::pair<int64_t, int64_t>{0, 0}, {9, 2}, {104, 13}}) {
        const std::vector<float> chunk(104 * 128, 2.5f);
        const auto out = models.run(chunk, mel, state, f.config);
        EXPECT_EQ(out.chunkLength, enc) << mel;
        ASSERT_EQ(out.predictions.size(), 317u * 8u);
        EXPECT_EQ(out.predictions[8], static_cast<float>(mel));
        EXPECT_EQ(out.predictions[9], 7.0f);
        EXPECT_EQ(out.predictions[10], 3.0f);
        EXPECT_EQ(out.predictions[11], 2.5f);
        EXPECT_EQ(out.highResPredictions.size(), 317u * 64u);
        ASSERT_EQ(out.chunkEmbeddings.size(), 13u * 512u);
        EXPECT_EQ(out.chunkEmbeddings[12 * 512], 14.5f);
    }
    EXPECT_FALSE(models.predictionOptions->outputBackings.empty()) << "the backings were accepted";
    EXPECT_THROW(models.runSplit(std::vector<float>(104 * 128), 104, state, f.config), Nemotron3Error);
}

TEST(Nemotron3Models, HalfPrecisionAndRejectedBackings) {
    {
        Nemotron3Stand f(Nemotron3Config::fast(), DT::float16);
        const auto models = f.load();
        EXPECT_EQ(models.predsBacking->dataType(), DT::float16);
        const auto out = models.run(std::vector<float>(104 * 128, 0.5f), 104, Nemotron3StreamingState(f.config), f.config);
        EXPECT_EQ(out.predictions[0], 104.0f);
        EXPECT_EQ(out.predictions[3], 0.5f);
    }
    // A model whose "speaker_preds" has one row more than the backing: the first call fails,
    // the second runs without backings, and they stay dropped.
    Nemotron3Stand f(Nemotron3Config::fast(), DT::float32, 318);
    const auto models = f.load();
    const auto out = models.run(std::vector<float>(104 * 128, 0.5f), 104, Nemotron3StreamingState(f.config), f.config);
    EXPECT_EQ(out.predictions.size(), 318u * 8u);
    EXPECT_TRUE(models.predictionOptions->outputBackings.empty());
    EXPECT_EQ(f.log.log->messagesContaining("Output backings rejected (").size(), 1u);
    EXPECT_EQ(f.log.log->messagesContaining("); retrying without them").size(), 1u);
    models.run(std::vector<float>(104 * 128, 0.5f), 104, Nemotron3StreamingState(f.config), f.config);
    EXPECT_EQ(f.log.log->messagesContaining("Output backings rejected (").size(), 1u);
}

TEST(Nemotron3Models, SplitGraphPacksCacheFifoAndTheProjectedChunk) {
    const auto config = *Nemotron3Config::preset("fast32-split");
    Nemotron3Stand f(config);
    // A projection with a known product: entry (i, j) = ((i * 7 + j * 3) % 11 - 5) / 8.
    std::vector<float> projection(1024 * 512);
    for (int64_t i = 0; i < 1024; ++i)
        for (int64_t j = 0; j < 512; ++j) projection[static_cast<size_t>(i * 512 + j)] = static_cast<float>((i * 7 + j * 3) % 11 - 5) / 8.0f;
    std::ofstream(f.folder.path / "pre_encode_proj_t.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(projection.data()), static_cast<std::streamsize>(projection.size() * 4));
    const auto models = f.load();
    ASSERT_TRUE(models.preEncodeProjection);
    EXPECT_FALSE(models.embsBacking);

    std::vector<float> chunk(288 * 128);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<float>(static_cast<int64_t>(i) % 13 - 6) / 4.0f;
    Nemotron3StreamingState state(config);
    state.spkcacheLength = 3;
    state.fifoLength = 2;
    std::fill_n(state.spkcache.begin(), 512, 9.0f);
    const auto out = models.runSplit(chunk, 40, state, config);  // five encoder frames
    EXPECT_EQ(out.chunkLength, 5);
    EXPECT_EQ(out.predictions[0], 10.0f) << "3 + 2 + 5 unmasked positions";
    EXPECT_EQ(out.predictions[1], 9.0f) << "the cache comes first";
    for (int64_t i = 0; i < config.packedFrames(); ++i) {
        EXPECT_EQ((*models.attnBiasArray)[i], i < 10 ? 0.0 : -30000.0) << i;
        EXPECT_EQ((*models.outputMaskArray)[i], i < 10 ? 1.0 : 0.0) << i;
    }
    // The embeddings of all 36 encoder frames, against a double-precision product.
    ASSERT_EQ(out.chunkEmbeddings.size(), 36u * 512u);
    for (const int64_t r : {0, 4, 35})
        for (const int64_t j : {0, 1, 255, 511}) {
            double sum = 0;
            for (int64_t i = 0; i < 1024; ++i)
                sum += static_cast<double>(chunk[static_cast<size_t>(r * 1024 + i)]) * projection[static_cast<size_t>(i * 512 + j)];
            EXPECT_NEAR(out.chunkEmbeddings[static_cast<size_t>(r * 512 + j)], sum, 1e-3) << r << " " << j;
        }
    // The packed rows: cache rows, FIFO rows, then the chunk's first five embeddings.
    EXPECT_EQ((*models.packedArray)[0], 9.0);
    EXPECT_NEAR((*models.packedArray)[5 * 512 + 1], out.chunkEmbeddings[1], 1e-6);
    EXPECT_EQ((*models.packedArray)[10 * 512], 0.0);
}

TEST(Nemotron3Models, AssetsAreCheckedWithTheirSizes) {
    const auto failure = [](const Nemotron3Stand& f) {
        try {
            f.load();
        } catch (const Nemotron3Error& error) {
            EXPECT_EQ(error.kind(), Nemotron3Error::Kind::modelLoadFailed);
            return std::string(error.what());
        }
        return std::string("no error");
    };
    const std::string prefix = "Failed to load Nemotron 3 diarization model: ";
    {
        Nemotron3Stand f(Nemotron3Config::fast());
        writeNemotron3Floats(f.folder.path / "learnable_sil_emb.bin", 2050, 1.0f);
        EXPECT_EQ(f.load().silenceEmbedding.size(), 512u) << "a stray byte or two is not a float";
        writeNemotron3Floats(f.folder.path / "learnable_sil_emb.bin", 2044, 1.0f);
        EXPECT_EQ(failure(f), prefix + "learnable_sil_emb.bin has 511 floats, expected 512");
        fs::remove(f.folder.path / "learnable_sil_emb.bin");
        EXPECT_EQ(failure(f), prefix + "Missing learnable_sil_emb.bin in " + f.folder.path.string());
        fs::remove_all(f.folder.path / f.config.modelFileName);
        EXPECT_EQ(failure(f), prefix + "Neither Nemotron3Diarizer_fast.mlmodelc nor its .mlpackage found at " + f.folder.path.string());
    }
    Nemotron3Stand split(*Nemotron3Config::preset("fast32-split"));
    writeNemotron3Floats(split.folder.path / "pre_encode_proj_t.bin", 2097148, 0.0f);
    EXPECT_EQ(failure(split), prefix + "Split-graph mode requires pre_encode_proj_t.bin ([1024,512] fp32) in " + split.folder.path.string());
    fs::remove(split.folder.path / "pre_encode_proj_t.bin");
    EXPECT_EQ(failure(split), prefix + "Split-graph mode requires pre_encode_proj_t.bin ([1024,512] fp32) in " + split.folder.path.string());
}

}  // namespace
}  // namespace teglo

namespace teglo {
namespace {

TEST(Nemotron3ModelsHub, FetchesTheModelAndMissingAssetsAndReplacesStaleCaches) {
    testing::ModelHubFixture hub;
    Nemotron3Stand stand(Nemotron3Config::fast());
    const auto remote = hub.hubRepository(Repo::nemotron3Diarization);
    EXPECT_EQ(remotePath(Repo::nemotron3Diarization), "TegloInference/nemotron-3-diarization-coreml");
    fs::create_directories(remote / "monolith");
    fs::copy(stand.folder.path / "Nemotron3Diarizer_fast.mlmodelc", remote / "monolith" / "Nemotron3Diarizer_fast.mlmodelc",
             fs::copy_options::recursive);
    fs::copy_file(stand.folder.path / "learnable_sil_emb.bin", remote / "learnable_sil_emb.bin");
    hub.publish(Repo::nemotron3Diarization, "notes.txt", "not an asset");
    const auto load = [&] {
        return hub.run([&] { return Nemotron3Models::loadFromHuggingFace(stand.config, hub.models(), MLComputeUnits::cpuOnly); });
    };
    const auto local = hub.models() / "nemotron-3-diarization";
    const auto marker = local / ".tegloaudio-nemotron3-weights";
    const auto readText = [](const fs::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    EXPECT_EQ(load().silenceEmbedding.size(), 512u);
    EXPECT_TRUE(fs::exists(local / "monolith" / "Nemotron3Diarizer_fast.mlmodelc" / "coremldata.bin"));
    EXPECT_TRUE(fs::exists(local / "learnable_sil_emb.bin"));
    EXPECT_FALSE(fs::exists(local / "notes.txt")) << "only the missing assets are fetched";
    EXPECT_EQ(readText(marker), "ga-2026-09-23\n");
    EXPECT_EQ(stand.log.log->messagesContaining("Downloading monolith/Nemotron3Diarizer_fast.mlmodelc from TegloInference/nemotron-3-diarization-coreml...").size(), 1u);

    // A marker with white space around it still matches: nothing is fetched again.
    std::ofstream(marker) << "  ga-2026-09-23 \n\n";
    fs::remove_all(remote);
    EXPECT_NO_THROW(load());
    EXPECT_EQ(stand.log.log->messagesContaining("Downloading ").size(), 1u);

    // Another release, then no marker at all: the folder goes and everything comes again.
    fs::create_directories(remote / "monolith");
    fs::copy(stand.folder.path / "Nemotron3Diarizer_fast.mlmodelc", remote / "monolith" / "Nemotron3Diarizer_fast.mlmodelc",
             fs::copy_options::recursive);
    fs::copy_file(stand.folder.path / "learnable_sil_emb.bin", remote / "learnable_sil_emb.bin");
    std::ofstream(marker) << "ga-2025-01-01\n";
    EXPECT_NO_THROW(load());
    EXPECT_EQ(stand.log.log->messagesContaining("Cached Nemotron 3 models are from ga-2025-01-01; replacing with ga-2026-09-23.").size(), 1u);
    fs::remove(marker);
    std::ofstream(local / "stray.bin") << "x";
    EXPECT_NO_THROW(load());
    EXPECT_EQ(stand.log.log->messagesContaining("Cached Nemotron 3 models are from an earlier release; replacing with ga-2026-09-23.").size(), 1u);
    EXPECT_FALSE(fs::exists(local / "stray.bin"));
    EXPECT_EQ(stand.log.log->messagesContaining("Downloading ").size(), 3u);
}

}  // namespace
}  // namespace teglo
