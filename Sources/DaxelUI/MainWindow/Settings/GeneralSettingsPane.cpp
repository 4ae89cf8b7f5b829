#include "DaxelUI/MainWindow/Settings/GeneralSettingsPane.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include <algorithm>

namespace daxel::ui {

GeneralSettingsPaneModel::GeneralSettingsPaneModel(std::shared_ptr<AppStatusModel> status,
                                                   std::shared_ptr<AccountServicing> account,
                                                   std::function<void()> showOnboarding, MainActor& main)
    : status_(std::move(status)),
      accountService_(std::move(account)),
      showOnboarding_(std::move(showOnboarding)),
      main_(main) {}

GeneralSettingsPaneModel::~GeneralSettingsPaneModel() {
    // The listener's wait ends at once when asked to stop; what it queued finds the pane gone.
    accountListener_ = std::jthread();
}

const AppSettings& GeneralSettingsPaneModel::settings() const { return *status_->settings(); }

GeneralSettingsPaneModel::ModelPlaceholders GeneralSettingsPaneModel::modelPlaceholders(const AppSettings& settings,
                                                                                       bool signedIn) {
    const auto provider = settings.ai.activeProvider();
    if (signedIn || (provider && provider->kind == ProviderKind::anthropic))
        return {std::string(ModelDefaults::anthropicAgent), std::string(ModelDefaults::anthropicAgentEscalated)};
    if (!provider) return {};
    return {trimmed(provider->models.model(LLMPurpose::agentChat)).value_or(""),
            trimmed(provider->hardWritingModel.value_or("")).value_or("")};
}

void GeneralSettingsPaneModel::appear() {
    const auto& s = settings();
    name = s.userDisplayName.value_or("");
    defaultModel = s.agent.defaultModelID.value_or("");
    strongerModel = s.agent.escalatedModelID.value_or("");
    if (!accountService_ || accountListener_.joinable()) return;
    auto stream = accountService_->stateUpdates();
    accountListener_ = std::jthread([weak = self_.handle(), main = &main_,
                                     stream = std::move(stream)](std::stop_token stop) mutable {
        while (auto state = stream.next(stop)) {
            main->post([weak, user = state->user()] {
                if (auto* self = weak.get()) self->account_.set(user);
            });
        }
    });
}

void GeneralSettingsPaneModel::commitName() {
    save([value = trimmed(name)](AppSettings& s) { s.userDisplayName = value; });
}

void GeneralSettingsPaneModel::commitDefaultModel() {
    save([value = trimmed(defaultModel)](AppSettings& s) { s.agent.defaultModelID = value; });
}

void GeneralSettingsPaneModel::commitStrongerModel() {
    save([value = trimmed(strongerModel)](AppSettings& s) { s.agent.escalatedModelID = value; });
}

void GeneralSettingsPaneModel::setLookupsPerAnswer(int64_t value) {
    const auto clamped = std::clamp(value, lookupsMinimum, lookupsMaximum);
    save([clamped](AppSettings& s) { s.agent.maxToolCallsPerTurn = clamped; });
}

void GeneralSettingsPaneModel::setAllowScreenContext(bool allowed) {
    save([allowed](AppSettings& s) { s.agent.allowScreenContext = allowed; });
}

void GeneralSettingsPaneModel::setDailyGuide(bool on) {
    if (!on) return save([](AppSettings& s) { s.ai.dailyCallSoftLimit = std::nullopt; });
    const auto limit = settings().ai.dailyCallSoftLimit.value_or(defaultDailyGuide);
    save([limit](AppSettings& s) { s.ai.dailyCallSoftLimit = limit; });
}

void GeneralSettingsPaneModel::setCallsPerDay(int64_t value) {
    auto clamped = std::clamp(value, callsMinimum, callsMaximum);
    clamped -= clamped % callsStep;
    save([clamped](AppSettings& s) { s.ai.dailyCallSoftLimit = clamped; });
}

void GeneralSettingsPaneModel::signOut() {
    if (!accountService_) return;
    main_.runBlocking([account = accountService_] { account->signOut(); }, [] {}, [](std::exception_ptr) {});
}

void GeneralSettingsPaneModel::openSetupGuide() {
    if (showOnboarding_) showOnboarding_();
}

void GeneralSettingsPaneModel::save(std::function<void(AppSettings&)> change) {
    status_->updateSettings(
        std::move(change),
        [weak = self_.handle()](const AppSettings&) {
            if (auto* self = weak.get()) self->errorMessage_.set(std::nullopt);
        },
        [weak = self_.handle()](std::exception_ptr error) {
            if (auto* self = weak.get()) self->errorMessage_.set(DisplayText::errorMessage(error));
        });
}

std::optional<std::string> GeneralSettingsPaneModel::trimmed(const std::string& text) {
    const auto t = Text::trimmingWhiteSpace(text);
    if (t.empty()) return std::nullopt;
    return std::string(t);
}

std::string GeneralSettingsPaneModel::planTitle(const std::string& plan) {
    std::string out;
    std::size_t i = 0;
    while (i < plan.size()) {
        if (plan[i] == ' ' || plan[i] == '\t' || plan[i] == '\n') {
            out += plan[i++];
            continue;
        }
        std::size_t end = i;
        while (end < plan.size() && plan[end] != ' ' && plan[end] != '\t' && plan[end] != '\n') ++end;
        const std::string_view word(plan.data() + i, end - i);
        const std::size_t first = Text::graphemeOffset(word, 0, 1);
        out += Text::uppercased(word.substr(0, first));
        out += Text::lowercased(word.substr(first));
        i = end;
    }
    return out;
}

}  // namespace daxel::ui
