#pragma once
// The toolkit's models directory, its default model configuration, and the one asynchronous
// prediction call every model offers.

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>

#include "DaxelCore/Support/DaxelPaths.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

namespace MLModelConfigurationUtils {

/// The folder downloaded model repositories live in: "TegloAudio/Models" under the user's
/// application-support folder ($XDG_DATA_HOME, else ~/.local/share), followed by a
/// repository's folder name when one is given (each "/" in it nests one more folder).
/// Creates nothing.
std::filesystem::path defaultModelsDirectory(std::optional<std::string_view> folderName = std::nullopt);
std::filesystem::path defaultModelsDirectory(const daxel::Environment& environment,
                                             std::optional<std::string_view> folderName);
/// The folder of one catalogue case: the models directory followed by its folder name.
std::filesystem::path defaultModelsDirectory(Repo repo);

/// A new configuration on `computeUnits` that allows low-precision accumulation on the GPU.
MLModelConfiguration defaultConfiguration(MLComputeUnits computeUnits);

}  // namespace MLModelConfigurationUtils

/// The model's prediction as one cancellable call: a stop requested on `stop` before the
/// outputs are written ends it with daxel::CancellationError; every other error passes through.
std::shared_ptr<MLFeatureProvider> compatPrediction(const MLModel& model, const MLFeatureProvider& input,
                                                    const MLPredictionOptions& options, const std::stop_token& stop);

}  // namespace teglo
