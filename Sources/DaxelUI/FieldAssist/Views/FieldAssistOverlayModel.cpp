#include "DaxelUI/FieldAssist/Views/FieldAssistOverlayModel.hpp"

#include "DaxelUI/FieldAssist/Views/CorvanelleMarkView.hpp"
#include "DaxelUI/MainWindow/Views/MainWindowBridge.hpp"

namespace daxel::ui {

namespace {

// Stores the value; true when it changed.
template <class T>
bool store(T& field, const T& value) {
    if (field == value) {
        field = value;
        return false;
    }
    field = value;
    return true;
}

}  // namespace

FieldAssistOverlayModel::FieldAssistOverlayModel(FieldAssistPresentation presentation, QObject* parent)
    : QObject(parent), presentation_(std::move(presentation)) {}

void FieldAssistOverlayModel::setPresentation(const FieldAssistPresentation& presentation) {
    if (store(presentation_, presentation)) Q_EMIT presentationChanged();
}
void FieldAssistOverlayModel::setIsShown(bool shown) {
    if (store(isShown_, shown)) Q_EMIT isShownChanged();
}
void FieldAssistOverlayModel::setAnimatesShown(bool animates) {
    if (store(animatesShown_, animates)) Q_EMIT animatesShownChanged();
}
void FieldAssistOverlayModel::setIsHovered(bool hovered) {
    if (store(isHovered_, hovered)) Q_EMIT isHoveredChanged();
}
void FieldAssistOverlayModel::setIsPressed(bool pressed) {
    if (store(isPressed_, pressed)) Q_EMIT isPressedChanged();
}
void FieldAssistOverlayModel::setAccessoryEdge(FieldAssistAccessoryEdge edge) {
    if (store(accessoryEdge_, edge)) Q_EMIT accessoryEdgeChanged();
}
void FieldAssistOverlayModel::setChipWidth(double width) {
    if (store(chipWidth_, width)) Q_EMIT chipWidthChanged();
}
void FieldAssistOverlayModel::setDisplayedChip(const std::optional<FieldAssistChip>& chip) {
    if (store(displayedChip_, chip)) Q_EMIT displayedChipChanged();
}

QString FieldAssistOverlayModel::markStyle() const { return FieldAssistMarkGeometry::styleName(presentation_.mark); }

QString FieldAssistOverlayModel::chipText() const {
    return displayedChip_ ? QString::fromStdString(displayedChip_->text) : QString();
}

QString FieldAssistOverlayModel::chipGlyph() const {
    return displayedChip_ && displayedChip_->systemImage ? symbolGlyph(*displayedChip_->systemImage) : QString();
}

}  // namespace daxel::ui
