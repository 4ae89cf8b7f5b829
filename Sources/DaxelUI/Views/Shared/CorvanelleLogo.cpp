#include "DaxelUI/Views/Shared/CorvanelleLogo.hpp"

#include <QByteArray>
#include <QDir>
#include <QPainter>
#include <QStandardPaths>

namespace daxel::ui {

namespace {

// The mark: a white ring open to the right around a dot, on transparency, 160 × 160 pixels,
// 8-bit RGBA, so the desktop can tint it like its other symbols.
const char* const logoBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAKAAAACgCAYAAACLz2ctAAAGjUlEQVR42u2dYZHrOgxGF0IhBEIgBEIgBEIglEEgGEIhBEIg\n"
    "BEIg+HZnnZl9d7pv217Zkuyjme/fttu6p5YsS+pHjPEDIS2xCAgAEQAiBIAIABECQASACAEgAkCEABABIEIAWFD9XeNd17uW\n"
    "u9Zv+s2+/+2SnmNMz8naAuBD2Oa7wl1bzG9b+l8zULYJYJc+/NtdR9S3I72WOb02AKx0l/t0h3u0b3t6rT0A+tYl7Spb9Gtb\n"
    "eg8XAPS124VYn4Uad8Wa3szw5CnVu63pvQIg4AFiywD2jYL3CMQeAMseLgLcPYwRLwCYV5OR3J1VO9IaAWCG5DHu9jW33AGg\n"
    "jEZ2vbd3wxEAifWIDR0C2Du/wbB4o9ID4PN5PVxuHpc8AODvp1wsr00A+FgLbBSzBQD/K4uHjSOlM65JQ1L3S7ro/LvzcavR\n"
    "kCIAoC349rQzjJlyaF16bkt1iaF1ALXhO+vtNJK2Z2X21jKELcJ3pF3I0k1Bl17T0RqELR049ujjnnRSctFLKwBOgGcWxKl2\n"
    "AIfCrnZ2CN7fmgu75qFWAPuCC/npTmpq5LkUDFuOktd2JRdwK+Ruh4rAe+RBSrjlrdQXuKYTb4gVty/G8lVCoRYAxwIuY2oA\n"
    "PI3q8NE7gF3mRSoarxhUX2B9L54BXGuIUxy45Jzx9eIVwAn4qoDw8AjgJaNrAL7yEPbeAAzAVxWEgycAe+CrDkJXAK6Z4hDg\n"
    "0wuB3AA4ZIKP+cq6KRo3h5Acu98ETKqZiJsXAHPsfgGI1A+EgxcApXe/nbhP/VCSvUjV8sl3AB7VeNBVMYJ03m8Bmiw74bNe\n"
    "6lrqdUm9MVIuvmoKbz+EPCEWbtaSKhmXtBlIinbjqYY6Ek8imXXfgaItWTt8kPMDQLX+XnY/AHxZO7sf0gKwEz758oEAoNrp\n"
    "l7wfAL6smyCAXfSRsjh/Z/hRQneNDf/urwaAUqU+m4OKku3N90VcmwlAyfSL1cSz1BSCnXtteQDnit1vrskDgStGOQClPqDd\n"
    "IHw5e2zpaxECUOpDWhqCDwgFAZSysTH4gFAAQMkDiJX4L8TyFgDwPQClpl1Zuf0Yop4NAPj6g65Ci78aWYRdEcAdAPUqYK7R\n"
    "RpJZ2yYA1Ol+swCghZ+E3QBQB0Dt+KeLdqwDwPYAnA0BOANg+Ryg9rf+ZgjAGwCWB1D7za+GAFwBsD0ArRkAAiAAAiAAAiAA\n"
    "AiAAcggBQNIwpGFIRJOIBkCu4riKqxFAihG+jGKEF0U5lqxRjvWiKEiVs71l+N4FkJJ8OaMk/40H0ZQkY6F1+N4FkLZMmYMH\n"
    "bZk0ptOY7hVAKZdlLQhnNAfDiRhOBICMZ2M8GwMqGVAJgIzoZUSvYQAZUo5UAZSsJuFnGgBQ/R6VeAkA1SpjuJgHQPV0DLsg\n"
    "AKoXdbILAqB6bwU/WF02tTR4B/AiDODBlVX2G57bD94nlM5hWq2nIy+Y5457fXL9r94AlD6MRO5PRdW/cXUaPAGYY9LAjitW\n"
    "LzFbPAGYo7ciAJB6eDR4ATDXvBVyg7ptpzdPAObYBY8UwwBU/rjvJ3MDYK5dkNTM63HfIbj+gycAc5yIzwJPINTpa3EFYM4+\n"
    "WyDUaapyB6C0CwBC3Y6+3huAuQf/AGE5+LIWC+demBUI3fcyL54B7DK6YlI0sqkWlexDiUUaY147Gk1WT5nhi7HA7J6apk+F\n"
    "RlzypeB6ftQCYKnBP3vlVTRS0xrMxNc1xSt/B86Xyna9pdDaFY2rNb7BseBC1lDePxf84sbSHsRrhcarbtnjIWWK5edXF18n\n"
    "rcVdYnnzAqIGeNnzfdYALHUy/sk1L9HWAKEuvaZDaU2C1nv3Xq0rcdrTmmZ1TtvS/rGcoMlADSXjki56ScnXLhNwY/ofu5H3\n"
    "HLQ//1r6FnK56s+77GvSkNTF3xu9h2+PWxVdq2n4LAGodTBp1cz0XdfYRIMZS7V4AvBMVh9wkiWkMHdNabnMaIMZ0dO+ybI1\n"
    "qj7qtxAN34t7uJIacclvu9zR+ufraY7dClNP2xqd/FQEVcD17XquCi+oCCbWA8B/OCnjlr/WwG1jVi1l6muj4LlvP6itX2IF\n"
    "PAC04JprjBFDrLAHuvb2RQv1dv96gzHHittNW5ogYKkO7/9sT6+1iYkPLY6zOCuRb0Zyikds+HeGmSz1tdPMKcbaCrnVkP5n\n"
    "86OHAfBnKD/vUa/JHa7f9Mwp9dSSnmMENgBEAIgQACIARAgAEQAiAGQREAAiAEQIABEAIgSAqBX9AZ8dxMXk4ijsAAAAAElF\n"
    "TkSuQmCC\n"
    ;

}  // namespace

const std::optional<QImage>& CorvanelleLogo::image() {
    static const std::optional<QImage> decoded = []() -> std::optional<QImage> {
        // Line breaks and anything else outside the alphabet are skipped.
        const auto bytes = QByteArray::fromBase64(QByteArray(logoBase64), QByteArray::Base64Encoding);
        QImage picture;
        if (bytes.isEmpty() || !picture.loadFromData(bytes, "PNG")) return std::nullopt;
        return picture;
    }();
    return decoded;
}

std::optional<QImage> CorvanelleLogo::image(int side) {
    const auto& picture = image();
    if (!picture || side <= 0) return std::nullopt;
    return picture->scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::optional<std::string> CorvanelleLogo::menuBarImage(int side) {
    // Drawn at twice the size, so the tray's scaling stays sharp on dense screens.
    const auto picture = image(side * 2);
    if (!picture) return std::nullopt;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    const QString path = folder + QString("/corvan-daxel-logo-%1.png").arg(side);
    if (!picture->save(path, "PNG")) return std::nullopt;
    return path.toStdString();
}

CorvanelleLogoItem::CorvanelleLogoItem(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void CorvanelleLogoItem::paint(QPainter* painter) {
    const auto& picture = CorvanelleLogo::image();
    if (!picture) return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor fill = silhouette_ ? QColor(Qt::black) : ink_;
    if (fill.alpha() == 0) {
        painter->drawImage(QRectF(0, 0, width(), height()), *picture);
        return;
    }
    QImage shape = picture->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter tint(&shape);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(shape.rect(), fill);
    }
    painter->drawImage(QRectF(0, 0, width(), height()), shape);
}

void CorvanelleLogoItem::setInk(const QColor& ink) {
    if (ink == ink_) return;
    ink_ = ink;
    Q_EMIT inkChanged();
    update();
}

void CorvanelleLogoItem::setSilhouette(bool silhouette) {
    if (silhouette == silhouette_) return;
    silhouette_ = silhouette;
    Q_EMIT silhouetteChanged();
    update();
}

}  // namespace daxel::ui
