#include "DaxelUI/StandIns/DaxelWindowController.hpp"

#include "DaxelUI/Views/Shared/CorvanelleLogo.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

namespace daxel::ui {

namespace {
constexpr int pillWidth = 420;
constexpr int pillHeight = 44;
}  // namespace

DaxelWindowController::DaxelWindowController(DaxelViewModel& model) : model_(model) {
    panel_ = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                    Qt::WindowDoesNotAcceptFocus);
    panel_->setObjectName("daxelPanel");
    panel_->setAttribute(Qt::WA_ShowWithoutActivating);
    panel_->setStyleSheet("#daxelPanel { background: #20242c; border-radius: 12px; } QLabel { color: white; }");
    auto* row = new QHBoxLayout(panel_.get());
    row->setContentsMargins(10, 6, 12, 6);
    auto* logo = new QLabel;
    if (auto picture = CorvanelleLogo::image(28)) logo->setPixmap(QPixmap::fromImage(*picture));
    row->addWidget(logo);
    auto* text = new QLabel;
    text->setObjectName("status");
    row->addWidget(text, 1);
    panel_->resize(pillWidth, pillHeight);
    screen_ = QGuiApplication::screenAt(QCursor::pos());
    if (!screen_) screen_ = QGuiApplication::primaryScreen();
    watching_.push_back(model_.statusLine().observe([this](const std::string&) { render(); }));
    watching_.push_back(model_.toast().observe([this](const std::optional<DaxelViewModel::Toast>& toast) {
        render();
        if (!toast) return;
        QTimer::singleShot(static_cast<int>(toast->duration * 1000), panel_.get(), [this, shown = *toast] {
            if (*model_.toast() == shown) model_.clearToast();
        });
    }));
    render();
}

DaxelWindowController::~DaxelWindowController() = default;

void DaxelWindowController::render() {
    auto* text = panel_->findChild<QLabel*>("status");
    const auto& toast = *model_.toast();
    text->setText(QString::fromStdString(toast ? toast->text : *model_.statusLine()));
}

void DaxelWindowController::place() {
    if (!screen_) return;
    const QRect area = screen_->availableGeometry();
    panel_->move(area.x() + (area.width() - pillWidth) / 2, area.y() + 8);
}

void DaxelWindowController::show() {
    place();
    panel_->show();
    panel_->raise();
}

void DaxelWindowController::hide() { panel_->hide(); }

void DaxelWindowController::followActiveScreen() {
    if (*model_.phase() == DaxelViewModel::Phase::open) return;
    QScreen* under = QGuiApplication::screenAt(QCursor::pos());
    if (under && under != screen_) {
        screen_ = under;
        if (panel_->isVisible()) place();
    }
}

std::optional<DaxelWindowController::Placement> DaxelWindowController::restingPlacement() const {
    QScreen* screen = screen_ ? screen_.data() : QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    const QRect area = screen->availableGeometry();
    return Placement{screen, QRect(area.x() + (area.width() - pillWidth) / 2, area.y() + 8, pillWidth, pillHeight)};
}

}  // namespace daxel::ui
