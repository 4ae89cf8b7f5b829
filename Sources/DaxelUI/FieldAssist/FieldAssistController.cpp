#include "DaxelUI/FieldAssist/FieldAssistController.hpp"

#include "DaxelPlatform/Desktop/Linux/ApplicationIdentity.hpp"
#include "DaxelUI/FieldAssist/Settings/FieldAssistSettingsView.hpp"

#include "DaxelUI/Input/ShortcutFormatter.hpp"

namespace daxel::ui {

std::shared_ptr<FieldAssistController> FieldAssistController::make(const DaxelServices& services,
                                                                   std::function<void(const WindowRequest&)> openWindow,
                                                                   FieldAssistPlatform platform) {
    if (!services.fieldFocus || !services.fieldFill) return nullptr;
    auto controller = std::make_shared<FieldAssistController>(platform, services.settings);
    controller->coordinator_ = std::make_shared<FieldAssistCoordinator>(
        platform.mainActor, platform.scheduler, services.fieldFocus, services.fieldFill, services.settings,
        services.clock, FieldAssistSettings{}, FieldAssistCoordinator::defaultRefocusDelay);
    controller->overlay_ = std::make_shared<FieldAssistOverlay>(platform.mainActor, platform.scheduler,
                                                                controller->coordinator_, platform.panels,
                                                                platform.desktop, platform.announcer, platform.sounds);
    auto& coordinator = *controller->coordinator_;
    coordinator.setSurface(controller->overlay_);
    coordinator.openWindow = std::move(openWindow);
    if (auto pasteboard = platform.pasteboard) {
        coordinator.copyToClipboard = [pasteboard](const std::string& text) {
            pasteboard->replaceContents({desktop::PasteboardItem{{desktop::PasteboardType::plainText, text}}});
        };
    }
    if (auto desk = platform.desktop) {
        coordinator.frontmostApp = [desk]() -> std::optional<AppIdentity> {
            const auto app = desk->frontmostApplication();
            if (!app) return std::nullopt;
            return AppIdentity{app->bundleID, app->localizedName.value_or(app->bundleID.value_or("App")), app->processID};
        };
    }
    return controller;
}

FieldAssistController::FieldAssistController(FieldAssistPlatform platform, std::shared_ptr<SettingsStore> settings)
    : platform_(platform), hotKey_(platform.hotKeys), settings_(std::move(settings)) {}

FieldAssistController::~FieldAssistController() {
    settingsTask_.request_stop();
}

std::string FieldAssistController::reservedNotice(const KeyboardShortcut& shortcut) {
    return ShortcutFormatter::displayString(shortcut) +
           " is reserved by another app, so it doesn't fill fields. Choose a different shortcut in Settings › Rader "
           "Ivadev.";
}

void FieldAssistController::start(Done done) {
    if (isStarted_) {
        if (done) done();
        return;
    }
    isStarted_ = true;
    const uint64_t run = ++run_;
    overlay_->start();
    const std::weak_ptr<FieldAssistController> weak = weak_from_this();
    coordinator_->start([weak, run, done] {
        auto self = weak.lock();
        if (!self || self->run_ != run) {
            if (done) done();
            return;
        }
        self->applyShortcut(self->settings_->current().shortcuts);
        MainActor* main = &self->platform_.mainActor;
        self->settingsTask_ = std::jthread([stream = self->settings_->updates(), weak, main, run](std::stop_token token) mutable {
            while (auto settings = stream.next(token)) {
                main->post([weak, run, shortcuts = settings->shortcuts] {
                    auto self = weak.lock();
                    if (self && self->run_ == run) self->applyShortcut(shortcuts);
                });
            }
        });
        if (done) done();
    });
}

void FieldAssistController::stop(Done done) {
    if (!isStarted_) {
        if (done) done();
        return;
    }
    isStarted_ = false;
    ++run_;
    settingsTask_.request_stop();
    settingsTask_ = std::jthread();
    hotKey_.invalidate();
    hasAppliedShortcut_ = false;
    requestedShortcut_.reset();
    const std::weak_ptr<FieldAssistController> weak = weak_from_this();
    coordinator_->stop([weak, done] {
        if (auto self = weak.lock()) self->overlay_->stop();
        if (done) done();
    });
}

void FieldAssistController::fillFocusedField() { coordinator_->fillFocusedField(); }

void FieldAssistController::applyShortcut(const ShortcutSettings& shortcuts) {
    const std::optional<KeyboardShortcut> wanted =
        shortcuts.fillFocusedFieldEnabled ? std::optional(shortcuts.fillFocusedField) : std::nullopt;
    if (hasAppliedShortcut_ && wanted == requestedShortcut_) return;
    // Stored before registering: a refused chord is not tried again until it changes.
    hasAppliedShortcut_ = true;
    requestedShortcut_ = wanted;
    const std::weak_ptr<FieldAssistController> weak = weak_from_this();
    const bool taken = hotKey_.register_(wanted, [weak] {
        if (auto self = weak.lock()) self->fillFocusedField();
    });
    if (!taken && wanted && onShortcutNotice) onShortcutNotice(reservedNotice(*wanted));
}

MainWindowEmbeds::FieldAssistBuilder FieldAssistController::mainWindowEmbed() {
    std::weak_ptr<FieldAssistController> weak = weak_from_this();
    return [weak](const MainWindowEmbedContext& context) -> EmbeddedView {
        auto self = weak.lock();
        if (!self || !context.status) return {};
        if (!self->settingsModel_) {
            self->settingsModel_ = std::make_shared<FieldAssistSettingsModel>(self->platform_.mainActor,
                                                                              context.services, context.status);
            self->settingsModel_->setCoordinator(self->coordinator_);
        }
        FieldAssistSettingsView::registerTypes();
        self->shownPane_ = std::shared_ptr<QObject>(
            new FieldAssistSettingsView(self->settingsModel_, self->platform_.desktop,
                                        desktop::linux_desktop::applicationFolders()),
            [](QObject* pane) { pane->deleteLater(); });
        return EmbeddedView{FieldAssistSettingsView::component, self->shownPane_};
    };
}

}  // namespace daxel::ui
