#include "DaxelUI/MainWindow/Window/MainWindowScene.hpp"

#include "DaxelUI/MainWindow/Navigation/MainWindowVocabulary.hpp"
#include "DaxelUI/Reminders/ReminderEngine.hpp"
#include "DaxelUI/AboutYou/AboutYouEngine.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/MemoryChangeDetector.hpp"

namespace daxel::ui {

namespace {
template <class T, class... Args>
T& madeOnce(std::unique_ptr<T>& slot, Args&&... args) {
    if (!slot) slot = std::make_unique<T>(std::forward<Args>(args)...);
    return *slot;
}
}  // namespace

MainWindowScene::MainWindowScene(DaxelServices services, std::shared_ptr<AppStatusModel> status,
                                 std::shared_ptr<ReminderEngine> reminders,
                                 std::shared_ptr<AboutYouEngine> aboutYou, MainWindowEmbeds embeds,
                                 std::shared_ptr<MainWindowPreferences> preferences, MainWindowActions actions,
                                 MainActor& mainActor, Scheduler& scheduler)
    : services(std::move(services)),
      status(std::move(status)),
      model(embeds.availability(this->services), std::move(preferences)),
      actions(std::move(actions)),
      embeds(std::move(embeds)),
      reminders(std::move(reminders)),
      aboutYou(std::move(aboutYou)),
      main_(mainActor),
      scheduler_(scheduler) {
    model.onNavigate = [weak = self_.handle()](const NavigationDestination& d) {
        if (auto* scene = weak.get()) scene->syncSettingsTab(d);
    };
    // Every section's list follows the memory as the pipeline fills it, as the graph does.
    if (this->status)
        followMemoryChanges(*this->status, [weak = self_.handle()] {
            if (auto* scene = weak.get()) scene->memoryChanged();
        });
}

void MainWindowScene::memoryChanged() {
    if (memory_) memory_->memoryChanged();
    if (activity_) activity_->memoryChanged();
    if (wiki_) wiki_->memoryChanged();
}

DashboardViewModel& MainWindowScene::dashboard() {
    return madeOnce(dashboard_, services, status, std::make_shared<GregorianCalendar>(GregorianCalendar::current()),
                    main_, scheduler_);
}
WikiViewModel& MainWindowScene::wiki() { return madeOnce(wiki_, services.store, main_, scheduler_); }
SettingsViewModel& MainWindowScene::settings() { return madeOnce(settings_, services, status, main_); }
MemoryExplorerViewModel& MainWindowScene::memory() {
    return madeOnce(memory_, services.store, services.settings, services.clock, main_, scheduler_);
}
MemoryExplorerViewModel& MainWindowScene::activity() {
    if (!activity_) {
        madeOnce(activity_, services.store, services.settings, services.clock, main_, scheduler_);
        activity_->section.set(ExplorerSection::activity);
    }
    return *activity_;
}
WritingProfilesViewModel& MainWindowScene::writing() {
    return madeOnce(writing_, std::static_pointer_cast<StyleProfileStore>(services.store), services.clock, main_);
}
VoiceViewModel& MainWindowScene::voice() {
    return madeOnce(voice_, services.voiceStore, services.voiceWriter, services.settings, services.clock, main_);
}
LedgerViewModel& MainWindowScene::ledger() {
    return madeOnce(ledger_, services.store, services.clock, main_);
}

CommandPaletteModel& MainWindowScene::palette() {
    if (!palette_)
        palette_ = std::make_unique<CommandPaletteModel>(
            services,
            [weak = self_.handle()] {
                auto* scene = weak.get();
                return scene ? *scene->model.availability : MainWindowAvailability{};
            },
            main_, scheduler_);
    return *palette_;
}

MainWindowEmbedContext MainWindowScene::embedContext() const {
    auto weak = self_.handle();
    return MainWindowEmbedContext{
        services,
        status,
        [weak](const NavigationDestination& d) {
            if (auto* scene = weak.get()) scene->model.navigate(d);
        },
        [weak](const WindowRequest& request) {
            if (auto* scene = weak.get(); scene && scene->actions.open) scene->actions.open(request);
        },
        [weak] {
            auto* scene = weak.get();
            return scene ? scene->model.consumeNewChatRequest() : false;
        },
    };
}

void MainWindowScene::run(PaletteCommand command) {
    switch (command) {
        case PaletteCommand::newChat: model.requestNewChat(); return;
        case PaletteCommand::openChatWindow: {
            std::optional<TypedID<Conversation>> id;
            if (auto* chat = model.destination->as<NavigationDestination::Chat>()) id = chat->conversationID;
            if (actions.open) actions.open(WindowRequest::chatWindow(id));
            return;
        }
        case PaletteCommand::toggleCapture:
            if (status) status->toggleCapture();
            return;
        case PaletteCommand::exportData: model.navigate(NavigationDestination::privacy(PrivacyPane::exportAndWipe)); return;
        case PaletteCommand::setupGuide:
            if (actions.showOnboarding) actions.showOnboarding();
            return;
    }
}

void MainWindowScene::togglePalette() {
    if (*model.isPaletteVisible) {
        model.isPaletteVisible.set(false);
        return;
    }
    palette().reset();
    model.isPaletteVisible.set(true);
}

void MainWindowScene::syncSettingsTab(const NavigationDestination& destination) {
    const auto tab = settingsTab(destination);
    if (!tab) return;
    settings().tab.set(*tab);
}

}  // namespace daxel::ui
