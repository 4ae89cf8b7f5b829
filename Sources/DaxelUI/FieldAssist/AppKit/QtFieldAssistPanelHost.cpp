#include "DaxelUI/FieldAssist/AppKit/QtFieldAssistPanelHost.hpp"

#include "DaxelUI/FieldAssist/AppKit/FieldAssistPanel.hpp"
#include "DaxelUI/FieldAssist/Views/FieldAssistStyle.hpp"
#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>

#include <cmath>

namespace daxel::ui {

namespace {

QScreen* primaryOf(const QList<QScreen*>& list) {
    for (QScreen* s : list)
        if (s->geometry().topLeft() == QPoint(0, 0)) return s;
    return list.isEmpty() ? nullptr : list.front();
}

}  // namespace

QtFieldAssistPanelHost::QtFieldAssistPanelHost(MainActor& mainActor, Scheduler& scheduler,
                                               std::shared_ptr<AccessibilityPreferences> preferences)
    : mainActor_(mainActor), scheduler_(scheduler), preferences_(std::move(preferences)) {}

QtFieldAssistPanelHost::~QtFieldAssistPanelHost() {
    // The drawing and the host item live in the panel; the engine goes after them.
    panel_.reset();
    engine_.reset();
}

QRect QtFieldAssistPanelHost::toRoot(const GlobalRect& r, double primaryHeight) {
    return QRect(int(std::lround(r.x)), int(std::lround(primaryHeight - r.maxY())), int(std::lround(r.width)),
                 int(std::lround(r.height)));
}

GlobalRect QtFieldAssistPanelHost::fromRoot(const QRect& r, double primaryHeight) {
    return GlobalRect{double(r.x()), primaryHeight - double(r.y()) - double(r.height()), double(r.width()),
                      double(r.height())};
}

std::vector<FieldAssistScreen> QtFieldAssistPanelHost::screens() {
    const double height = primaryScreenHeight();
    std::vector<FieldAssistScreen> out;
    for (QScreen* s : QGuiApplication::screens())
        out.push_back({fromRoot(s->geometry(), height), fromRoot(s->availableGeometry(), height), s->devicePixelRatio()});
    return out;
}

double QtFieldAssistPanelHost::primaryScreenHeight() {
    QScreen* primary = primaryOf(QGuiApplication::screens());
    return primary ? primary->geometry().height() : 0;
}

void QtFieldAssistPanelHost::makeButtonPanel(FieldAssistOverlayModel& model, std::weak_ptr<FieldAssistOverlay> overlay) {
    if (panel_) return;
    FieldAssistViews::registerTypes();
    engine_ = std::make_unique<QQmlEngine>();
    PanelTheme::install(*engine_, preferences_);
    panel_ = std::make_unique<FieldAssistPanel>();
    hostView_ = new FieldAssistButtonHostView(mainActor_, scheduler_, panel_->contentItem());
    hostView_->onGesture = [overlay](FieldAssistButtonHostView::Gesture g) {
        if (auto o = overlay.lock()) o->handle(g);
    };
    hostView_->onHoverChange = [overlay](bool h) {
        if (auto o = overlay.lock()) o->hoverChanged(h);
    };
    hostView_->onPressChange = [overlay](bool p) {
        if (auto o = overlay.lock()) o->pressChanged(p);
    };
    QQmlComponent component(engine_.get(), QUrl(QStringLiteral("qrc:/DaxelUI/FieldAssist/qml/FieldAssistButtonView.qml")));
    QObject* made = component.createWithInitialProperties({{"model", QVariant::fromValue(&model)}});
    drawing_ = qobject_cast<QQuickItem*>(made);
    if (!drawing_) {
        qWarning("Rader Ivadev's button: %s", qPrintable(component.errorString()));
        delete made;
    } else {
        drawing_->setParentItem(hostView_);
        drawing_->setParent(hostView_);
    }
    QObject::connect(panel_.get(), &QWindow::widthChanged, hostView_, [this] { fitContent(); });
    QObject::connect(panel_.get(), &QWindow::heightChanged, hostView_, [this] { fitContent(); });
    fitContent();
}

void QtFieldAssistPanelHost::fitContent() {
    if (!panel_ || !hostView_) return;
    hostView_->setSize(QSizeF(panel_->width(), panel_->height()));
    if (drawing_) drawing_->setSize(hostView_->size());
}

bool QtFieldAssistPanelHost::isButtonPanelVisible() { return panel_ && panel_->isVisible(); }

GlobalRect QtFieldAssistPanelHost::buttonPanelFrame() {
    return panel_ ? fromRoot(panel_->geometry(), primaryScreenHeight()) : GlobalRect{};
}

void QtFieldAssistPanelHost::setButtonPanelFrame(const GlobalRect& frame) {
    if (!panel_) return;
    panel_->setGeometry(toRoot(frame, primaryScreenHeight()));
    fitContent();
}

void QtFieldAssistPanelHost::setButtonHitArea(const GlobalRect& button, const std::optional<GlobalRect>& chip) {
    if (!panel_) return;
    const QRectF b(button.x, button.y, button.width, button.height);
    std::optional<QRectF> c;
    if (chip) c = QRectF(chip->x, chip->y, chip->width, chip->height);
    hostView_->buttonRect = b;
    hostView_->chipRect = c;
    panel_->setHitArea(b, c);
}

void QtFieldAssistPanelHost::setButtonAccessibility(const FieldAssistButtonAccessibility& texts) {
    if (!hostView_) return;
    hostView_->accessibilityTitle = QString::fromStdString(texts.title);
    hostView_->accessibilityStateValue = QString::fromStdString(texts.value);
    hostView_->accessibilityHelpText = QString::fromStdString(texts.help);
    hostView_->chipAccessibilityLabel =
        texts.chipLabel ? std::optional<QString>(QString::fromStdString(*texts.chipLabel)) : std::nullopt;
    toolTip_ = QString::fromStdString(texts.toolTip);
}

void QtFieldAssistPanelHost::orderButtonPanelFront() {
    if (!panel_) return;
    panel_->show();
    panel_->raise();
}

void QtFieldAssistPanelHost::orderButtonPanelOut() {
    if (panel_) panel_->hide();
}

void QtFieldAssistPanelHost::dropButtonPanel() {
    panel_.reset();
    hostView_ = nullptr;
    drawing_ = nullptr;
}

}  // namespace daxel::ui
