#include "DaxelUI/Views/Shared/AccessibleAttached.hpp"

#include <QMetaType>
#include <QQuickItem>
#include <QtQml/qqml.h>

namespace daxel::ui {

QObject* accessibleAttached(QQuickItem* item) {
    if (!item) return nullptr;
    const QMetaObject* type = QMetaType::fromName("QQuickAccessibleAttached*").metaObject();
    if (!type) return nullptr;
    return qmlAttachedPropertiesObject(item, qmlAttachedPropertiesFunction(item, type), true);
}

}  // namespace daxel::ui
