#pragma once
// The desktop's workspace as the settings screens use it: show a file or folder in the file
// manager, and open an address with the desktop's handler for it. A scripted workspace records
// the calls for tests; the Linux one speaks to the session's file manager.

#include <filesystem>
#include <string>
#include <vector>

namespace daxel {

class Workspace {
public:
    virtual ~Workspace() = default;
    /// Shows the item selected in the file manager; without a file manager, opens the folder
    /// holding it with the default handler. False when nothing could be shown.
    virtual bool reveal(const std::filesystem::path& path) = 0;
    /// Opens the address with the desktop's handler for its scheme; false when none opened it.
    virtual bool open(const std::string& url) = 0;
};

/// Records every call and answers what the test set.
class ScriptedWorkspace final : public Workspace {
public:
    bool reveal(const std::filesystem::path& path) override {
        revealed.push_back(path);
        return answer;
    }
    bool open(const std::string& url) override {
        opened.push_back(url);
        return answer;
    }
    bool answer = true;
    std::vector<std::filesystem::path> revealed;
    std::vector<std::string> opened;
};

}  // namespace daxel
