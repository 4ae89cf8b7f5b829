#include "TegloAudio/Shared/SystemInfo.hpp"

#include <cmath>
#include <cstdio>

#include "MachTaskSelfWrapper/MachTaskSelfWrapper.hpp"

namespace teglo {

std::string SystemInfo::memoryText(uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static const char* units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 5) {
        value /= 1024.0;
        ++unit;
    }
    const int decimals = unit == 0 ? 0 : unit == 1 ? 1 : 2;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string number(text);
    if (number.find('.') != std::string::npos) {
        while (number.back() == '0') number.pop_back();
        if (number.back() == '.') number.pop_back();
    }
    return number + " " + units[unit];
}

std::string SystemInfo::summary(const HostFacts& facts) {
    std::string chip = facts.processorBrand().value_or("");
    if (chip.empty()) chip = facts.hardwareModel().value_or("");
    if (chip.empty()) chip = "UnknownChip";
    const auto translated = facts.translatedProcess();
    return "Linux " + facts.operatingSystemVersion() + ", arch=" + architecture + ", chip=" + chip +
           ", cores=" + std::to_string(facts.activeProcessorCount()) + "/" + std::to_string(facts.processorCount()) +
           ", mem=" + memoryText(facts.physicalMemoryBytes()) +
           ", rosetta=" + (translated && *translated == 1 ? "true" : "false");
}

void SystemInfo::logOnce(const AppLogger& logger) {
    if (SystemInfoReporter::shared().claimLog()) logger.info("Host environment: " + summary());
}

std::optional<uint64_t> SystemInfo::currentResidentMemoryBytes() {
    auto m = HostFacts::system()->residentMemory(get_current_task_port());
    return m ? std::optional<uint64_t>(m->currentBytes) : std::nullopt;
}

std::optional<uint64_t> SystemInfo::peakResidentMemoryBytes() {
    auto m = HostFacts::system()->residentMemory(get_current_task_port());
    return m ? std::optional<uint64_t>(m->peakBytes) : std::nullopt;
}

SystemInfoReporter& SystemInfoReporter::shared() {
    static SystemInfoReporter* reporter = new SystemInfoReporter();
    return *reporter;
}

bool SystemInfoReporter::claimLog() {
    std::lock_guard lock(mutex_);
    if (didLog_) return false;
    didLog_ = true;
    return true;
}

}  // namespace teglo
