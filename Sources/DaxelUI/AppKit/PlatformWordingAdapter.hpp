#pragma once
// The platform's wording for the Qt side: C++ hands a text of the system to a Qt view through
// `displayQString`, and QML shows its own literal texts through the context property "wording"
// (`wording.forDisplay("…")`), which `PlatformWordingAdapter::install` puts in an engine's root
// context. Both read as `PlatformWording::forDisplay` does; neither is for what the user or
// another application wrote.

#include <QObject>
#include <QString>

#include <string_view>

class QQmlContext;

namespace daxel::ui {

/// The system's text as a Qt view shows it.
QString displayQString(std::string_view text);

class PlatformWordingAdapter final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE QString forDisplay(const QString& text) const;

    /// Makes "wording" available to the context's views; the adapter belongs to the context.
    static void install(QQmlContext& context);
};

}  // namespace daxel::ui
