#pragma once
// A fake model hub serving repositories under their catalogue paths, a separate local models
// folder, and hub calls run with back-off sleeps on virtual time.

#include <chrono>
#include <future>
#include <mutex>
#include <vector>

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "HubFixture.hpp"
#include "ModelFolder.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"

namespace teglo::testing {

class ModelHubFixture {
public:
    ModelHubFixture() { hub.env.set("HF_TOKEN", nullptr); }

    /// Writes a file of the case's hub repository.
    void publish(Repo repo, const std::string& pathInRepo, const std::string& content) {
        hub.write(pathInRepo, content, remotePath(repo));
    }
    std::filesystem::path hubRepository(Repo repo) const { return hub.folder.path() / remotePath(repo); }
    std::filesystem::path models() const { return local.path() / "models"; }
    std::filesystem::path folderOf(Repo repo) const { return models() / folderName(repo); }

    HubCallOptions options() {
        HubCallOptions o;
        o.scheduler = &scheduler;
        return o;
    }

    /// Runs `body` on another thread, letting back-off sleeps pass on virtual time.
    template <class Body>
    auto run(Body body) -> decltype(body()) {
        auto done = std::async(std::launch::async, std::move(body));
        while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            if (scheduler.waitForSleepers(1, std::chrono::milliseconds(10))) scheduler.advance(virtualSeconds(60));
        return done.get();
    }

    /// Requests whose target begins with `prefix` ("/api/models/" for listings).
    std::vector<std::string> targets(const std::string& prefix = "") {
        std::vector<std::string> out;
        for (const auto& r : hub.hub.server().requests())
            if (r.target.rfind(prefix, 0) == 0) out.push_back(r.target);
        return out;
    }
    std::vector<std::string> fileTargets() {
        std::vector<std::string> out;
        for (const auto& t : targets())
            if (t.find("/resolve/") != std::string::npos) out.push_back(t);
        return out;
    }

    /// A handler that keeps every report.
    DownloadProgressHandler recorder() {
        return [this](const DownloadProgress& p) {
            std::lock_guard lock(reportsMutex);
            reports.push_back(p);
        };
    }
    std::vector<DownloadProgress> progress() {
        std::lock_guard lock(reportsMutex);
        return reports;
    }
    std::vector<std::string> logged(const std::string& text) const { return hub.capture.log->messagesContaining(text); }

    HubFixture hub;
    TestAudioFolder local;
    daxel::VirtualScheduler scheduler;
    std::mutex reportsMutex;
    std::vector<DownloadProgress> reports;
};

}  // namespace teglo::testing
