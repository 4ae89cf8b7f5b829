#pragma once
// The Dictation pane's logic: every control saves its one field of the dictation settings at
// once; the Parakeet model's state follows the dictation service from the pane's appearance on;
// the Input Monitoring flag is read again every second while the pane is shown. A failed save
// keeps its sentence until the pane is made anew. Main actor only; the model-state follower
// reads its stream on a thread of its own.

#include "DaxelCore/Dictation/DictationControlling.hpp"
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/MainWindow/Shared/WeakSelf.hpp"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace daxel::ui {

class AppStatusModel;

struct DictationLanguage {
    std::string_view label;
    std::optional<std::string_view> code;  ///< none: the desktop's own language
};

class DictationSettingsPaneModel {
public:
    struct Permission {
        std::function<bool()> isGranted;
        std::function<void()> request;
    };

    /// Reads the Input Monitoring flag at once.
    DictationSettingsPaneModel(std::shared_ptr<AppStatusModel> status,
                               std::shared_ptr<DictationControlling> dictation, Permission permission,
                               MainActor& main, Scheduler& scheduler);
    ~DictationSettingsPaneModel();
    DictationSettingsPaneModel(const DictationSettingsPaneModel&) = delete;
    DictationSettingsPaneModel& operator=(const DictationSettingsPaneModel&) = delete;

    /// The pane came on screen: starts the poll, reads the model's state and follows it.
    void appear();
    /// The pane left the screen: ends the poll and the following.
    void disappear();

    const DictationSettings& settings() const;
    AppStatusModel& status() const { return *status_; }
    bool hasService() const { return dictation_ != nullptr; }

    void setEnabled(bool on);
    void setMode(DictationMode mode);
    void setKey(DictationKey key);
    void setEngine(SpeechEngineKind engine);
    /// By row of `languages()`; a row out of range does nothing.
    void setLanguage(std::size_t row);
    void setTidiesText(bool on);
    void setPlaysSounds(bool on);
    /// "Download" and "Try again": readies the Parakeet model; nothing without a service.
    void downloadModel();
    void requestInputMonitoring();

    const Observed<SpeechModelState>& parakeet() const { return parakeet_; }
    const Observed<std::optional<std::string>>& errorMessage() const { return errorMessage_; }
    const Observed<bool>& hasInputMonitoring() const { return hasInputMonitoring_; }

    static const std::array<DictationLanguage, 14>& languages();
    /// The row of the stored code; a code of no row shows the first.
    static std::size_t languageRow(const std::optional<std::string>& code);
    /// "Downloading 42%" for 0.426: the fraction times 100 cut to a whole number; a fraction that
    /// is not a finite number reads 0, and the figure stays within 0–100.
    static std::string downloadingText(double fraction);
    static std::string_view footer(DictationMode mode);

private:
    void save(std::function<void(DictationSettings&)> change);
    void poll(uint64_t generation);

    std::shared_ptr<AppStatusModel> status_;
    std::shared_ptr<DictationControlling> dictation_;
    Permission permission_;
    MainActor& main_;
    Scheduler& scheduler_;
    Observed<SpeechModelState> parakeet_{SpeechModelState::notDownloaded()};
    Observed<std::optional<std::string>> errorMessage_;
    Observed<bool> hasInputMonitoring_{false};
    uint64_t generation_ = 0;
    TimerHandle pollTimer_;
    std::jthread follower_;
    WeakSelf<DictationSettingsPaneModel> self_{this};
};

}  // namespace daxel::ui
