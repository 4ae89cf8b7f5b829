#include "DaxelUI/Views/Daxel/PillStatusAdapter.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/Input/ShortcutFormatter.hpp"
#include "DaxelUI/MainWindow/Views/MainWindowBridge.hpp"

namespace daxel::ui {

PillStatusAdapter::PillStatusAdapter(std::shared_ptr<AppStatusModel> status, DaxelMetrics metrics, QObject* parent)
    : QObject(parent), status_(std::move(status)), metrics_(metrics) {
    // The status model keeps its observers for its whole life; they hold this adapter weakly.
    const std::weak_ptr weak(self_);
    status_->addCaptureObserver([weak] {
        if (auto self = weak.lock()) Q_EMIT (*self)->statusChanged();
    });
    status_->addPipelineObserver([weak](const PipelineStatus&) {
        if (auto self = weak.lock()) Q_EMIT (*self)->statusChanged();
    });
}

PillStatusAdapter::~PillStatusAdapter() = default;

QString PillStatusAdapter::captureTitle() const { return displayQString(status_->presentation().title); }
QString PillStatusAdapter::symbolName() const { return QString::fromStdString(status_->presentation().symbolName); }
QString PillStatusAdapter::symbolGlyph() const { return ui::symbolGlyph(status_->presentation().symbolName); }
QString PillStatusAdapter::toggleTitle() const { return displayQString(status_->presentation().toggleTitle); }
bool PillStatusAdapter::needsPermission() const {
    return status_->presentation().toggleAction == CaptureStatusPresentation::ToggleAction::grantPermission;
}
bool PillStatusAdapter::isCapturing() const { return status_->presentation().isCapturing; }
bool PillStatusAdapter::busy() const { return status_->pipeline()->phase != PipelineStatus::Phase::idle; }
QString PillStatusAdapter::hotKeyText() const {
    return displayQString(ShortcutFormatter::displayString(status_->settings()->shortcuts.togglePanel));
}

void PillStatusAdapter::setMetrics(DaxelMetrics metrics) {
    if (metrics == metrics_) return;
    metrics_ = metrics;
    Q_EMIT metricsChanged();
}

void PillStatusAdapter::toggleCapture() { status_->toggleCapture(); }

}  // namespace daxel::ui
