#include "TegloAudio/Shared/CompiledModelLoading.hpp"

namespace teglo::CompiledModelLoading {

namespace fs = std::filesystem;

std::shared_ptr<MLModel> load(const fs::path& folder, const std::string& name, const MLModelConfiguration& configuration) {
    std::error_code failure;
    const fs::path compiled = folder / (name + ".mlmodelc");
    if (fs::exists(compiled, failure)) return MLModel::load(compiled, configuration);
    const fs::path package = folder / (name + ".mlpackage");
    if (!fs::exists(package, failure)) return nullptr;
    const fs::path temporary = MLModel::compileModel(package);
    struct RemoveCompiled {
        fs::path folder;
        ~RemoveCompiled() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } removeCompiled{temporary.parent_path()};
    return MLModel::load(temporary, configuration);
}

bool exists(const fs::path& folder, const std::string& name) {
    std::error_code failure;
    return fs::exists(folder / (name + ".mlmodelc"), failure) || fs::exists(folder / (name + ".mlpackage"), failure);
}

}  // namespace teglo::CompiledModelLoading
