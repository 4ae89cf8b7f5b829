#include "DaxelUI/StandIns/DaxelWindowController.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/Views/Shared/CorvanelleLogo.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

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
    watching_.push_back(model_.toast().observe([this](const std::optional<std::string>&) { render(); }));
    if (const auto& status = model_.status()) {
        const std::weak_ptr weak(self_);
        // The status model keeps these observers, so they hold it weakly.
        const auto line = [weak, model = std::weak_ptr(status)] {
            auto self = weak.lock();
            auto status = model.lock();
            if (!self || !status) return;
            const auto p = status->presentation();
            (*self)->statusLine_ = p.detail ? p.title + " \u2014 " + *p.detail : p.title;
            (*self)->render();
        };
        status->addCaptureObserver(line);
        status->addPipelineObserver([line](const PipelineStatus&) { line(); });
        line();
    }
    render();
}

DaxelWindowController::~DaxelWindowController() = default;

void DaxelWindowController::render() {
    auto* text = panel_->findChild<QLabel*>("status");
    const auto& toast = *model_.toast();
    text->setText(displayQString(toast ? *toast : statusLine_));
}

QSize DaxelWindowController::frameSize() const {
    // The status text can make the panel wider than the pill it starts as.
    return panel_->size().expandedTo(panel_->minimumSizeHint()).expandedTo(QSize(pillWidth, pillHeight));
}

void DaxelWindowController::place() {
    if (!screen_) return;
    const QRect area = screen_->availableGeometry();
    panel_->move(area.x() + (area.width() - frameSize().width()) / 2, area.y() + 8);
}

void DaxelWindowController::show() {
    place();
    panel_->show();
    panel_->raise();
}

void DaxelWindowController::hide() { panel_->hide(); }

void DaxelWindowController::followActiveScreen() {
    if (model_.state()->phase == DaxelPhase::open) return;
    QScreen* under = QGuiApplication::screenAt(QCursor::pos());
    if (under && under != screen_) {
        screen_ = under;
        if (panel_->isVisible()) place();
    }
}

std::optional<DaxelWindowController::Placement> DaxelWindowController::restingPlacement() const {
    QScreen* screen = screen_ ? screen_.data() : QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    // Shown on that screen, the panel's own frame; else where it would show at its size.
    if (panel_->isVisible() && panel_->screen() == screen) return Placement{screen, panel_->frameGeometry()};
    const QRect area = screen->availableGeometry();
    const QSize size = frameSize();
    return Placement{screen, QRect(QPoint(area.x() + (area.width() - size.width()) / 2, area.y() + 8), size)};
}

}  // namespace daxel::ui
