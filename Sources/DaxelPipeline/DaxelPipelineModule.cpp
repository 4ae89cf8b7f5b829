#include "DaxelPipeline/DaxelPipelineModule.hpp"

#include "DaxelCore/Support/DaxelPaths.hpp"

namespace daxel::DaxelPipelineModule {

std::filesystem::path defaultJournalURL() {
    return DaxelPaths::dataDirectory(DaxelPaths::processEnvironment()) / journalFileName;
}

}  // namespace daxel::DaxelPipelineModule
