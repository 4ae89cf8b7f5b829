#pragma once
// The desktop's file actions through Qt: files and folders open with the desktop's default
// application; a file is revealed through the file manager's org.freedesktop.FileManager1
// ShowItems call, or, when no file manager answers, by opening its folder.

#include "DaxelPlatform/Workspace/Workspace.hpp"

namespace daxel::ui {

class QtWorkspace final : public Workspace {
public:
    void open(const std::filesystem::path& file) override;
    void reveal(const std::filesystem::path& file) override;
    void openFolder(const std::filesystem::path& folder) override;
};

}  // namespace daxel::ui
