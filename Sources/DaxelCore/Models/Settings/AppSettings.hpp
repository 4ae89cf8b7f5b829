#pragma once
// The settings document: every setting the user can change, in one value. The default of every
// field stands once, in `AppSettings::defaults()`.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "DaxelCore/AboutYou/AboutFact.hpp"
#include "DaxelCore/Dictation/DictationSettings.hpp"
#include "DaxelCore/Models/AgentChat/AgentSettings.hpp"
#include "DaxelCore/Models/FieldAssist/FieldAssistSettings.hpp"
#include "DaxelCore/Models/Settings/AISettings.hpp"
#include "DaxelCore/Models/Settings/CaptureSettings.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Voice/VoiceSettings.hpp"

namespace daxel {

/// Cloud processing, review of cloud sends and retention.
struct PrivacySettings {
    bool cloudProcessingEnabled = false;
    bool managedDefaultApplied = false;
    bool confirmEachCloudSend = false;
    std::optional<int64_t> sourceRetentionDays;  ///< absent: sources are never deleted by age

    PrivacySettings() = default;
    /// Takes the arguments in this order, which is not the stored order of the fields.
    PrivacySettings(bool cloudProcessingEnabled, bool confirmEachCloudSend, std::optional<int64_t> sourceRetentionDays,
                    bool managedDefaultApplied)
        : cloudProcessingEnabled(cloudProcessingEnabled),
          managedDefaultApplied(managedDefaultApplied),
          confirmEachCloudSend(confirmEachCloudSend),
          sourceRetentionDays(sourceRetentionDays) {}

    bool operator==(const PrivacySettings&) const = default;
};
DAXEL_RECORD(PrivacySettings, cloudProcessingEnabled, managedDefaultApplied, confirmEachCloudSend, sourceRetentionDays)

/// A key with its modifiers: a macOS virtual key code and a Carbon modifier mask (0x100 command,
/// 0x200 shift, 0x800 option, 0x1000 control).
struct KeyboardShortcut {
    uint32_t keyCode = 0;
    uint32_t modifiers = 0;

    /// Option-Space.
    static constexpr KeyboardShortcut defaultToggle() { return {49, 0x800}; }
    /// Command-Option-Space, which binds Ctrl+Alt+Space: the default here, for Option-Space
    /// binds Alt+Space, the window menu of GNOME, KDE Plasma, Xfce and openbox.
    static constexpr KeyboardShortcut defaultToggleOnLinux() { return {49, 0x900}; }
    /// Option-Shift-D.
    static constexpr KeyboardShortcut defaultOpenMainWindow() { return {2, 0xA00}; }
    /// Option-Shift-Space.
    static constexpr KeyboardShortcut defaultFillFocusedField() { return {49, 0xA00}; }

    bool operator==(const KeyboardShortcut&) const = default;
};
DAXEL_RECORD(KeyboardShortcut, keyCode, modifiers)

struct ShortcutSettings {
    KeyboardShortcut togglePanel;
    std::optional<KeyboardShortcut> toggleCapture;
    KeyboardShortcut openMainWindow;
    bool openMainWindowEnabled = false;
    std::optional<KeyboardShortcut> openChatWindow;
    KeyboardShortcut fillFocusedField;
    bool fillFocusedFieldEnabled = false;
    bool operator==(const ShortcutSettings&) const = default;
};
DAXEL_RECORD(ShortcutSettings, togglePanel, toggleCapture, openMainWindow, openMainWindowEnabled, openChatWindow,
             fillFocusedField, fillFocusedFieldEnabled)

struct AppSettings {
    int64_t schemaVersion = 0;
    CaptureSettings capture;
    PrivacySettings privacy;
    AISettings ai;
    ShortcutSettings shortcuts;
    bool hasCompletedOnboarding = false;
    std::optional<std::string> userDisplayName;
    FieldAssistSettings fieldAssist;
    AgentSettings agent;
    VoiceSettings voice;
    AboutYouSettings aboutYou;
    DictationSettings dictation;

    /// The settings with every field at its default: the default settings document.
    static AppSettings defaults();

    bool operator==(const AppSettings&) const = default;
};
DAXEL_RECORD(AppSettings, schemaVersion, capture, privacy, ai, shortcuts, hasCompletedOnboarding, userDisplayName,
             fieldAssist, agent, voice, aboutYou, dictation)

}  // namespace daxel
