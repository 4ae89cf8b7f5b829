#include "DaxelPlatform/UserDefaults/UserDefaults.hpp"

#include "DaxelCore/Support/Log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace daxel {

namespace {

/// Writes a file whole or not at all: a 0600 temporary file beside it, synced, renamed over it,
/// and the folder synced.
bool writeAtomically(const std::filesystem::path& file, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    ::chmod(file.parent_path().c_str(), 0700);
    const std::string temp = file.string() + ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        written += static_cast<size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

/// The preference file's object; an absent or damaged file reads as empty, and a damaged one is
/// set aside (as "<name>.damaged") when `setAsideDamaged`, so a later write does not lose it.
JSONValue readPreferences(const std::filesystem::path& file, bool setAsideDamaged) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return JSONValue::emptyObject();
    std::stringstream text;
    text << in.rdbuf();
    try {
        JSONValue value = JSONValue::parse(text.str());
        if (value.isObject()) return value;
    } catch (const std::exception&) {
    }
    if (setAsideDamaged) {
        std::error_code ec;
        std::filesystem::rename(file, file.string() + ".damaged", ec);
    }
    return JSONValue::emptyObject();
}

}  // namespace

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    auto v = value(key);
    if (v && v->stringValue()) return *v->stringValue();
    return std::nullopt;
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    auto v = value(key);
    return v ? v->boolValue() : std::nullopt;
}

std::optional<double> UserDefaults::number(std::string_view key) const {
    auto v = value(key);
    return v ? v->doubleValue() : std::nullopt;
}

std::optional<JSONValue> InMemoryUserDefaults::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (auto it = values_.find(key); it != values_.end()) return it->second;
    return std::nullopt;
}

void InMemoryUserDefaults::setValue(std::string_view key, JSONValue value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::move(value));
}

void InMemoryUserDefaults::removeValue(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

std::filesystem::path JSONFileUserDefaults::standardFile() {
    std::filesystem::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) config = std::filesystem::path(home) / ".config";
    else config = ".config";
    return config / "Corvanelle Daxel" / "user-defaults.json";
}

JSONFileUserDefaults::JSONFileUserDefaults(std::filesystem::path file) : file_(std::move(file)) {}

JSONValue JSONFileUserDefaults::read(bool setAsideDamaged) const { return readPreferences(file_, setAsideDamaged); }

void JSONFileUserDefaults::write(const JSONValue& object) {
    if (!writeAtomically(file_, object.serialized({true, true, false})))
        Log::error("defaults", "user defaults not saved to " + file_.string());
}

std::optional<JSONValue> JSONFileUserDefaults::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const JSONValue object = read(false);
    if (const JSONValue* v = object.find(key)) return *v;
    return std::nullopt;
}

void JSONFileUserDefaults::setValue(std::string_view key, JSONValue value) {
    std::lock_guard lock(mutex_);
    JSONValue object = read(true);
    (*object.mutableObject())[std::string(key)] = std::move(value);
    write(object);
}

void JSONFileUserDefaults::removeValue(std::string_view key) {
    std::lock_guard lock(mutex_);
    JSONValue object = read(true);
    auto* members = object.mutableObject();
    if (auto it = members->find(key); it == members->end()) return;
    else members->erase(it);
    write(object);
}

}  // namespace daxel
