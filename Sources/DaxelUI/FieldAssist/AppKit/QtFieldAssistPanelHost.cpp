#include "DaxelUI/FieldAssist/AppKit/QtFieldAssistPanelHost.hpp"

#include "DaxelUI/FieldAssist/AppKit/FieldAssistPanel.hpp"
#include "DaxelUI/FieldAssist/AppKit/FieldAssistPencilHostView.hpp"
#include "DaxelUI/FieldAssist/Views/FieldAssistPopoverView.hpp"
#include "DaxelUI/FieldAssist/Views/FieldAssistStyle.hpp"
#include "DaxelUI/Views/Shared/AccessibleAttached.hpp"
#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"

#include <QAccessible>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>

#include <xcb/xcb.h>

#include <cmath>
#include <functional>
#include <cstdlib>

namespace daxel::ui {

namespace {

/// Tells the accessibility bus that the item now shows or no longer does (its window was
/// ordered in or out), so that no reader keeps a button that has gone.
void announceShowingChange(QQuickItem* item) {
    if (!item || !QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.invisible = true;
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
}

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
    // The drawings and the host items live in the panels; the engine goes after them.
    panel_.reset();
    pencilPanel_.reset();
    popoverPanel_.reset();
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
    ensureEngine();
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
        accessibleAttached(hostView_);
    }
    QObject::connect(panel_.get(), &QWindow::widthChanged, hostView_, [this] { fitContent(); });
    QObject::connect(panel_.get(), &QWindow::heightChanged, hostView_, [this] { fitContent(); });
    fitContent();
}

void QtFieldAssistPanelHost::ensureEngine() {
    if (engine_) return;
    FieldAssistViews::registerTypes();
    engine_ = std::make_unique<QQmlEngine>();
    PanelTheme::install(*engine_, preferences_);
}

namespace {

/// Loads one of Rader Ivadev's QML views into `parent`, filling it; none (with a warning) when it fails.
QQuickItem* loadFieldAssistDrawing(QQmlEngine& engine, const char* file, const QVariantMap& properties, QQuickItem* parent) {
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/DaxelUI/FieldAssist/qml/") + QLatin1String(file)));
    QObject* made = component.createWithInitialProperties(properties);
    auto* item = qobject_cast<QQuickItem*>(made);
    if (!item) {
        qWarning("Rader Ivadev's %s: %s", file, qPrintable(component.errorString()));
        delete made;
        return nullptr;
    }
    item->setParentItem(parent);
    item->setParent(parent);
    return item;
}

/// Gives the keyboard focus inside the popover's drawing to its instruction editor when it has
/// one (the drawing itself is no focus scope, so focusing it would take the focus off the
/// editor), else to the drawing, whose Escape then cancels.
void focusPopoverDrawing(QQuickItem* drawing) {
    if (!drawing) return;
    std::function<QQuickItem*(QQuickItem*)> editorIn = [&](QQuickItem* at) -> QQuickItem* {
        for (auto* child : at->childItems()) {
            if (child->objectName() == QLatin1String("instruction")) return child;
            if (auto* found = editorIn(child)) return found;
        }
        return nullptr;
    };
    if (auto* editor = editorIn(drawing)) editor->forceActiveFocus();
    else drawing->forceActiveFocus();
}

xcb_connection_t* fieldAssistX11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t fieldAssistActiveWindowAtom(xcb_connection_t* c) {
    static constexpr char name[] = "_NET_ACTIVE_WINDOW";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof(name) - 1, name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t fieldAssistRoot(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

/// The window the window manager calls active, or none.
xcb_window_t fieldAssistActiveWindow(xcb_connection_t* c) {
    const xcb_atom_t atom = fieldAssistActiveWindowAtom(c);
    if (atom == XCB_ATOM_NONE) return XCB_WINDOW_NONE;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, fieldAssistRoot(c), atom, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    if (!reply || xcb_get_property_value_length(reply.get()) < 4) return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

/// Asks the window manager to make `window` active again, as a pager would (window managers
/// honour those requests), so it is the active window as well as the focused one.
void fieldAssistRequestActive(xcb_connection_t* c, xcb_window_t window) {
    const xcb_atom_t atom = fieldAssistActiveWindowAtom(c);
    if (atom == XCB_ATOM_NONE) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom;
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, fieldAssistRoot(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

}  // namespace

void QtFieldAssistPanelHost::makePencilPanel(std::weak_ptr<FieldAssistOverlay> overlay) {
    if (pencilPanel_) return;
    ensureEngine();
    pencilPanel_ = std::make_unique<FieldAssistPanel>();
    pencilPanel_->resize(18, 18);
    auto* host = new FieldAssistPencilHostView(pencilPanel_->contentItem());
    host->setSize(QSizeF(18, 18));
    host->onHoverChange = [overlay](bool hovering) {
        if (auto o = overlay.lock()) o->pencilHoverChanged(hovering);
    };
    host->onActivate = [overlay] {
        if (auto o = overlay.lock()) o->pencilActivated();
    };
    pencilDrawing_ = loadFieldAssistDrawing(*engine_, "FieldAssistPencilView.qml", {}, host);
    if (pencilDrawing_) QObject::connect(pencilDrawing_, SIGNAL(activated()), host, SLOT(activate()));
    // The whole 18-point square takes clicks.
    pencilPanel_->setHitArea(QRectF(1, 1, 16, 16), std::nullopt);
}

bool QtFieldAssistPanelHost::isPencilPanelVisible() { return pencilPanel_ && pencilPanel_->isVisible(); }

GlobalRect QtFieldAssistPanelHost::pencilPanelFrame() {
    return pencilPanel_ ? fromRoot(pencilPanel_->geometry(), primaryScreenHeight()) : GlobalRect{};
}

void QtFieldAssistPanelHost::setPencilPanelFrame(const GlobalRect& frame) {
    if (pencilPanel_) pencilPanel_->setGeometry(toRoot(frame, primaryScreenHeight()));
}

void QtFieldAssistPanelHost::orderPencilPanelFront() {
    if (!pencilPanel_) return;
    pencilPanel_->show();
    pencilPanel_->raise();
}

void QtFieldAssistPanelHost::orderPencilPanelOut() {
    if (pencilPanel_) pencilPanel_->hide();
}

void QtFieldAssistPanelHost::makePopoverPanel(std::shared_ptr<FieldAssistCoordinator> coordinator) {
    if (popoverPanel_) return;
    ensureEngine();
    coordinator_ = std::move(coordinator);
    popoverPanel_ = std::make_unique<FieldAssistPopoverPanel>();
}

bool QtFieldAssistPanelHost::isPopoverPanelVisible() { return popoverPanel_ && popoverPanel_->isVisible(); }

void QtFieldAssistPanelHost::setPopoverContent(const FieldAssistPopoverMode& mode, Date now) {
    if (!popoverPanel_ || !coordinator_) return;
    if (popoverDrawing_) {
        popoverDrawing_->setParentItem(nullptr);
        popoverDrawing_->deleteLater();
        popoverDrawing_ = nullptr;
    }
    if (popoverView_) popoverView_->deleteLater();
    popoverView_ = new FieldAssistPopoverView(coordinator_, mode, now, popoverPanel_.get());
    popoverDrawing_ = loadFieldAssistDrawing(*engine_, "FieldAssistPopoverView.qml",
                                  {{"view", QVariant::fromValue(popoverView_)}}, popoverPanel_->contentItem());
    focusPopoverDrawing(popoverDrawing_);
}

double QtFieldAssistPanelHost::popoverFittingHeight() {
    if (!popoverDrawing_) return FieldAssistPopoverPanel::initialHeight;
    return std::ceil(popoverDrawing_->implicitHeight());
}

GlobalRect QtFieldAssistPanelHost::popoverPanelFrame() {
    return popoverPanel_ ? fromRoot(popoverPanel_->geometry(), primaryScreenHeight()) : GlobalRect{};
}

void QtFieldAssistPanelHost::setPopoverPanelFrame(const GlobalRect& frame) {
    if (!popoverPanel_) return;
    popoverPanel_->setGeometry(toRoot(frame, primaryScreenHeight()));
    if (popoverDrawing_) popoverDrawing_->setSize(QSizeF(frame.width, frame.height));
}

void QtFieldAssistPanelHost::setPopoverAllowsKey(bool allows) {
    if (popoverPanel_) popoverPanel_->setAllowsKey(allows);
}

void QtFieldAssistPanelHost::makePopoverKeyAndOrderFront() {
    if (!popoverPanel_) return;
    popoverPanel_->setOpacity(1);
    popoverPanel_->show();
    popoverPanel_->raise();
    if (!popoverKey_) {
        // Remember who had the keyboard, so it gets it straight back.
        if (auto* c = fieldAssistX11Connection()) {
            std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
                xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
            const auto own = static_cast<uint32_t>(popoverPanel_->winId());
            if (focus && focus->focus != own && focus->focus > XCB_INPUT_FOCUS_POINTER_ROOT) previousFocus_ = focus->focus;
            if (const xcb_window_t active = fieldAssistActiveWindow(c); active != own) previousActive_ = active;
        }
    }
    popoverKey_ = true;
    popoverPanel_->requestActivate();
    focusPopoverDrawing(popoverDrawing_);
}

void QtFieldAssistPanelHost::resignPopoverKey() {
    if (!popoverKey_) return;
    popoverKey_ = false;
    if (auto* c = fieldAssistX11Connection()) {
        // Straight back to the window that had the keys, and active again for the window
        // manager, before the popover goes: no moment without a focused field in between.
        if (previousFocus_) xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, previousFocus_, XCB_CURRENT_TIME);
        if (previousActive_) fieldAssistRequestActive(c, previousActive_);
        xcb_flush(c);
    }
    previousFocus_ = 0;
    previousActive_ = 0;
}

void QtFieldAssistPanelHost::fadePopoverIn(std::chrono::milliseconds duration) {
    if (!popoverPanel_) return;
    lastFade_ = duration;
    popoverPanel_->setOpacity(0);
    popoverPanel_->show();
    popoverPanel_->raise();
    auto* fade = new QPropertyAnimation(popoverPanel_.get(), "opacity", popoverPanel_.get());
    fade->setDuration(static_cast<int>(duration.count()));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void QtFieldAssistPanelHost::orderPopoverPanelOut() {
    if (!popoverPanel_) return;
    resignPopoverKey();
    popoverPanel_->hide();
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
    const bool wasVisible = panel_->isVisible();
    panel_->show();
    panel_->raise();
    if (!wasVisible) announceShowingChange(hostView_);
}

void QtFieldAssistPanelHost::orderButtonPanelOut() {
    if (!panel_ || !panel_->isVisible()) return;
    panel_->hide();
    announceShowingChange(hostView_);
}

void QtFieldAssistPanelHost::dropButtonPanel() {
    panel_.reset();
    hostView_ = nullptr;
    drawing_ = nullptr;
}

}  // namespace daxel::ui
