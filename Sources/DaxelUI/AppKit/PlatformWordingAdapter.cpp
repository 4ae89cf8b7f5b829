#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"

#include "DaxelCore/Support/PlatformWording.hpp"

#include <QQmlContext>

namespace daxel::ui {

QString displayQString(std::string_view text) {
    const std::string shown = PlatformWording::forDisplay(text);
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

QString PlatformWordingAdapter::forDisplay(const QString& text) const {
    const QByteArray bytes = text.toUtf8();
    return displayQString(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void PlatformWordingAdapter::install(QQmlContext& context) {
    context.setContextProperty("wording", new PlatformWordingAdapter(&context));
}

}  // namespace daxel::ui
