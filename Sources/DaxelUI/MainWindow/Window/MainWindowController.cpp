#include "DaxelUI/MainWindow/Window/MainWindowController.hpp"

#include "DaxelUI/AppKit/MainMenuInstaller.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/AppKit/WindowFrames.hpp"
#include "DaxelUI/FieldAssist/Views/FieldAssistStyle.hpp"
#include "DaxelUI/Views/Settings/ShortcutRecorder.hpp"
#include "DaxelUI/MainWindow/Views/MainWindowBridge.hpp"
#include "DaxelPlatform/Desktop/Linux/DesktopPermissions.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <QEvent>
#include <QKeyEvent>
#include <QTimer>

// The QML lives in the library's resources; a static library registers them on first use.
static void initialiseMainWindowResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(MainWindowViews);
        return true;
    }();
    (void)done;
}

namespace daxel::ui {

namespace {

constexpr const char* rootView = "qrc:/DaxelUI/MainWindow/qml/MainWindow.qml";

/// The window's own keys, taken as the window receives them.
///
/// Tab and Shift+Tab set the window's "tabbing" while they are handled: an item that keeps no
/// focus reason of its own (a bare text input or edit) is told a focus the keyboard gave it by this.
///
/// Alt and a letter open the menu bar's menu of that mnemonic. They are taken here, in turn with
/// the keys before them, and not as a shortcut, which acts as soon as the key arrives: with a
/// screen reader on, the accessibility bridge holds every key event until the screen reader has
/// seen it and sends it on afterwards, so the Alt press would reach a menu the shortcut had
/// already opened, and a menu closes on Alt pressed in it.
class WindowKeys final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto modifiers = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !(modifiers & ~Qt::ShiftModifier)) {
            watched->setProperty("tabbing", true);
            // The focus moves while the key is delivered, which follows this filter at once.
            QTimer::singleShot(0, watched, [watched] { watched->setProperty("tabbing", false); });
            return false;
        }
        if (modifiers != Qt::AltModifier || key->key() < Qt::Key_A || key->key() > Qt::Key_Z) return false;
        QObject* bar = watched->findChild<QObject*>("mainMenuBar");
        if (!bar) return false;
        QVariant opened;
        QMetaObject::invokeMethod(bar, "openByMnemonic", Q_RETURN_ARG(QVariant, opened),
                                  Q_ARG(QVariant, QString(QChar(u'A' + (key->key() - Qt::Key_A)))));
        return opened.toBool();
    }
};

}  // namespace

MainWindowController::MainWindowController(std::shared_ptr<MainWindowScene> scene,
                                           std::shared_ptr<ActivationPolicyController> activation,
                                           std::shared_ptr<UserDefaults> defaults)
    : scene_(std::move(scene)), activation_(std::move(activation)), defaults_(std::move(defaults)) {}

MainWindowController::~MainWindowController() {
    if (window_) {
        if (window_->isVisible()) saveFrame();
        QObject::disconnect(window_, nullptr, nullptr, nullptr);
        // The images the menus drew leave their textures to the render context, which lets them
        // go only as it syncs a frame: the menu bar goes first, and one frame is drawn without it.
        // The window lets go of its bar before the bar is deleted: it watches the bar's geometry
        // and, deleting itself, would stop watching an item already gone.
        if (auto* bar = window_->property("menuBar").value<QQuickItem*>()) {
            window_->setProperty("menuBar", QVariant::fromValue<QQuickItem*>(nullptr));
            delete bar;
        }
        window_->grabWindow();
        delete window_;
    }
    delete bridge_;
}

void MainWindowController::show(const NavigationDestination& destination) {
    scene_->model.navigate(destination);
    if (!window_) makeWindow();
    if (!window_) return;
    if (window_->visibility() == QWindow::Minimized) window_->showNormal();
    activation_->windowWillShow("main");
    const bool appearing = !window_->isVisible();
    window_->show();
    if (appearing) QMetaObject::invokeMethod(window_, "appeared");
    window_->raise();
    window_->requestActivate();
}

void MainWindowController::makeWindow() {
    initialiseMainWindowResources();
    FieldAssistViews::registerTypes();
    ShortcutRecording::registerType();
    engine_ = std::make_unique<QQmlEngine>();
    bridge_ = new MainWindowBridge(*scene_, defaults_);
    if (menus_) bridge_->setMenus(menus_->menus, menus_->perform, menus_->validationContext);
    engine_->rootContext()->setContextProperty("bridge", bridge_);
    PlatformWordingAdapter::install(*engine_->rootContext());
    QQmlComponent component(engine_.get(), QUrl(rootView));
    QObject* root = component.create();
    window_ = qobject_cast<QQuickWindow*>(root);
    if (!window_) {
        qWarning("main window: %s", qPrintable(component.errorString()));
        delete root;
        return;
    }
    window_->setTitle("Daxel");
    window_->setMinimumSize(minimumSize);
    window_->resize(contentWidth, contentHeight);
    restoreFrame();
    window_->installEventFilter(new CloseWatcher(window_, [this] { windowWillClose(); }));
    window_->installEventFilter(new WindowKeys(window_));
    QObject::connect(window_, &QWindow::activeChanged, window_, [this] { bridge_->revalidateMenus(); });
}

void MainWindowController::restoreFrame() { WindowFrames::restore(*window_, *defaults_, frameKey, minimumSize); }

void MainWindowController::saveFrame() { WindowFrames::save(*window_, *defaults_, frameKey); }

void MainWindowController::windowWillClose() {
    saveFrame();
    scene_->model.isPaletteVisible.set(false);
    activation_->windowDidClose("main");
}

void MainWindowController::close() {
    if (window_) window_->close();
}

bool MainWindowController::isVisible() const { return window_ && window_->isVisible(); }
bool MainWindowController::isKey() const { return window_ && window_->isVisible() && window_->isActive(); }

void MainWindowController::setMenus(std::vector<MenuDescription> menus,
                                    std::function<void(const MenuItemDescription&)> perform,
                                    std::function<MenuValidationContext()> validationContext) {
    menus_ = Menus{std::move(menus), std::move(perform), std::move(validationContext)};
    if (bridge_) bridge_->setMenus(menus_->menus, menus_->perform, menus_->validationContext);
}

void MainWindowController::performWindowAction(std::string_view action) {
    if (bridge_) Q_EMIT bridge_->windowAction(QString::fromUtf8(action.data(), qsizetype(action.size())));
}

void MainWindowController::showManualHelp(const std::string& text) {
    if (bridge_) Q_EMIT bridge_->manualHelp(displayQString(text));
}

MainMenuController::MainMenuController(std::weak_ptr<MainWindowController> controller,
                                       std::function<void()> openSetupGuide, std::function<bool()> openManual,
                                       std::function<InstalledManual()> installedManual)
    : controller_(std::move(controller)),
      openSetupGuide_(std::move(openSetupGuide)),
      openManual_(std::move(openManual)),
      installedManual_(std::move(installedManual)) {
    namespace permissions = desktop::linux_desktop::DesktopPermissions;
    if (!openManual_)
        openManual_ = [] {
            const auto documents = permissions::installedDocuments("README.md");
            return permissions::openManual("corvan-daxel", documents);
        };
    if (!installedManual_)
        installedManual_ = [] {
            InstalledManual found{permissions::anyInstalled(permissions::installedManualPages("corvan-daxel")), {}};
            for (const auto& readme : permissions::installedDocuments("README.md"))
                if (permissions::anyInstalled(std::span(&readme, 1))) {
                    found.readmeFolder = readme.parent_path().string();
                    break;
                }
            return found;
        };
}

void MainMenuController::install() {
    auto controller = controller_.lock();
    if (!controller) return;
    MainMenuInstaller::uninstall();
    controller->setMenus(
        MainMenu::menus(), [this](const MenuItemDescription& item) { perform(item); },
        [this] { return validationContext(); });
}

MenuValidationContext MainMenuController::validationContext() const {
    auto controller = controller_.lock();
    if (!controller) {
        MenuValidationContext none;
        none.hasController = false;
        return none;
    }
    const auto& model = controller->scene().model;
    return {true, controller->isKey(), model.section(), *model.availability, *model.canGoBack, *model.canGoForward};
}

MenuItemValidation MainMenuController::validateMenuItem(const MenuItemDescription& item) const {
    return MainMenu::validateMenuItem(item, validationContext());
}

void MainMenuController::perform(const MenuItemDescription& item) {
    const std::string& a = item.action;
    if (item.isOwn) {
        if (a == "openSettings") openSettings();
        else if (a == "openPrivacy") openPrivacy();
        else if (a == "showWindow") showWindow();
        else if (a == "setupGuide") setupGuide();
        else if (a == "openManual") openManual();
        else if (a == "showKeyboardShortcuts") showKeyboardShortcuts();
        else if (a == "newChat") newChat();
        else if (a == "openChatWindow") openChatWindow();
        else if (a == "showSection:") showSection(item.tag);
        else if (a == "togglePalette") togglePalette();
        else if (a == "goBack") goBack();
        else if (a == "goForward") goForward();
        return;
    }
    if (a == "terminate:") {
        QCoreApplication::quit();
    } else if (a == "hide:" || a == "hideOtherApplications:") {
        if (a == "hide:")
            for (QWindow* w : QGuiApplication::topLevelWindows()) w->hide();
    } else if (a == "unhideAllApplications:" || a == "arrangeInFront:" || a == "orderFrontStandardAboutPanel:" ||
               a == "performTextFinderAction:") {
        // Nothing on this desktop stands for these.
    } else if (auto controller = controller_.lock()) {
        controller->performWindowAction(a);
    }
}

void MainMenuController::openSettings() {
    if (auto c = controller_.lock()) c->show(NavigationDestination::settings(SettingsPane::general));
}
void MainMenuController::openPrivacy() {
    if (auto c = controller_.lock()) c->show(NavigationDestination::privacy(PrivacyPane::permissions));
}
void MainMenuController::showWindow() {
    if (auto c = controller_.lock()) c->show(*c->scene().model.destination);
}
void MainMenuController::setupGuide() {
    if (openSetupGuide_) openSetupGuide_();
}
void MainMenuController::openManual() {
    if (openManual_ && openManual_()) return;
    if (auto c = controller_.lock()) c->showManualHelp(MainMenu::manualHelp(installedManual_()));
}
void MainMenuController::showKeyboardShortcuts() {
    if (auto c = controller_.lock()) c->performWindowAction("showKeyboardShortcuts");
}
void MainMenuController::newChat() {
    if (auto c = controller_.lock()) {
        c->scene().run(PaletteCommand::newChat);
        c->show(*c->scene().model.destination);
    }
}
void MainMenuController::openChatWindow() {
    if (auto c = controller_.lock()) c->scene().run(PaletteCommand::openChatWindow);
}
void MainMenuController::showSection(int tag) {
    auto c = controller_.lock();
    if (!c) return;
    if (auto s = MainMenu::section(tag)) c->scene().model.select(*s);
}
void MainMenuController::togglePalette() {
    if (auto c = controller_.lock()) c->scene().togglePalette();
}
void MainMenuController::goBack() {
    if (auto c = controller_.lock()) c->scene().model.goBack();
}
void MainMenuController::goForward() {
    if (auto c = controller_.lock()) c->scene().model.goForward();
}

}  // namespace daxel::ui
