#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

#include <string>

namespace teglo {

namespace MLModelConfigurationUtils {

std::filesystem::path defaultModelsDirectory(std::optional<std::string_view> folderName) {
    return defaultModelsDirectory(daxel::DaxelPaths::processEnvironment(), folderName);
}

std::filesystem::path defaultModelsDirectory(const daxel::Environment& environment,
                                             std::optional<std::string_view> folderName) {
    auto directory = daxel::DaxelPaths::applicationSupportDirectory(environment) / "TegloAudio" / "Models";
    if (folderName) {
        std::string_view rest = *folderName;
        while (!rest.empty()) {
            const auto slash = rest.find('/');
            const auto component = rest.substr(0, slash);
            if (!component.empty()) directory /= std::string(component);
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        }
    }
    return directory;
}

std::filesystem::path defaultModelsDirectory(Repo repo) { return defaultModelsDirectory(folderName(repo)); }

MLModelConfiguration defaultConfiguration(MLComputeUnits computeUnits) {
    MLModelConfiguration configuration;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    configuration.computeUnits = computeUnits;
    return configuration;
}

}  // namespace MLModelConfigurationUtils

std::shared_ptr<MLFeatureProvider> compatPrediction(const MLModel& model, const MLFeatureProvider& input,
                                                    const MLPredictionOptions& options, const std::stop_token& stop) {
    return model.prediction(input, options, stop);
}

}  // namespace teglo
