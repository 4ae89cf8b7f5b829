#pragma once
// A fake model hub over a temporary folder of repositories, with the registry pointed at it,
// the proxy and token variables cleared and the offline switch off.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>

#include "DaxelCore/Support/MonotonicClock.hpp"
#include "Support/FakeModelHub.hpp"
#include "TegloAudio/Shared/Download/HFClient.hpp"
#include "TestAudio.hpp"
#include "ScopedEnvironment.hpp"
#include "LogCapture.hpp"

namespace teglo::testing {

inline std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

/// Seconds as a duration of the schedulers.
inline daxel::MonotonicClock::Duration virtualSeconds(double s) {
    return std::chrono::duration_cast<daxel::MonotonicClock::Duration>(std::chrono::duration<double>(s));
}

class HubFixture {
public:
    HubFixture() : hub(folder.path()) {
        env.set("REGISTRY_URL", hub.baseURL().c_str());
        for (const char* name : {"MODEL_REGISTRY_URL", "https_proxy", "http_proxy", "HTTPS_PROXY", "HTTP_PROXY",
                                 "ALL_PROXY", "all_proxy", "NO_PROXY", "no_proxy", "HF_TOKEN", "HUGGING_FACE_HUB_TOKEN",
                                 "HUGGINGFACEHUB_API_TOKEN"})
            env.set(name, nullptr);
        HFClient::setOfflineMode(false);
    }
    ~HubFixture() { HFClient::setOfflineMode(false); }

    /// Writes a file of the repository "o/r" (or another, as "owner/repo/path").
    void write(const std::string& pathInRepo, const std::string& content, const std::string& repo = "o/r") {
        const auto path = folder.path() / repo / pathInRepo;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    void makeFolder(const std::string& pathInRepo, const std::string& repo = "o/r") {
        std::filesystem::create_directories(folder.path() / repo / pathInRepo);
    }

    ScopedEnvironment env;
    LogCapture capture;
    TestAudioFolder folder;
    daxel::testsupport::FakeModelHub hub;
};

}  // namespace teglo::testing
