#include "DaxelUI/StandIns/CorvanelleLogo.hpp"

#include <QDir>
#include <QPainter>
#include <QStandardPaths>

namespace daxel::ui {

QImage CorvanelleLogo::image(int side) {
    QImage image(side * 2, side * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 44, 52));
    p.drawRoundedRect(QRectF(0.5, 0.5, side - 1, side - 1), side * 0.3, side * 0.3);
    p.setBrush(QColor(120, 200, 255));
    p.drawEllipse(QRectF(side * 0.28, side * 0.28, side * 0.44, side * 0.44));
    return image;
}

std::optional<std::string> CorvanelleLogo::menuBarImage(int side) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    const QString path = folder + QString("/corvan-daxel-logo-%1.png").arg(side);
    if (!image(side).save(path)) return std::nullopt;
    return path.toStdString();
}

}  // namespace daxel::ui
