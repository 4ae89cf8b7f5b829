#pragma once
// The pipeline module's fixed labels.

#include <string_view>

namespace daxel::DaxelPipelineModule {

/// The producer written with what the pipeline infers by itself, such as decision links.
inline constexpr std::string_view systemProducer = "pipeline/v1";

}  // namespace daxel::DaxelPipelineModule
