#pragma once
// The user's preferences (what the platform calls the standard user defaults): a flat map of
// JSON values by key. The application keeps them in the user-defaults file of the configuration
// folder, tests in memory.

#include "DaxelCore/Support/JSONValue.hpp"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace daxel {

class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    virtual std::optional<JSONValue> value(std::string_view key) const = 0;
    virtual void setValue(std::string_view key, JSONValue value) = 0;
    virtual void removeValue(std::string_view key) = 0;

    /// Typed reads: none when the key is absent or holds another type.
    std::optional<std::string> string(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
};

class InMemoryUserDefaults final : public UserDefaults {
public:
    std::optional<JSONValue> value(std::string_view key) const override;
    void setValue(std::string_view key, JSONValue value) override;
    void removeValue(std::string_view key) override;

private:
    mutable std::mutex mutex_;
    std::map<std::string, JSONValue, std::less<>> values_;
};

/// One JSON object in a file (0600, written atomically, its folder 0700). An absent file reads
/// as empty; a damaged one is set aside as "<name>.damaged" before the next write, never
/// overwritten.
class JSONFileUserDefaults final : public UserDefaults {
public:
    /// $XDG_CONFIG_HOME (else ~/.config) / "Corvanelle Daxel" / "user-defaults.json".
    static std::filesystem::path standardFile();

    explicit JSONFileUserDefaults(std::filesystem::path file = standardFile());

    std::optional<JSONValue> value(std::string_view key) const override;
    void setValue(std::string_view key, JSONValue value) override;
    void removeValue(std::string_view key) override;

    const std::filesystem::path& file() const { return file_; }

private:
    JSONValue read(bool setAsideDamaged) const;
    void write(const JSONValue& object);

    std::filesystem::path file_;
    mutable std::mutex mutex_;
};

}  // namespace daxel
