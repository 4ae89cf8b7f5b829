#pragma once
// The product's logo: a 160 × 160 picture kept inside the program, decoded once on first use,
// with its menu-bar variant for the tray and a Qt Quick item that draws it.

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>

#include <optional>
#include <string>

namespace daxel::ui {

class CorvanelleLogo {
public:
    CorvanelleLogo() = delete;

    /// The logo, or none when the kept picture does not decode.
    static const std::optional<QImage>& image();
    /// The logo scaled to `side` pixels; none without a logo.
    static std::optional<QImage> image(int side);
    /// The tray's picture of `side` points written to a PNG file, its path; none without a logo
    /// or when it cannot be written.
    static std::optional<std::string> menuBarImage(int side);
};

/// The logo as a Qt Quick item ("CorvanelleLogo" of the module "Daxel.Panel"), drawn into its
/// whole rectangle.
class CorvanelleLogoItem : public QQuickPaintedItem {
    Q_OBJECT
    /// Drawn as a black silhouette of its shape, for a shadow under the logo.
    Q_PROPERTY(bool silhouette READ silhouette WRITE setSilhouette NOTIFY silhouetteChanged)
    /// The colour of its shape instead of white (a dark ink is its form for light backgrounds);
    /// transparent, the default, keeps the white logo.
    Q_PROPERTY(QColor ink READ ink WRITE setInk NOTIFY inkChanged)

public:
    explicit CorvanelleLogoItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    bool silhouette() const { return silhouette_; }
    void setSilhouette(bool silhouette);
    QColor ink() const { return ink_; }
    void setInk(const QColor& ink);

Q_SIGNALS:
    void silhouetteChanged();
    void inkChanged();

private:
    bool silhouette_ = false;
    QColor ink_ = Qt::transparent;
};

}  // namespace daxel::ui
