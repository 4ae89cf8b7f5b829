#include "TegloPlatform/ModelRuntime/ModelBackendModule.hpp"

#include <dlfcn.h>

#include <memory>
#include <mutex>

#include "TegloPlatform/ModelRuntime/MLModelError.hpp"
#include "TegloPlatform/ModelRuntime/ModelBackend.hpp"

namespace teglo {

namespace {

namespace fs = std::filesystem;
using Code = MLModelError::Code;

/// One backend library, opened at most once successfully.
class BackendLibrary {
public:
    BackendLibrary(std::string name, std::vector<fs::path> candidates, std::string entry)
        : name_(std::move(name)), candidates_(std::move(candidates)), entry_(std::move(entry)) {}

    const ModelBackendLoader& loader() {
        std::lock_guard lock(mutex_);
        if (!loader_) loader_ = open();
        return *loader_;
    }

private:
    const ModelBackendLoader* open() const {
        std::error_code error;
        const fs::path* found = nullptr;
        for (const auto& candidate : candidates_)
            if (fs::is_regular_file(candidate, error)) {
                found = &candidate;
                break;
            }
        if (!found) {
            std::string looked;
            for (const auto& candidate : candidates_) looked += (looked.empty() ? "" : ", ") + candidate.string();
            throw MLModelError(Code::io, "The '" + name_ + "' model backend is not installed (looked for " +
                                             (looked.empty() ? std::string("nothing") : looked) + ")");
        }
        // Kept open for the life of the process: the backends and arrays it makes run its code.
        void* library = ::dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) throw MLModelError(Code::io, "The '" + name_ + "' model backend cannot be opened: " + ::dlerror());
        using Entry = const ModelBackendLoader* (*)();
        auto entry = reinterpret_cast<Entry>(::dlsym(library, entry_.c_str()));
        const ModelBackendLoader* loader = entry ? entry() : nullptr;
        if (!loader || !*loader)
            throw MLModelError(Code::io, "The '" + name_ + "' model backend's library " + found->filename().string() +
                                             " has no " + entry_);
        return loader;
    }

    const std::string name_;
    const std::vector<fs::path> candidates_;
    const std::string entry_;
    std::mutex mutex_;
    const ModelBackendLoader* loader_ = nullptr;
};

}  // namespace

void registerModelBackendModule(std::string name, std::vector<fs::path> candidates, std::string entry) {
    auto library = std::make_shared<BackendLibrary>(name, std::move(candidates), std::move(entry));
    registerModelBackend(std::move(name), [library](const fs::path& bundle, const ModelBundle::Manifest& manifest,
                                                    const MLModelConfiguration& configuration) {
        return library->loader()(bundle, manifest, configuration);
    });
}

std::vector<fs::path> installedBesideRunningProgram(const std::string& fileName) {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error || executable.empty()) return {};
    const fs::path folder = executable.parent_path();
    return {folder / fileName, folder.parent_path() / "lib" / "corvan-daxel" / fileName};
}

}  // namespace teglo
