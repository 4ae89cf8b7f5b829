#pragma once
// Pieces the hub operations share among themselves (not for callers of ModelHub).

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/Shared/Download/ProgressReporter.hpp"

namespace teglo::hubsupport {

/// The session of one call: its own, made from a configuration and invalidated on the way out,
/// or the shared hub session.
class CallSession {
public:
    explicit CallSession(const std::optional<URLSessionConfiguration>& configuration);
    ~CallSession();
    CallSession(const CallSession&) = delete;
    CallSession& operator=(const CallSession&) = delete;
    URLSession& get() const;

private:
    std::unique_ptr<URLSession> own_;
};

/// ["a", "b"]
std::string listText(const std::vector<std::string>& names);

/// Fetches the listed file through the file downloader onto `destination`, checking its
/// content against the listed identifier before it is moved there; a file that changed on the
/// hub during its transfer is listed once more through `fetch` and checked against that entry.
void transferFile(const RemoteFile& record, const std::filesystem::path& destination, const std::string& remotePath,
                  const std::string& revision, const DownloadConfig& config, ByteProgressHandler onProgress,
                  const ModelHub::CallOptions& options, const HFTreeLister::Fetch& fetch, std::stop_token token);

void throwIfStopped(const std::stop_token& token);

}  // namespace teglo::hubsupport
