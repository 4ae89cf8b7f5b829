#include "DaxelUI/AppKit/QtReviewPanelHost.hpp"

#include "DaxelCore/Support/URLComponents.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

#include <QCloseEvent>
#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace daxel::ui {

namespace {

class ReviewPanel final : public QWidget {
public:
    ReviewPanel(std::function<void(bool)> decide, std::function<void()> closed)
        : decide_(std::move(decide)), closed_(std::move(closed)) {}
    /// Closing by the program, not by the user.
    void closeQuietly() {
        closed_ = {};
        close();
    }

protected:
    /// Escape is "Don't Send"; Return and Enter do nothing.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) return decide_(false);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return event->accept();
        QWidget::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (auto c = std::exchange(closed_, {})) c();
        event->accept();
    }

private:
    std::function<void(bool)> decide_;
    std::function<void()> closed_;
};

QLabel* selectable(const std::string& text) {
    auto* label = new QLabel(QString::fromStdString(text));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

QtReviewPanelHost::Rows QtReviewPanelHost::rows(const OutboundPreview& preview) {
    const auto url = URLComponents::parse(preview.provider.baseURL);
    const auto host = url ? url->host() : std::nullopt;
    return Rows{preview.provider.displayName + " (" + (host && !host->empty() ? *host : preview.provider.baseURL) + ")",
                preview.modelID, DisplayText::purpose(preview.purpose), DisplayText::byteCount(preview.byteCount),
                std::to_string(preview.includedSourceIDs.size())};
}

std::unique_ptr<QWidget> QtReviewPanelHost::makePanel(const OutboundPreview& preview, std::function<void(bool)> decide,
                                                      std::function<void()> closed) {
    auto panel = std::make_unique<ReviewPanel>(decide, std::move(closed));
    panel->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    panel->setAttribute(Qt::WA_ShowWithoutActivating, false);
    panel->setWindowTitle(QString::fromStdString("Send to " + preview.provider.displayName + "?"));
    panel->resize(560, 480);
    panel->setMinimumSize(480, 380);

    auto* column = new QVBoxLayout(panel.get());
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* heading = new QLabel(displayQString("This request will leave your Mac"));
    QFont headline = heading->font();
    headline.setBold(true);
    heading->setFont(headline);
    column->addWidget(heading);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    const auto r = rows(preview);
    const std::pair<const char*, std::string> cells[] = {
        {"Provider", r.provider}, {"Model", r.model}, {"Purpose", r.purpose}, {"Size", r.size}, {"Captures included", r.captures}};
    int row = 0;
    for (const auto& [label, value] : cells) {
        auto* name = new QLabel(label);
        name->setForegroundRole(QPalette::PlaceholderText);
        grid->addWidget(name, row, 0, Qt::AlignLeft);
        auto* shown = selectable(value);
        shown->setObjectName(label);
        grid->addWidget(shown, row++, 1, Qt::AlignLeft);
    }
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    auto* caption = new QLabel("Exact text to be sent");
    QFont semibold = caption->font();
    semibold.setWeight(QFont::DemiBold);
    caption->setFont(semibold);
    column->addWidget(caption);

    auto* text = new QPlainTextEdit(QString::fromStdString(preview.payloadText));
    text->setObjectName("payload");
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(11);
    text->setFont(mono);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setStyleSheet("QPlainTextEdit { border: 1px solid palette(mid); border-radius: 6px; padding: 8px; }");
    column->addWidget(text, 1);

    auto* buttons = new QHBoxLayout;
    auto* note = new QLabel(QString::fromUtf8("Every send is recorded in Settings \u203A Models \u203A Data flow."));
    note->setForegroundRole(QPalette::PlaceholderText);
    buttons->addWidget(note);
    buttons->addStretch(1);
    auto* decline = new QPushButton("Don't Send");
    decline->setObjectName("dontSend");
    auto* send = new QPushButton("Send");
    send->setObjectName("send");
    // Return never sends. Each is a pointer's target of at least 24 high.
    for (auto* b : {decline, send}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumHeight(24);
    }
    buttons->addWidget(decline);
    buttons->addWidget(send);
    column->addLayout(buttons);
    QObject::connect(decline, &QPushButton::clicked, [decide] { decide(false); });
    QObject::connect(send, &QPushButton::clicked, [decide] { decide(true); });
    return panel;
}

QtReviewPanelHost::~QtReviewPanelHost() { close(); }

void QtReviewPanelHost::show(const OutboundPreview& preview, std::function<void(bool)> decide,
                             std::function<void()> closed) {
    close();
    panel_ = makePanel(preview, std::move(decide), std::move(closed));
    if (auto* screen = QGuiApplication::primaryScreen()) {
        const auto area = screen->availableGeometry();
        panel_->move(area.center() - panel_->rect().center());
    }
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}

void QtReviewPanelHost::close() {
    if (!panel_) return;
    auto panel = std::move(panel_);
    static_cast<ReviewPanel*>(panel.get())->closeQuietly();
    panel.release()->deleteLater();
}

void QtReviewPanelHost::rememberFocus() { focusBefore_ = QGuiApplication::focusWindow(); }

void QtReviewPanelHost::restoreFocus() {
    if (focusBefore_ && focusBefore_->isVisible()) focusBefore_->requestActivate();
    focusBefore_.clear();
}

}  // namespace daxel::ui
