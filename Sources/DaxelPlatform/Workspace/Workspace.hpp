#pragma once
// The desktop's file actions: open a file in its own application, show it selected in the file
// manager, open a folder. A recording backend for tests; the real one lives with the user
// interface (it needs the GUI application).

#include <filesystem>
#include <string>
#include <vector>

namespace daxel {

class Workspace {
public:
    virtual ~Workspace() = default;
    virtual void open(const std::filesystem::path& file) = 0;
    virtual void reveal(const std::filesystem::path& file) = 0;
    virtual void openFolder(const std::filesystem::path& folder) = 0;
};

/// Records each request as "open <path>", "reveal <path>" or "folder <path>".
class RecordingWorkspace final : public Workspace {
public:
    std::vector<std::string> calls;
    void open(const std::filesystem::path& file) override { calls.push_back("open " + file.string()); }
    void reveal(const std::filesystem::path& file) override { calls.push_back("reveal " + file.string()); }
    void openFolder(const std::filesystem::path& folder) override { calls.push_back("folder " + folder.string()); }
};

}  // namespace daxel
