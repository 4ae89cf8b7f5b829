#pragma once
// Host diagnostics: one line describing the machine, written once per process when the first
// model is loaded or downloaded, and the process's resident memory.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloPlatform/Host/HostFacts.hpp"

namespace teglo {

namespace SystemInfo {

#if defined(__aarch64__)
inline constexpr bool isAppleSilicon = true;
inline constexpr const char* architecture = "arm64";
#else
inline constexpr bool isAppleSilicon = false;
#endif
#if defined(__x86_64__)
inline constexpr bool isIntelMac = true;
inline constexpr const char* architecture = "x86_64";
#else
inline constexpr bool isIntelMac = false;
#endif

/// "Linux <distribution> (<kernel>), arch=..., chip=..., cores=a/b, mem=..., rosetta=false".
std::string summary(const HostFacts& facts = *HostFacts::system());
/// Writes "Host environment: " + summary() at info level, at most once per process.
void logOnce(const AppLogger& logger);
std::optional<uint64_t> currentResidentMemoryBytes();
std::optional<uint64_t> peakResidentMemoryBytes();

/// A byte count the way memory sizes are shown: binary units, "24 GB", "15.62 GB", "512 MB".
std::string memoryText(uint64_t bytes);

}  // namespace SystemInfo

/// Guards the once-per-process host line.
class SystemInfoReporter {
public:
    static SystemInfoReporter& shared();
    /// True for exactly one caller per process: the one that is to write the line.
    bool claimLog();

private:
    std::mutex mutex_;
    bool didLog_ = false;
};

}  // namespace teglo
