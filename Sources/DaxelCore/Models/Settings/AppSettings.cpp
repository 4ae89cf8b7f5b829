#include "DaxelCore/Models/Settings/AppSettings.hpp"

namespace daxel {

AppSettings AppSettings::defaults() {
    AppSettings s;
    s.schemaVersion = 1;
    s.capture = CaptureSettings{true, 5.0, {}, {}, true, true, 20000};
    s.privacy = PrivacySettings(false, false, std::nullopt, false);
    s.ai = AISettings{{}, std::nullopt, EmbeddingBackend::appleNaturalLanguage, 12, 300.0, std::nullopt};
    s.shortcuts = ShortcutSettings{KeyboardShortcut::defaultToggleOnLinux(),
                                   std::nullopt,
                                   KeyboardShortcut::defaultOpenMainWindow(),
                                   true,
                                   std::nullopt,
                                   KeyboardShortcut::defaultFillFocusedField(),
                                   true};
    s.hasCompletedOnboarding = false;
    s.userDisplayName = std::nullopt;
    s.fieldAssist = FieldAssistSettings{true, {}, {}, true, 1500, 6.0, false, true};
    s.agent = AgentSettings{std::nullopt, std::nullopt, 8, 60000, true};
    s.voice = VoiceSettings{true, true, {}, 8, true};
    s.aboutYou = AboutYouSettings{true, true};
    s.dictation = DictationSettings{true,
                                    DictationMode::pushToTalk,
                                    DictationKey::rightControl,
                                    SpeechEngineKind::appleOnDevice,
                                    std::nullopt,
                                    true,
                                    true};
    return s;
}

}  // namespace daxel
