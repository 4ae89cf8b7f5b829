#pragma once
// The desktop's workspace: show a file or folder in the file manager, open a file in its own
// application, open a folder, and open an address with the desktop's handler for it. A scripted
// workspace records the calls for tests; the Linux one speaks to the session's file manager.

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
    /// Opens the file in the application the desktop gives its type.
    virtual bool openFile(const std::filesystem::path& file) = 0;
    /// Opens the folder in the file manager; false when nothing opened it (which may take a few
    /// seconds to learn: call it off the GUI thread).
    virtual bool openFolder(const std::filesystem::path& folder) = 0;
};

/// Records every call and answers what the test set. `calls` has them in order, as
/// "reveal <path>", "url <address>", "open <path>" and "folder <path>".
class ScriptedWorkspace final : public Workspace {
public:
    bool reveal(const std::filesystem::path& path) override {
        revealed.push_back(path);
        calls.push_back("reveal " + path.string());
        return answer;
    }
    bool open(const std::string& url) override {
        opened.push_back(url);
        calls.push_back("url " + url);
        return answer;
    }
    bool openFile(const std::filesystem::path& file) override {
        calls.push_back("open " + file.string());
        return answer;
    }
    bool openFolder(const std::filesystem::path& folder) override {
        calls.push_back("folder " + folder.string());
        return answer;
    }
    bool answer = true;
    std::vector<std::filesystem::path> revealed;
    std::vector<std::string> opened;
    std::vector<std::string> calls;
};

}  // namespace daxel
