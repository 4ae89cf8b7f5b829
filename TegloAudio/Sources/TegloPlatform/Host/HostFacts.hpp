#pragma once
// Facts about the machine and the process that the toolkit's diagnostics print: the operating
// system, the processor's name, processor counts, physical memory, whether the process runs
// under binary translation, and a process's resident memory.
//
// LinuxHostFacts reads them from /etc/os-release, uname, /proc, /sys and sysconf;
// ScriptedHostFacts answers with fixed values for tests.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace teglo {

struct ResidentMemory {
    uint64_t currentBytes = 0;
    uint64_t peakBytes = 0;
};

class HostFacts {
public:
    virtual ~HostFacts() = default;
    /// The system's readable name and version, e.g. "Debian GNU/Linux 12 (bookworm) (6.1.0-18-amd64)":
    /// the distribution, then the kernel release in parentheses.
    virtual std::string operatingSystemVersion() const = 0;
    /// The processor's brand text ("model name" of /proc/cpuinfo), if the system gives one.
    virtual std::optional<std::string> processorBrand() const = 0;
    /// The machine's model name (device tree or DMI product name), if the system gives one.
    virtual std::optional<std::string> hardwareModel() const = 0;
    virtual int64_t activeProcessorCount() const = 0;
    virtual int64_t processorCount() const = 0;
    virtual uint64_t physicalMemoryBytes() const = 0;
    /// 1 when the process runs translated from another architecture, none when the system has
    /// no such notion (Linux runs programs natively).
    virtual std::optional<int32_t> translatedProcess() const = 0;
    /// The resident memory of the process `task` (a process id); none when the kernel refuses.
    virtual std::optional<ResidentMemory> residentMemory(uint32_t task) const = 0;

    /// The real host.
    static std::shared_ptr<const HostFacts> system();
};

class LinuxHostFacts final : public HostFacts {
public:
    std::string operatingSystemVersion() const override;
    std::optional<std::string> processorBrand() const override;
    std::optional<std::string> hardwareModel() const override;
    int64_t activeProcessorCount() const override;
    int64_t processorCount() const override;
    uint64_t physicalMemoryBytes() const override;
    std::optional<int32_t> translatedProcess() const override;
    std::optional<ResidentMemory> residentMemory(uint32_t task) const override;
};

struct ScriptedHostFacts final : HostFacts {
    std::string osVersion = "Test OS 1.0 (1.0.0)";
    std::optional<std::string> brand;
    std::optional<std::string> model;
    int64_t active = 1;
    int64_t total = 1;
    uint64_t memory = 0;
    std::optional<int32_t> translated;
    std::optional<ResidentMemory> resident;

    std::string operatingSystemVersion() const override { return osVersion; }
    std::optional<std::string> processorBrand() const override { return brand; }
    std::optional<std::string> hardwareModel() const override { return model; }
    int64_t activeProcessorCount() const override { return active; }
    int64_t processorCount() const override { return total; }
    uint64_t physicalMemoryBytes() const override { return memory; }
    std::optional<int32_t> translatedProcess() const override { return translated; }
    std::optional<ResidentMemory> residentMemory(uint32_t) const override { return resident; }
};

}  // namespace teglo
