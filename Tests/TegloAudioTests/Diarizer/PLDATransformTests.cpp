#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "../Streaming/ScriptedStreamingModels.hpp"
#include "../Support/LogCapture.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "../Support/TestAudio.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/Diarizer/Offline/Clustering/PLDATransform.hpp"
#include "TegloAudio/Diarizer/Offline/Core/OfflineDiarizerTypes.hpp"

namespace teglo {
namespace {

using DT = MLMultiArrayDataType;
using testing::feature;

// A rho network: rho[k] = x[k] − x[k + 128], counting the batches it sees by row count.
struct ScriptedRho {
    explicit ScriptedRho(const std::filesystem::path& folder, std::string output = "rho", int64_t width = 128,
                         bool failOnWarmup = false) {
        const MLModelDescription description{{feature("embeddings", DT::float32, {-1, 256})},
                                             {feature(output, DT::float32, {-1, -1})}};
        model = models.load(folder, "PldaRho.mlmodelc", description, [=, this](const MLArrayMap& in) {
            const auto& x = *in.at("embeddings");
            const int64_t n = x.shape()[0];
            bool allZero = true;
            for (int64_t i = 0; i < x.count(); ++i) allZero = allZero && x[i] == 0.0;
            if (n == 1 && allZero) {
                ++warmups;
                if (failOnWarmup) throw std::runtime_error("no warm-up on this host");
            } else {
                batchRows.push_back(n);
            }
            auto out = MLMultiArray::make({n, width}, DT::float32);
            for (int64_t j = 0; j < n; ++j)
                for (int64_t k = 0; k < width; ++k) (*out)[j * width + k] = x[j * 256 + k] - x[j * 256 + k + 128];
            return MLArrayMap{{output, out}};
        });
    }
    testing::ScriptedModelSet models;
    std::shared_ptr<MLModel> model;
    std::atomic<int> warmups{0};
    std::vector<int64_t> batchRows;
};

std::vector<std::vector<float>> embeddingRows(size_t n) {
    std::vector<std::vector<float>> rows(n, std::vector<float>(256));
    for (size_t j = 0; j < n; ++j)
        for (size_t k = 0; k < 256; ++k) rows[j][k] = static_cast<float>(j + 1) * 0.01f + static_cast<float>(k) * 0.001f;
    return rows;
}

TEST(PLDATransform, BatchesOfAtMost32AfterOneWarmup) {
    testing::TestAudioFolder folder;
    for (size_t n : {1u, 31u, 32u, 33u, 64u, 65u}) {
        ScriptedRho rho(folder.path() / std::to_string(n));
        const PLDATransform plda(rho.model, std::vector<double>(128, 2.0));
        const auto rows = embeddingRows(n);
        const auto out = plda.transform(rows);
        ASSERT_EQ(out.size(), n);
        EXPECT_EQ(rho.warmups, 1) << n;
        std::vector<int64_t> expectedBatches;
        for (size_t start = 0; start < n; start += 32) expectedBatches.push_back(static_cast<int64_t>(std::min<size_t>(32, n - start)));
        EXPECT_EQ(rho.batchRows, expectedBatches) << n;
        for (size_t j = 0; j < n; ++j) {
            ASSERT_EQ(out[j].size(), 128u);
            EXPECT_EQ(out[j][5], static_cast<double>(rows[j][5] - rows[j][133]));
        }
        EXPECT_EQ(plda.phiParameters(), std::vector<double>(128, 2.0));
    }
}

TEST(PLDATransform, RowsAreCheckedBeforeAnyModelCall) {
    testing::TestAudioFolder folder;
    ScriptedRho rho(folder.path());
    const PLDATransform plda(rho.model, {});
    EXPECT_TRUE(plda.transform(std::vector<std::vector<float>>{}).empty());
    auto rows = embeddingRows(4);
    rows[2].resize(255);
    try {
        plda.transform(rows);
        ADD_FAILURE();
    } catch (const OfflineDiarizationError& error) {
        EXPECT_EQ(error.kind(), OfflineDiarizationError::Kind::invalidConfiguration);
        EXPECT_EQ(error.payload(), "Expected 256-dim embeddings, got 255");
    }
    try {
        plda.transform(std::span<const float>(rows[2]));
        ADD_FAILURE();
    } catch (const OfflineDiarizationError& error) {
        EXPECT_EQ(error.payload(), "Expected 256-dim embedding, got 255");
    }
    EXPECT_EQ(rho.warmups, 0);
    EXPECT_TRUE(rho.batchRows.empty());
    EXPECT_EQ(plda.transform(std::span<const float>(rows[0])).size(), 128u);
}

TEST(PLDATransform, MissingOrShortRhoFailsAndAWarmupFailureIsOnlyLogged) {
    testing::TestAudioFolder folder;
    const auto rows = embeddingRows(3);
    for (const auto& [output, width] : std::vector<std::pair<std::string, int64_t>>{{"other", 128}, {"rho", 100}}) {
        ScriptedRho rho(folder.path() / (output + std::to_string(width)), output, width);
        const PLDATransform plda(rho.model, {});
        try {
            plda.transform(rows);
            ADD_FAILURE() << output << " " << width;
        } catch (const OfflineDiarizationError& error) {
            EXPECT_EQ(error.kind(), OfflineDiarizationError::Kind::processingFailed);
            EXPECT_EQ(error.payload(), "PldaRho model did not produce rho output");
        }
        EXPECT_EQ(rho.warmups, 1);
    }

    testing::LogCapture capture;
    ScriptedRho picky(folder.path() / "picky", "rho", 128, true);
    const PLDATransform plda(picky.model, {});
    EXPECT_EQ(plda.transform(rows).size(), 3u);
    const auto lines = capture.log->messagesContaining("PLDA warmup skipped due to error: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no warm-up on this host"), std::string::npos);
    EXPECT_EQ(capture.log->entries()[0].category, "OfflinePLDA");
}

TEST(PLDATransform, CancellationEndsTheCall) {
    testing::TestAudioFolder folder;
    ScriptedRho rho(folder.path());
    const PLDATransform plda(rho.model, {});
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(plda.transform(embeddingRows(40), stop.get_token()), daxel::CancellationError);
    EXPECT_TRUE(rho.batchRows.empty());
}

TEST(PLDATransform, ScoreIsTheCosine) {
    testing::TestAudioFolder folder;
    ScriptedRho rho(folder.path());
    const PLDATransform plda(rho.model, {});
    std::vector<double> a(128, 0.5), b(128, 0.0), c(128, -1.0);
    EXPECT_DOUBLE_EQ(plda.score(a, a), 1.0);
    EXPECT_DOUBLE_EQ(plda.score(a, c), -1.0);
    EXPECT_EQ(plda.score(a, b), 0.0);
    EXPECT_EQ(plda.score(std::vector<double>(127, 1.0), std::vector<double>(127, 1.0)), 0.0);
    EXPECT_EQ(plda.score(a, std::vector<double>(129, 1.0)), 0.0);
    b[0] = 1;
    EXPECT_NEAR(plda.score(a, b), 0.5 / std::sqrt(128 * 0.25), 1e-15);
}

}  // namespace
}  // namespace teglo
