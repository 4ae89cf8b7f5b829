#pragma once
// Where the main window's last section survives a restart.

#include "DaxelCore/Models/MainWindow/MainWindowSection.hpp"
#include "DaxelPlatform/UserDefaults/UserDefaults.hpp"

#include <memory>
#include <optional>
#include <string>

namespace daxel::ui {

class MainWindowPreferences {
public:
    virtual ~MainWindowPreferences() = default;
    virtual std::optional<MainWindowSection> lastSection() const = 0;
    virtual void setLastSection(std::optional<MainWindowSection> section) = 0;
    /// The Writing section's page, "voice" or "profiles" (any other text shows the profiles);
    /// "voice" until one is set. Kept in memory unless a store overrides these.
    virtual std::string writingTab() const { return writingTab_; }
    virtual void setWritingTab(std::string tab) { writingTab_ = std::move(tab); }

private:
    std::string writingTab_ = "voice";
};

/// "mainWindow.lastSection" holds the section's raw text; an unknown text reads as none, and
/// writing none removes the key.
class UserDefaultsMainWindowPreferences final : public MainWindowPreferences {
public:
    static constexpr std::string_view lastSectionKey = "mainWindow.lastSection";
    static constexpr std::string_view writingTabKey = "writing.tab";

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
    std::string writingTab() const override { return defaults->string(writingTabKey).value_or("voice"); }
    void setWritingTab(std::string tab) override { defaults->setValue(writingTabKey, JSONValue(std::move(tab))); }

    std::shared_ptr<UserDefaults> defaults;
};

}  // namespace daxel::ui
