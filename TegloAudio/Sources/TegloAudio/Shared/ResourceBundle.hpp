#pragma once
// The speech toolkit's resource bundle: the folder "TegloAudio_TegloAudio.bundle" beside the
// running program, or else the resource folder of the source tree recorded when the toolkit was
// built. Neither there means no bundle, and every resource is then missing.

#include <filesystem>
#include <optional>
#include <string_view>

namespace teglo {

class ResourceBundle {
public:
    static constexpr std::string_view bundleName = "TegloAudio_TegloAudio.bundle";

    explicit ResourceBundle(std::filesystem::path folder) : folder_(std::move(folder)) {}

    /// The toolkit's bundle, found once on first use; none when neither place is a folder.
    static const std::optional<ResourceBundle>& module();
    /// The first of the two places that is a folder.
    static std::optional<ResourceBundle> load(const std::filesystem::path& besideProgram,
                                              const std::filesystem::path& builtIn);

    const std::filesystem::path& folder() const { return folder_; }
    /// The file name + "." + extension in the bundle, when it is a file there.
    std::optional<std::filesystem::path> url(std::string_view resource, std::string_view extension) const;

private:
    std::filesystem::path folder_;
};

}  // namespace teglo
