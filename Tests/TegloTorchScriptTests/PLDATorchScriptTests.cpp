#include <gtest/gtest.h>

#include <cblas.h>

#include <random>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/Diarizer/Offline/Clustering/PLDATransform.hpp"
#include "TegloAudioTests/Support/TestAudio.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::feature;

// A PLDA rho network of the real kind: centring, a 256 × 128 projection and whitening.
class PLDANetwork : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TorchScript::install(); }

    void SetUp() override {
        std::mt19937 random(46);
        std::normal_distribution<float> value(0, 1);
        mean = MLMultiArray::make({1, 256}, DT::float32);
        projection = MLMultiArray::make({256, 128}, DT::float32);
        whitening = MLMultiArray::make({1, 128}, DT::float32);
        for (auto* array : {mean.get(), projection.get()})
            for (int64_t i = 0; i < array->count(); ++i) (*array)[i] = value(random) * 0.1f;
        for (int64_t i = 0; i < 128; ++i) (*whitening)[i] = 0.5f + static_cast<float>(i) / 128.0f;
        const auto bundle = folder.path() / "PldaRho.mlmodelc";
        const MLModelDescription description{{feature("embeddings", DT::float32, {-1, 256})},
                                             {feature("rho", DT::float32, {-1, 128})}};
        ModelBundle::write(bundle, {std::string(ModelBundle::torchScriptBackend), "PldaRho", description});
        TorchScript::writeModule(bundle / std::string(ModelBundle::torchScriptFileName), R"(
def forward(self, embeddings: Tensor):
    return {"rho": torch.matmul(embeddings - self.mean, self.projection) * self.whitening}
)",
                                 {{"mean", mean}, {"projection", projection}, {"whitening", whitening}});
        model = MLModel::load(bundle);
    }

    // The same projection with one single-precision matrix product.
    std::vector<std::vector<double>> expected(const std::vector<std::vector<float>>& rows) const {
        const int n = static_cast<int>(rows.size());
        std::vector<float> centred;
        for (const auto& row : rows)
            for (size_t k = 0; k < 256; ++k) centred.push_back(row[k] - static_cast<float>((*mean)[static_cast<int64_t>(k)]));
        std::vector<float> out(static_cast<size_t>(n) * 128);
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, 128, 256, 1.0f, centred.data(), 256,
                    static_cast<const float*>(projection->dataPointer()), 128, 0.0f, out.data(), 128);
        std::vector<std::vector<double>> rho(rows.size(), std::vector<double>(128));
        for (size_t j = 0; j < rows.size(); ++j)
            for (size_t k = 0; k < 128; ++k)
                rho[j][k] = out[j * 128 + k] * static_cast<float>((*whitening)[static_cast<int64_t>(k)]);
        return rho;
    }

    testing::TestAudioFolder folder;
    std::shared_ptr<MLMultiArray> mean, projection, whitening;
    std::shared_ptr<MLModel> model;
};

TEST_F(PLDANetwork, ProjectsEveryRowAcrossBatchEdges) {
    std::mt19937 random(7);
    std::normal_distribution<float> value(0, 1);
    const PLDATransform plda(model, std::vector<double>(128, 1.5));
    for (size_t n : {1u, 31u, 32u, 33u, 65u}) {
        std::vector<std::vector<float>> rows(n, std::vector<float>(256));
        for (auto& row : rows)
            for (auto& v : row) v = value(random);
        const auto rho = plda.transform(rows);
        const auto want = expected(rows);
        ASSERT_EQ(rho.size(), n);
        for (size_t j = 0; j < n; ++j) {
            ASSERT_EQ(rho[j].size(), 128u);
            for (size_t k = 0; k < 128; ++k) ASSERT_NEAR(rho[j][k], want[j][k], 1e-4) << n << " rows, row " << j;
        }
    }
    const std::vector<float> one(256, 0.25f);
    const auto single = plda.transform(std::span<const float>(one));
    EXPECT_NEAR(single[3], expected({one})[0][3], 1e-4);
}

}  // namespace
}  // namespace teglo
