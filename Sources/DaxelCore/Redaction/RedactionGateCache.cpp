#include "DaxelCore/Redaction/RedactionGateCache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <system_error>

namespace daxel {

namespace {

constexpr std::string_view gateFileMagic = "DAXELGATE\x01";
/// A larger file is no file of ours.
constexpr std::uintmax_t largestGateFile = 256u << 20;

std::span<const std::uint8_t> payloadBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

void putGateNumber(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

/// Reads numbers and byte strings off the front of a payload; any read past its end fails it.
struct GateFileReader {
    std::string_view rest;
    bool ok = true;

    std::uint64_t number(int bytes) {
        if (rest.size() < static_cast<std::size_t>(bytes)) {
            ok = false;
            return 0;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value |= std::uint64_t(static_cast<unsigned char>(rest[std::size_t(i)])) << (8 * i);
        rest.remove_prefix(std::size_t(bytes));
        return value;
    }
    std::string bytes(std::uint64_t count) {
        if (rest.size() < count) {
            ok = false;
            return {};
        }
        std::string out(rest.substr(0, count));
        rest.remove_prefix(count);
        return out;
    }
};

std::string keyHex(const SHA256Digest::Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : digest) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0xf]);
    }
    return out;
}

}  // namespace

std::filesystem::path CompiledGateFile::path(const std::filesystem::path& folder, const SHA256Digest::Digest& key) {
    return folder / ("redaction-scan-" + keyHex(key).substr(0, 32) + ".bin");
}

std::optional<CompiledGateFile> CompiledGateFile::read(const std::filesystem::path& folder,
                                                       const SHA256Digest::Digest& key) {
    const std::filesystem::path file = path(folder, key);
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > largestGateFile || size < gateFileMagic.size() + 64) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return std::nullopt;
    std::string_view view(contents);
    if (!view.starts_with(gateFileMagic)) return std::nullopt;
    view.remove_prefix(gateFileMagic.size());
    if (view.size() < 64 || std::memcmp(view.data(), key.data(), key.size()) != 0) return std::nullopt;
    const std::string_view recorded = view.substr(32, 32);
    const std::string payload(view.substr(64));
    const SHA256Digest::Digest digest = SHA256Digest::hash(payloadBytes(payload));
    if (std::memcmp(recorded.data(), digest.data(), digest.size()) != 0) return std::nullopt;

    GateFileReader reader{payload};
    CompiledGateFile out;
    const std::uint64_t sections = reader.number(4);
    if (sections > 4096) return std::nullopt;
    for (std::uint64_t s = 0; reader.ok && s < sections; ++s) {
        Section section;
        const std::uint64_t events = reader.number(4);
        if (events > reader.rest.size()) return std::nullopt;
        for (std::uint64_t e = 0; reader.ok && e < events; ++e) {
            Event event;
            event.index = static_cast<std::uint32_t>(reader.number(4));
            event.retried = reader.number(1) != 0;
            section.events.push_back(event);
        }
        if (reader.number(1) != 0) section.database = reader.bytes(reader.number(8));
        out.sections.push_back(std::move(section));
    }
    if (!reader.ok || !reader.rest.empty()) return std::nullopt;
    return out;
}

bool CompiledGateFile::write(const std::filesystem::path& folder, const SHA256Digest::Digest& key) const {
    std::string payload;
    putGateNumber(payload, sections.size(), 4);
    for (const Section& section : sections) {
        putGateNumber(payload, section.events.size(), 4);
        for (const Event& event : section.events) {
            putGateNumber(payload, event.index, 4);
            putGateNumber(payload, event.retried ? 1 : 0, 1);
        }
        putGateNumber(payload, section.database ? 1 : 0, 1);
        if (section.database) {
            putGateNumber(payload, section.database->size(), 8);
            payload += *section.database;
        }
    }
    const SHA256Digest::Digest digest = SHA256Digest::hash(payloadBytes(payload));
    std::string contents(gateFileMagic);
    contents.append(reinterpret_cast<const char*>(key.data()), key.size());
    contents.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    contents += payload;

    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        if (!std::filesystem::create_directories(folder, ec) || ec) return false;
        ::chmod(folder.c_str(), 0700);
    }
    const std::filesystem::path target = path(folder, key);
    std::filesystem::path temporary = target;
    temporary += ".XXXXXX";
    std::string name = temporary.string();
    const int fd = ::mkstemp(name.data());  // created 0600
    if (fd < 0) return false;
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool whole = written == contents.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!whole || ::rename(name.c_str(), target.c_str()) != 0) {
        ::unlink(name.c_str());
        return false;
    }
    return true;
}

}  // namespace daxel
