#pragma once
// The pipeline module's fixed labels and the place of its journal.

#include <filesystem>
#include <string_view>

namespace daxel::DaxelPipelineModule {

/// The producer written with what the pipeline infers by itself, such as decision links.
inline constexpr std::string_view systemProducer = "pipeline/v1";
/// The extractor version written with every extraction state the pipeline sets.
inline constexpr std::string_view extractorVersion = "extractor/v1";
inline constexpr std::string_view journalFileName = "pipeline-journal.json";

/// "pipeline-journal.json" in the data folder of the process environment; creates nothing.
std::filesystem::path defaultJournalURL();

}  // namespace daxel::DaxelPipelineModule
