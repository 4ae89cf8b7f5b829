#pragma once
// Where the main window's last section survives a restart.

#include "DaxelCore/Models/MainWindow/MainWindowSection.hpp"
#include "DaxelPlatform/UserDefaults/UserDefaults.hpp"

#include <memory>
#include <optional>

namespace daxel::ui {

class MainWindowPreferences {
public:
    virtual ~MainWindowPreferences() = default;
    virtual std::optional<MainWindowSection> lastSection() const = 0;
    virtual void setLastSection(std::optional<MainWindowSection> section) = 0;
};

/// "mainWindow.lastSection" holds the section's raw text; an unknown text reads as none, and
/// writing none removes the key.
class UserDefaultsMainWindowPreferences final : public MainWindowPreferences {
public:
    static constexpr std::string_view lastSectionKey = "mainWindow.lastSection";

    explicit UserDefaultsMainWindowPreferences(std::shared_ptr<UserDefaults> defaults)
        : defaults(std::move(defaults)) {}

    std::optional<MainWindowSection> lastSection() const override {
        if (auto text = defaults->string(lastSectionKey)) return parseEnum<MainWindowSection>(*text);
        return std::nullopt;
    }
    void setLastSection(std::optional<MainWindowSection> section) override {
        if (section) defaults->setValue(lastSectionKey, JSONValue(enumText(*section)));
        else defaults->removeValue(lastSectionKey);
    }

    std::shared_ptr<UserDefaults> defaults;
};

}  // namespace daxel::ui
