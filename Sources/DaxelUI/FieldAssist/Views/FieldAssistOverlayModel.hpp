#pragma once
// What Rader Ivadev's button view draws, written by the overlay: the presentation, the shown,
// hovered and pressed flags, the chip's side, its width and the chip currently drawn. Each
// property has its own change signal, sent only when a write really changes the value; an equal
// write is stored silently.

#include "DaxelUI/FieldAssist/Geometry/FieldAssistPlacement.hpp"
#include "DaxelUI/FieldAssist/State/FieldAssistPresentation.hpp"

#include <QObject>
#include <QString>

#include <optional>

namespace daxel::ui {

class FieldAssistOverlayModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString markStyle READ markStyle NOTIFY presentationChanged)
    Q_PROPERTY(bool isShown READ isShown NOTIFY isShownChanged)
    /// Whether the last change of `isShown` is to be animated (the overlay's show and hide).
    Q_PROPERTY(bool animatesShown READ animatesShown NOTIFY animatesShownChanged)
    Q_PROPERTY(bool isHovered READ isHovered NOTIFY isHoveredChanged)
    Q_PROPERTY(bool isPressed READ isPressed NOTIFY isPressedChanged)
    Q_PROPERTY(bool chipLeading READ chipLeading NOTIFY accessoryEdgeChanged)
    Q_PROPERTY(double chipWidth READ chipWidth NOTIFY chipWidthChanged)
    Q_PROPERTY(bool hasChip READ hasChip NOTIFY displayedChipChanged)
    Q_PROPERTY(QString chipText READ chipText NOTIFY displayedChipChanged)
    /// The glyph standing for the chip's symbol; empty without one.
    Q_PROPERTY(QString chipGlyph READ chipGlyph NOTIFY displayedChipChanged)
public:
    explicit FieldAssistOverlayModel(FieldAssistPresentation presentation, QObject* parent = nullptr);

    const FieldAssistPresentation& presentation() const { return presentation_; }
    void setPresentation(const FieldAssistPresentation& presentation);
    bool isShown() const { return isShown_; }
    void setIsShown(bool shown);
    bool animatesShown() const { return animatesShown_; }
    void setAnimatesShown(bool animates);
    bool isHovered() const { return isHovered_; }
    void setIsHovered(bool hovered);
    bool isPressed() const { return isPressed_; }
    void setIsPressed(bool pressed);
    FieldAssistAccessoryEdge accessoryEdge() const { return accessoryEdge_; }
    void setAccessoryEdge(FieldAssistAccessoryEdge edge);
    double chipWidth() const { return chipWidth_; }
    void setChipWidth(double width);
    const std::optional<FieldAssistChip>& displayedChip() const { return displayedChip_; }
    void setDisplayedChip(const std::optional<FieldAssistChip>& chip);

    QString markStyle() const;
    bool chipLeading() const { return accessoryEdge_ == FieldAssistAccessoryEdge::leading; }
    bool hasChip() const { return displayedChip_.has_value(); }
    QString chipText() const;
    QString chipGlyph() const;

Q_SIGNALS:
    void presentationChanged();
    void isShownChanged();
    void animatesShownChanged();
    void isHoveredChanged();
    void isPressedChanged();
    void accessoryEdgeChanged();
    void chipWidthChanged();
    void displayedChipChanged();

private:
    FieldAssistPresentation presentation_;
    bool isShown_ = false;
    bool animatesShown_ = false;
    bool isHovered_ = false;
    bool isPressed_ = false;
    FieldAssistAccessoryEdge accessoryEdge_ = FieldAssistAccessoryEdge::leading;
    double chipWidth_ = 0;
    std::optional<FieldAssistChip> displayedChip_;
};

}  // namespace daxel::ui
