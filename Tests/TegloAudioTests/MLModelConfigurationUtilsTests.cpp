#include <gtest/gtest.h>

#include <filesystem>

#include "DaxelCore/Support/Cancellation.hpp"
#include "Support/ModelBundles.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"
#include "TegloPlatform/ModelRuntime/MLModelError.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;

TEST(MLModelConfigurationUtils, ModelsDirectoryIsUnderApplicationSupportAndCreatesNothing) {
    const auto root = fs::temp_directory_path() / ("teglo-appsupport-" + std::to_string(::getpid()));
    fs::remove_all(root);
    struct Case {
        const char* what;
        daxel::Environment environment;
        std::optional<std::string_view> folder;
        fs::path expected;
    };
    const Case cases[] = {
        {"XDG data home", {{"XDG_DATA_HOME", (root / "data").string()}, {"HOME", "/home/u"}}, std::nullopt,
         root / "data" / "TegloAudio" / "Models"},
        {"home folder", {{"HOME", (root / "home").string()}}, std::nullopt,
         root / "home" / ".local" / "share" / "TegloAudio" / "Models"},
        {"relative XDG data home is ignored", {{"XDG_DATA_HOME", "data"}, {"HOME", (root / "home").string()}},
         std::nullopt, root / "home" / ".local" / "share" / "TegloAudio" / "Models"},
        {"a repository", {{"XDG_DATA_HOME", (root / "data").string()}}, "parakeet-tdt-0.6b-v3",
         root / "data" / "TegloAudio" / "Models" / "parakeet-tdt-0.6b-v3"},
        {"a folder name with a slash nests", {{"XDG_DATA_HOME", (root / "data").string()}}, "nemotron-streaming/2240ms",
         root / "data" / "TegloAudio" / "Models" / "nemotron-streaming" / "2240ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto first = MLModelConfigurationUtils::defaultModelsDirectory(c.environment, c.folder);
        EXPECT_EQ(first, c.expected);
        EXPECT_EQ(MLModelConfigurationUtils::defaultModelsDirectory(c.environment, c.folder), first);
    }
    EXPECT_FALSE(fs::exists(root));
    const auto fromProcess = MLModelConfigurationUtils::defaultModelsDirectory();
    EXPECT_EQ(fromProcess.filename(), "Models");
    EXPECT_EQ(fromProcess.parent_path().filename(), "TegloAudio");
}

TEST(MLModelConfigurationUtils, DefaultConfigurationSetsTheUnitsAndAllowsLowPrecision) {
    for (auto units : allComputeUnits()) {
        const auto configuration = MLModelConfigurationUtils::defaultConfiguration(units);
        EXPECT_EQ(configuration.computeUnits, units);
        EXPECT_TRUE(configuration.allowLowPrecisionAccumulationOnGPU);
    }
}

TEST(MLModelConfigurationUtils, CompatPredictionAnswersAsThePredictionAndStopsWhenCancelled) {
    const auto root = fs::temp_directory_path() / ("teglo-compat-" + std::to_string(::getpid()));
    const MLModelDescription description{{testing::feature("x", DT::float32, {2})}, {testing::feature("y", DT::float32, {2})}};
    testing::ScriptedModelRegistration twice("tests/twice", {description, [](const MLArrayMap& in) {
                                                                 auto y = MLMultiArray::make({2}, DT::float32);
                                                                 for (int64_t i = 0; i < 2; ++i) (*y)[i] = 2 * (*in.at("x"))[i];
                                                                 return MLArrayMap{{"y", y}};
                                                             },
                                                             nullptr});
    testing::writeScriptedBundle(root / "Twice.mlmodelc", twice.name(), description);
    auto model = MLModel::load(root / "Twice.mlmodelc", MLModelConfigurationUtils::defaultConfiguration(MLComputeUnits::cpuOnly));
    const MLDictionaryFeatureProvider input(MLArrayMap{{"x", testing::makeArray({2}, DT::float32, {1.5, -2})}});
    auto y = MLMultiArray::make({2}, DT::float32);
    MLPredictionOptions options;
    options.outputBackings = {{"y", y}};
    auto result = compatPrediction(*model, input, options, {});
    EXPECT_EQ(result->multiArray("y"), y);
    EXPECT_EQ(testing::elements(*y), (std::vector<double>{3, -4}));

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(compatPrediction(*model, input, options, stop.get_token()), daxel::CancellationError);
    EXPECT_THROW(compatPrediction(*model, MLDictionaryFeatureProvider(MLArrayMap{}), {}, {}), MLModelError);
    fs::remove_all(root);
}

}  // namespace
}  // namespace teglo
