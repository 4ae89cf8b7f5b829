#include "DaxelUI/StandIns/MainWindowController.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace daxel::ui {

namespace {

class PlaceholderWindow final : public QWidget {
public:
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (onClose) onClose();
        event->accept();
    }
};

}  // namespace

MainWindowController::MainWindowController(MainWindowEmbeds embeds, MainWindowAvailability availability,
                                           ActivationPolicyController& activation)
    : embeds_(std::move(embeds)), availability_(availability), activation_(activation) {}

MainWindowController::~MainWindowController() = default;

void MainWindowController::show(const NavigationDestination& destination) {
    destination_ = destination;
    if (!window_) {
        auto window = std::make_unique<PlaceholderWindow>();
        window->onClose = [this] { activation_.windowDidClose("main"); };
        window->setWindowTitle("corvan-daxel");
        window->resize(900, 600);
        auto* column = new QVBoxLayout(window.get());
        auto* label = new QLabel;
        label->setObjectName("destination");
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        window_ = std::move(window);
    }
    window_->findChild<QLabel*>("destination")
        ->setText(QString::fromStdString(std::string(sectionID(destination.section()))));
    activation_.windowWillShow("main");
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool MainWindowController::isKey() const { return window_ && window_->isActiveWindow(); }

void MainWindowController::close() {
    if (window_ && window_->isVisible()) window_->close();
}

}  // namespace daxel::ui
