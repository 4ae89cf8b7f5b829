#include "DaxelUI/AppKit/AtspiAnnouncer.hpp"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QVariantMap>

namespace daxel::ui {

namespace {

constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* objectEvents = "org.a11y.atspi.Event.Object";

}  // namespace

void AtspiAnnouncer::announce(const std::string& text, int priority) {
    if (text.empty()) return;
    // Qt's own bridge keeps its accessibility-bus connection under this name; the event must come
    // from the connection that registered the application's accessibles.
    QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected()) {
        if (connectionName_.isEmpty()) {
            QDBusInterface launcher(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                    QStringLiteral("org.a11y.Bus"), QDBusConnection::sessionBus());
            const QDBusReply<QString> address = launcher.call(QStringLiteral("GetAddress"));
            if (!address.isValid() || address.value().isEmpty()) return;
            connectionName_ = QStringLiteral("daxel-announcements");
            QDBusConnection::connectToBus(address.value(), connectionName_);
        }
        bus = QDBusConnection(connectionName_);
        if (!bus.isConnected()) return;
    }
    QDBusMessage event = QDBusMessage::createSignal(QString::fromLatin1(rootPath), QString::fromLatin1(objectEvents),
                                                    QStringLiteral("Announcement"));
    event << QString() << politeness(priority) << 0 << QVariant::fromValue(QDBusVariant(QString::fromStdString(text)))
          << QVariantMap();
    bus.send(event);
}

}  // namespace daxel::ui
