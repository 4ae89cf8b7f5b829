#pragma once
// One running application per data folder. An flock on ".corvan-daxel.lock" in the folder
// decides which start is the first; the first listens on a user-only local socket under
// $XDG_RUNTIME_DIR named by a hash of the folder's path, and a later start hands it its URLs (or
// a reopen) there and ends.

#include "DaxelUI/Lifecycle/InstanceMessages.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

class SingleInstance {
public:
    using Handler = std::function<void(const InstanceMessage&)>;

    /// Takes the folder's lock when no other start holds it (the folder is made when missing).
    explicit SingleInstance(const std::filesystem::path& dataFolder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    /// True when this start holds the lock: it is the application of that folder.
    bool isFirst() const;
    /// Why the lock file could not be opened (a folder this user cannot write, say): then no
    /// start is first and none runs, so the launch fails rather than handing over to nobody.
    /// Nothing when the lock could be opened, whoever holds it.
    const std::optional<std::string>& lockFailure() const;

    /// The first start: listens for later starts and hands each message to `handler` on the Qt
    /// event loop. A socket left by an instance that died is replaced. False when the socket
    /// cannot be made.
    bool listen(Handler handler);

    /// A later start: sends "open" per URL, or "reopen", to the running instance. It may still
    /// be starting, so this tries again until `timeout`; false when nobody took the lines.
    bool forward(const std::vector<std::string>& urls,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

    /// The socket of a data folder.
    static std::string socketPath(const std::filesystem::path& dataFolder);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace daxel::ui
