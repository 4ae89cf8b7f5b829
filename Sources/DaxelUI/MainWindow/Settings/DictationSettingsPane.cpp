#include "DaxelUI/MainWindow/Settings/DictationSettingsPane.hpp"

#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace daxel::ui {

namespace {
constexpr auto inputMonitoringPollInterval = std::chrono::seconds(1);
}

DictationSettingsPaneModel::DictationSettingsPaneModel(std::shared_ptr<AppStatusModel> status,
                                                       std::shared_ptr<DictationControlling> dictation,
                                                       Permission permission, MainActor& main, Scheduler& scheduler)
    : status_(std::move(status)),
      dictation_(std::move(dictation)),
      permission_(std::move(permission)),
      main_(main),
      scheduler_(scheduler) {
    hasInputMonitoring_.set(permission_.isGranted && permission_.isGranted());
}

DictationSettingsPaneModel::~DictationSettingsPaneModel() { disappear(); }

const DictationSettings& DictationSettingsPaneModel::settings() const { return status_->settings()->dictation; }

void DictationSettingsPaneModel::appear() {
    disappear();
    const auto generation = ++generation_;
    poll(generation);
    if (!dictation_) {
        parakeet_.set(SpeechModelState::notDownloaded());
        return;
    }
    // The first state and then every later one, read away from the main actor and applied on it.
    follower_ = std::jthread([weak = self_.handle(), main = &main_, dictation = dictation_,
                              generation](std::stop_token stop) {
        auto first = dictation->modelState(SpeechEngineKind::parakeet);
        auto stream = dictation->modelStateUpdates();
        auto apply = [&](SpeechModelState state) {
            main->post([weak, generation, state = std::move(state)] {
                auto* self = weak.get();
                if (self && self->generation_ == generation) self->parakeet_.set(state);
            });
        };
        apply(std::move(first));
        while (auto update = stream.next(stop))
            if (update->first == SpeechEngineKind::parakeet) apply(std::move(update->second));
    });
}

void DictationSettingsPaneModel::disappear() {
    ++generation_;
    pollTimer_.cancel();
    follower_ = std::jthread();
}

void DictationSettingsPaneModel::poll(uint64_t generation) {
    if (generation != generation_) return;
    hasInputMonitoring_.set(permission_.isGranted && permission_.isGranted());
    pollTimer_ = scheduler_.scheduleAfter(inputMonitoringPollInterval, [weak = self_.handle(), main = &main_, generation] {
        main->post([weak, generation] {
            if (auto* self = weak.get()) self->poll(generation);
        });
    });
}

void DictationSettingsPaneModel::setEnabled(bool on) {
    save([on](DictationSettings& d) { d.isEnabled = on; });
}
void DictationSettingsPaneModel::setMode(DictationMode mode) {
    save([mode](DictationSettings& d) { d.mode = mode; });
}
void DictationSettingsPaneModel::setKey(DictationKey key) {
    save([key](DictationSettings& d) { d.key = key; });
}
void DictationSettingsPaneModel::setEngine(SpeechEngineKind engine) {
    save([engine](DictationSettings& d) { d.engine = engine; });
}
void DictationSettingsPaneModel::setLanguage(std::size_t row) {
    if (row >= languages().size()) return;
    std::optional<std::string> code;
    if (const auto c = languages()[row].code) code = std::string(*c);
    save([code](DictationSettings& d) { d.languageCode = code; });
}
void DictationSettingsPaneModel::setTidiesText(bool on) {
    save([on](DictationSettings& d) { d.tidiesText = on; });
}
void DictationSettingsPaneModel::setPlaysSounds(bool on) {
    save([on](DictationSettings& d) { d.playsSounds = on; });
}

void DictationSettingsPaneModel::downloadModel() {
    if (!dictation_) return;
    main_.runBlocking([dictation = dictation_] { dictation->prepare(SpeechEngineKind::parakeet); }, [] {},
                      [](std::exception_ptr) {});
}

void DictationSettingsPaneModel::requestInputMonitoring() {
    if (permission_.request) permission_.request();
}

void DictationSettingsPaneModel::save(std::function<void(DictationSettings&)> change) {
    // A success leaves an earlier failure's sentence in place.
    status_->updateSettings([change = std::move(change)](AppSettings& s) { change(s.dictation); }, {},
                            [weak = self_.handle()](std::exception_ptr error) {
                                if (auto* self = weak.get()) self->errorMessage_.set(DisplayText::errorMessage(error));
                            });
}

const std::array<DictationLanguage, 14>& DictationSettingsPaneModel::languages() {
    static const std::array<DictationLanguage, 14> table{{
        {"Follow my Mac", std::nullopt},
        {"English (US)", "en-US"},
        {"English (UK)", "en-GB"},
        {"English (India)", "en-IN"},
        {"Hindi", "hi-IN"},
        {"Spanish", "es-ES"},
        {"French", "fr-FR"},
        {"German", "de-DE"},
        {"Italian", "it-IT"},
        {"Portuguese", "pt-BR"},
        {"Dutch", "nl-NL"},
        {"Japanese", "ja-JP"},
        {"Korean", "ko-KR"},
        {"Chinese", "zh-CN"},
    }};
    return table;
}

std::size_t DictationSettingsPaneModel::languageRow(const std::optional<std::string>& code) {
    const auto& rows = languages();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& c = rows[i].code;
        if (c.has_value() == code.has_value() && (!c || *c == *code)) return i;
    }
    return 0;
}

std::string DictationSettingsPaneModel::downloadingText(double fraction) {
    double percent = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) * 100 : 0;
    return "Downloading " + std::to_string(static_cast<int>(std::floor(percent))) + "%";
}

std::string_view DictationSettingsPaneModel::footer(DictationMode mode) {
    switch (mode) {
        case DictationMode::pushToTalk:
            return "Hold the key, say what you want to write, and let go. The words are typed where your cursor is.";
        case DictationMode::toggle: return "Press the key to start, press it again to stop and type what you said.";
    }
    return {};
}

}  // namespace daxel::ui
