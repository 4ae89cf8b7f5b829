// corvan-daxel: the desktop application. One instance per data folder; a second start hands its
// "corvan-daxel:" URLs (or a reopen) to the running one and ends. SIGINT, SIGTERM and SIGHUP ask
// the application to quit, as the tray's Quit and Ctrl+Q do.

#include "CorvanelleDaxel/AppDelegate.hpp"
#include "CorvanelleDaxel/AppEnvironment.hpp"
#include "CorvanelleDaxel/AppLog.hpp"
#include "CorvanelleDaxel/QuitSignals.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelAI/DaxelAIModule.hpp"
#include "DaxelPlatform/Desktop/Linux/LinuxDesktop.hpp"
#include "DaxelPlatform/Desktop/Linux/SessionServices.hpp"
#include "DaxelPlatform/Desktop/Linux/X11Display.hpp"
#include "DaxelPlatform/Desktop/Linux/X11Clipboard.hpp"
#include "DaxelPlatform/HotKeys/Linux/X11HotKeySystem.hpp"
#include "DaxelPlatform/HotKeys/ScriptedHotKeySystem.hpp"
#include "DaxelPlatform/Sounds/Linux/CanberraSounds.hpp"
#include "DaxelUI/AppKit/ApplicationPalette.hpp"
#include "DaxelUI/AppKit/ApplicationStyle.hpp"
#include "DaxelUI/AppKit/SpokenTexts.hpp"
#include "DaxelUI/AppKit/AtspiAnnouncer.hpp"
#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"
#include "DaxelUI/AppKit/QtReviewPanelHost.hpp"
#include "DaxelUI/AppKit/QtTrayHost.hpp"
#include "DaxelUI/AppKit/SingleInstance.hpp"
#include "DaxelUI/Input/SystemHotKeys.hpp"
#include "DaxelUI/Lifecycle/AccessibilityPermission.hpp"
#include "DaxelUI/Lifecycle/InputMonitoringPermission.hpp"
#include "DaxelUI/FieldAssist/AppKit/QtFieldAssistPanelHost.hpp"
#include "DaxelUI/FieldAssist/Views/CorvanelleMarkView.hpp"
#include "DaxelUI/MainWindow/Settings/AboutPane.hpp"
#include "DaxelUI/Views/Shared/CorvanelleLogo.hpp"
#include "TegloAudio/Shared/ResourceBundle.hpp"
#include "TegloPlatform/ModelRuntime/ModelBackendModule.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <iostream>
#include <stdexcept>
#include <thread>

using namespace daxel;

namespace {

using LaunchClock = std::chrono::steady_clock;

std::string sinceLaunch(LaunchClock::time_point launched) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(LaunchClock::now() - launched).count();
    return std::to_string(ms) + " ms after launch";
}

/// The desktop's tray, or none without a session bus; logs when the item first registers.
class LaunchTray final : public ui::TrayHost {
public:
    LaunchTray(ui::TrayHost* tray, LaunchClock::time_point launched) : tray_(tray), launched_(launched) {}
    bool isAvailable() const override { return tray_ && tray_->isAvailable(); }
    void setButton(const ui::TrayButton& button) override {
        if (!tray_) return;
        tray_->setButton(button);
        if (!registered_ && tray_->isAvailable()) {
            registered_ = true;
            app::AppLog::info("Tray item registered, " + sinceLaunch(launched_) + ".");
        }
    }
    void setClickHandler(ClickHandler handler) override {
        if (tray_) tray_->setClickHandler(std::move(handler));
    }

private:
    ui::TrayHost* tray_;
    LaunchClock::time_point launched_;
    bool registered_ = false;
};

/// Logs the first window the application shows.
class FirstWindowLog final : public QObject {
public:
    explicit FirstWindowLog(LaunchClock::time_point launched) : launched_(launched) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!logged_ && event->type() == QEvent::Expose && watched->isWindowType()) {
            auto* window = static_cast<QWindow*>(watched);
            if (window->isExposed()) {
                logged_ = true;
                app::AppLog::info("Window \"" + window->title().toStdString() + "\" shown, " + sinceLaunch(launched_) + ".");
                QCoreApplication::instance()->removeEventFilter(this);
            }
        }
        return false;
    }

private:
    LaunchClock::time_point launched_;
    bool logged_ = false;
};

constexpr const char* usageLine = "usage: corvan-daxel [--version | --help | corvan-daxel:URL ...]\n";

/// What --version (the version and the resource folders this installation reads) and --help print.
int answerOption(std::string_view argument) {
    if (argument == "--version") {
        std::cout << "corvan-daxel " << app::AppEnvironment::appVersion() << "\n";
        const auto& prompts = DaxelAIModule::resourceBundle();
        std::cout << "prompts: " << (prompts ? prompts->string() : std::string("(not found)")) << "\n";
        const auto& speech = teglo::ResourceBundle::module();
        std::cout << "speech resources: " << (speech ? speech->folder().string() : std::string("(not found)")) << "\n";
        return 0;
    }
    std::cout << "Usage: corvan-daxel [corvan-daxel:URL ...]\n"
                 "Starts the memory assistant, or hands the URLs to the one already running.\n"
                 "  --version  the version and the resource folders it reads\n"
                 "  --help     this text\n";
    return 0;
}

/// `--version` and `--help` answer without a display; an option of any other name gets the usage
/// line (status 2). Every other argument is a URL for the application, which needs an X11 session:
/// without one it says so in a line (status 1).
std::optional<int> answerWithoutDisplay(int argc, char** argv) {
    const auto known = [](std::string_view argument) { return argument == "--version" || argument == "--help"; };
    if (argc == 2 && known(argv[1])) return answerOption(argv[1]);
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with("-")) {
            std::cerr << usageLine;
            return 2;
        }
    if (const auto unreachable = desktop::linux_desktop::unreachableX11Display()) {
        std::cerr << "corvan-daxel: needs an X11 session (" << *unreachable << ")\n";
        return 1;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    const auto launched = LaunchClock::now();
    if (const auto answered = answerWithoutDisplay(argc, argv)) return *answered;
    // The dictation models it downloads are TorchScript networks. libtorch, and the few hundred
    // libraries it brings, are opened on the first load of one, so a start that never loads a
    // model (pocketsphinx dictates by default) maps none of them.
    teglo::registerModelBackendModule(std::string(teglo::ModelBundle::torchScriptBackend),
                                      teglo::installedBesideRunningProgram(teglo::TorchScript::moduleFileName),
                                      teglo::TorchScript::moduleEntry);
    QApplication app(argc, argv);
    QApplication::setApplicationName("corvan-daxel");
    QApplication::setQuitOnLastWindowClosed(false);
    ui::ApplicationStyle::select();
    ui::SpokenTexts::install();
    ui::ApplicationStyle::restCaretWhenIdle();
    ui::BundleInfo::setMain(app::AppEnvironment::bundleInfo());

    const auto environment = DaxelPaths::processEnvironment();
    const auto dataFolder = DaxelPaths::dataDirectory(environment);
    std::vector<std::string> urls;
    for (int i = 1; i < argc; ++i) urls.emplace_back(argv[i]);

    // A data folder that is no folder fails the launch below, with its alert.
    std::error_code ec;
    const bool usableFolder = !std::filesystem::exists(dataFolder, ec) || std::filesystem::is_directory(dataFolder, ec);
    std::unique_ptr<ui::SingleInstance> instance;
    if (usableFolder) {
        instance = std::make_unique<ui::SingleInstance>(dataFolder);
        // A lock that cannot be opened is no other instance: the launch fails below, with its alert.
        if (!instance->isFirst() && !instance->lockFailure()) return instance->forward(urls) ? 0 : 1;
    }

    // The desktop's layers wait on the session's buses and the X server: they are opened on a
    // thread of their own while this one goes on.
    auto desktopOpened = std::async(std::launch::async, [] { return std::make_shared<desktop::LinuxDesktop>(); });
    // The redactor's scan is compiled, or read back from the cache folder, off the main thread
    // before the first text needs it.
    std::jthread redactorWarmUp(
        [folder = DaxelPaths::cacheDirectory(environment)] { CredentialRedactor::prepareShared(folder); });

    ui::QtMainActor main;
    ui::QtTrayHost desktopTray;
    // Without a session bus there is no tray to reach and the accessibility bus cannot be found:
    // the application runs without them.
    const bool sessionBus = desktop::linux_desktop::SessionServices::sessionBusReachable();
    if (!sessionBus)
        app::AppLog::info("No session bus: the tray and the accessibility bus are off.");
    LaunchTray tray(sessionBus ? &desktopTray : nullptr, launched);
    FirstWindowLog firstWindow(launched);
    app.installEventFilter(&firstWindow);
    // The scene graph's render loop, and with it the graphics driver, is loaded by the first
    // Quick window made: a window made and dropped here loads it while the desktop opens.
    { QQuickWindow renderLoop; }
    const auto desktop = desktopOpened.get();
    auto clipboard = std::make_shared<desktop::linux_desktop::X11Clipboard>();
    const app::AppEnvironment::DesktopLayers layers{desktop, desktop, clipboard};
    // Rader Ivadev's views turn and fade on the application's own clock.
    auto scheduler = std::make_shared<SystemScheduler>();
    ui::FieldAssistViewTime::install(main, *scheduler);
    // The desktop's colour scheme, motion and contrast, followed while the application runs: the
    // palette turns with the scheme, and the panel, the chat window and Rader Ivadev read the rest.
    auto preferences = std::make_shared<ui::AccessibilityPreferences>();
    preferences->followDesktop([] { return ui::ApplicationPalette::isDark(QGuiApplication::palette()); });
    const auto palette = ui::ApplicationPalette::follow(*preferences);
    std::unique_ptr<HotKeySystem> hotKeys;
    try {
        hotKeys = std::make_unique<X11HotKeySystem>([&main](std::function<void()> work) { main.post(std::move(work)); });
    } catch (const std::exception& error) {
        app::AppLog::error(std::string("Global shortcuts are unavailable: ") + error.what());
        hotKeys = std::make_unique<ScriptedHotKeySystem>();
    }

    app::AppDelegate* delegatePointer = nullptr;
    auto quit = [&delegatePointer] {
        if (delegatePointer) delegatePointer->requestTermination();
    };
    app::AppDelegate::Hooks hooks;
    // The review presenter belongs to the main actor; the rest is built off it.
    auto outboundReview = std::make_shared<ui::OutboundPreviewWindowPresenter>(main, std::make_unique<ui::QtReviewPanelHost>());
    hooks.makeEnvironment = [&] {
        if (instance && instance->lockFailure()) throw std::runtime_error(*instance->lockFailure());
        return app::AppEnvironment::make(environment, outboundReview, layers);
    };
    hooks.makeController = [&](app::AppEnvironment& built) {
        ui::DaxelAppController::Desktop shell{
            tray,
            *hotKeys,
            [](const KeyboardShortcut& shortcut) { return ui::SystemHotKeys::isReservedBySystem(shortcut); },
            [] { return ui::InputMonitoringPermission::isGranted(); },
            [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); },
            quit,
            [] {
                if (auto* window = QApplication::activeWindow()) window->raise();
            },
            ui::CorvanelleLogo::menuBarImage(17),
            std::make_shared<JSONFileUserDefaults>(),
            scheduler,
            desktop,
            clipboard,
            std::make_shared<platform::CanberraSounds>(),
            std::make_shared<ui::AtspiAnnouncer>(),
            std::make_shared<ui::QtFieldAssistPanelHost>(main, *scheduler, preferences),
            preferences};
        return ui::DaxelAppController::make(main, shell, built.services,
                                            std::make_shared<ui::SystemAccessibilityPermission>(*desktop),
                                            built.coverageProbe, built.outboundReview);
    };
    hooks.showAlert = [](const std::string& message, const std::string& informative) {
        QMessageBox alert(QMessageBox::Critical, "corvan-daxel", QString::fromStdString(message));
        alert.setInformativeText(QString::fromStdString(informative));
        alert.setObjectName("launchFailure");
        alert.exec();
    };
    hooks.exitNow = [] { ::_exit(0); };
    hooks.exit = [](int status) { QApplication::exit(status); };
    hooks.dataFolder = dataFolder.string();
    // Once the launch has settled, what its one-off work freed (opening the store, compiling the
    // views and the redactor's scan, on threads of their own) goes back to the system: glibc
    // keeps the freed pages of every thread's arena otherwise.
    hooks.started = [&app] { QTimer::singleShot(std::chrono::seconds(5), &app, [] { ::malloc_trim(0); }); };
    app::AppDelegate delegate(main, hooks);
    delegatePointer = &delegate;

    if (instance)
        instance->listen([&delegate](const ui::InstanceMessage& message) {
            if (message.kind == ui::InstanceMessage::Kind::open) delegate.open({message.url});
            else delegate.reopen();
        });

    app::QuitSignals signals([&delegate] { delegate.requestTermination(); });

    QMetaObject::invokeMethod(&app, [&delegate, &urls] {
        delegate.launch();
        delegate.open(urls);
    }, Qt::QueuedConnection);
    return QApplication::exec();
}
