#include "DaxelUI/AppKit/ApplicationStyle.hpp"

#include <QQuickStyle>

namespace daxel::ui {

void ApplicationStyle::select() { QQuickStyle::setStyle(QString::fromLatin1(name)); }

}  // namespace daxel::ui
