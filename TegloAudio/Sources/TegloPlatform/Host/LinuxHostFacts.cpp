#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string_view>

#include "TegloPlatform/Host/HostFacts.hpp"

namespace teglo {

namespace {

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\0'))
        s.remove_suffix(1);
    return std::string(s);
}

/// The value of the first line "key<sep>value" of a text, trimmed.
std::optional<std::string> lineValue(const std::string& text, std::string_view key, char separator) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        auto at = line.find(separator);
        if (at == std::string::npos || trimmed(std::string_view(line).substr(0, at)) != key) continue;
        auto value = trimmed(std::string_view(line).substr(at + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.empty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

}  // namespace

std::string LinuxHostFacts::operatingSystemVersion() const {
    std::string name = "Linux";
    if (auto release = readFile("/etc/os-release"))
        if (auto pretty = lineValue(*release, "PRETTY_NAME", '=')) name = *pretty;
    struct utsname u {};
    if (::uname(&u) == 0) name += std::string(" (") + u.release + ")";
    return name;
}

std::optional<std::string> LinuxHostFacts::processorBrand() const {
    auto info = readFile("/proc/cpuinfo");
    return info ? lineValue(*info, "model name", ':') : std::nullopt;
}

std::optional<std::string> LinuxHostFacts::hardwareModel() const {
    for (const char* path : {"/proc/device-tree/model", "/sys/devices/virtual/dmi/id/product_name"})
        if (auto text = readFile(path)) {
            auto value = trimmed(*text);
            if (!value.empty()) return value;
        }
    return std::nullopt;
}

int64_t LinuxHostFacts::activeProcessorCount() const { return ::sysconf(_SC_NPROCESSORS_ONLN); }
int64_t LinuxHostFacts::processorCount() const { return ::sysconf(_SC_NPROCESSORS_CONF); }

uint64_t LinuxHostFacts::physicalMemoryBytes() const {
    const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : 0;
}

std::optional<int32_t> LinuxHostFacts::translatedProcess() const { return std::nullopt; }

std::optional<ResidentMemory> LinuxHostFacts::residentMemory(uint32_t task) const {
    auto status = readFile("/proc/" + std::to_string(task) + "/status");
    if (!status) return std::nullopt;
    auto kilobytes = [&](std::string_view key) -> std::optional<uint64_t> {
        auto v = lineValue(*status, key, ':');
        if (!v) return std::nullopt;
        try {
            return std::stoull(*v) * 1024;
        } catch (...) {
            return std::nullopt;
        }
    };
    auto rss = kilobytes("VmRSS"), hwm = kilobytes("VmHWM");
    if (!rss || !hwm) return std::nullopt;
    return ResidentMemory{*rss, *hwm};
}

std::shared_ptr<const HostFacts> HostFacts::system() {
    static const auto facts = std::make_shared<const LinuxHostFacts>();
    return facts;
}

}  // namespace teglo
