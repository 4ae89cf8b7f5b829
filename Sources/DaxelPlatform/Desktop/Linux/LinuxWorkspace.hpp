#pragma once
// The workspace on a freedesktop session: items are shown through the file manager's
// org.freedesktop.FileManager1 ShowItems on the session bus; where no file manager answers, the
// item's folder goes to the default handler of its file address. Addresses are opened through
// GIO's default handler, never through a shell, and so are files. A folder goes to the
// application the desktop gives folders, which is watched for a few seconds: its failing exit,
// or no new window where it was started over the bus, counts as not opened. Callable from any thread.

#include "DaxelPlatform/Desktop/Workspace.hpp"

namespace daxel::desktop::linux_desktop {

class LinuxWorkspace final : public Workspace {
public:
    bool reveal(const std::filesystem::path& path) override;
    bool open(const std::string& url) override;
    bool openFile(const std::filesystem::path& file) override;
    bool openFolder(const std::filesystem::path& folder) override;
};

}  // namespace daxel::desktop::linux_desktop
