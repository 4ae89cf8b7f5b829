#pragma once
// Asking the user for a folder: the desktop's folder dialog for existing folders (new ones may be
// made in it), or a scripted chooser in tests that picks a path it was given or cancels.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

class FolderChooser {
public:
    struct Request {
        std::string acceptLabel;  ///< "Export Here"
        std::string caption;      ///< "Choose a folder for the export."
    };
    virtual ~FolderChooser() = default;
    /// Runs modally; none when the user cancels or picks nothing.
    virtual std::optional<std::filesystem::path> chooseFolder(const Request& request) = 0;
};

/// A modal QFileDialog over the window in front.
class QtFolderChooser final : public FolderChooser {
public:
    std::optional<std::filesystem::path> chooseFolder(const Request& request) override;
};

/// Answers `choice` (none cancels) and records every request.
class ScriptedFolderChooser final : public FolderChooser {
public:
    std::optional<std::filesystem::path> chooseFolder(const Request& request) override {
        requests.push_back(request);
        return choice;
    }
    std::optional<std::filesystem::path> choice;
    std::vector<Request> requests;
};

}  // namespace daxel::ui
