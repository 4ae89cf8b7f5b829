// A stand-in for the desktop's tray on the session bus: owns org.kde.StatusNotifierWatcher,
// and reads back the items that register. Prints one line per fact:
//   watching                       once the name is owned
//   registered SERVICE             an item registered
//   tooltip TITLE                  the item's tooltip title (a line break written \\n)
//   menu LABEL|LABEL|-|…           the item's menu after AboutToShow ("-" for a separator)
//   pixmap WxH R,G,B               the item's largest icon pixmap and the mean colour of its
//                                  opaque pixels (alpha at least half), as a tray would draw it
//   standing N of M                the opaque pixels of that pixmap (M) and how many of them
//                                  stand at 3:1 or more against a panel's colour (N)
// Lines on standard input ask again: "tooltip", "menu", "pixmap", "standing R,G,B" (against
// that colour), "activate" (a left click at 10,10).
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QSocketNotifier>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

double luminance(int red, int green, int blue) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(red) + 0.7152 * channel(green) + 0.0722 * channel(blue);
}

QString labelOf(const QVariantMap& properties) {
    if (properties.value("type").toString() == "separator") return "-";
    QString label = properties.value("label").toString();
    if (properties.contains("enabled") && !properties.value("enabled").toBool()) label += " (disabled)";
    return label;
}

/// One (ia{sv}av) node of a menu layout: its properties; its children's labels go to `labels`.
QVariantMap readNode(const QDBusArgument& node, QStringList* labels) {
    int id = 0;
    QVariantMap properties;
    node.beginStructure();
    node >> id >> properties;
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        if (labels) labels->append(labelOf(readNode(child.variant().value<QDBusArgument>(), nullptr)));
    }
    node.endArray();
    node.endStructure();
    return properties;
}

}  // namespace

class Watcher : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    explicit Watcher(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return items_; }

    /// A structured property of the item; none when the item does not answer.
    std::optional<QDBusArgument> itemProperty(const char* name) {
        QDBusMessage call = QDBusMessage::createMethodCall(service_, "/StatusNotifierItem",
                                                           "org.freedesktop.DBus.Properties", "Get");
        call << QString("org.kde.StatusNotifierItem") << QString(name);
        QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
        return reply.arguments().at(0).value<QDBusVariant>().variant().value<QDBusArgument>();
    }

    void tooltip() {
        const auto property = itemProperty("ToolTip");
        if (!property) return say("tooltip <error>");
        const QDBusArgument& arg = *property;
        QString iconName, title, text;
        arg.beginStructure();
        arg >> iconName;
        arg.beginArray();
        while (!arg.atEnd()) {
            int w = 0, h = 0;
            QByteArray bytes;
            arg.beginStructure();
            arg >> w >> h >> bytes;
            arg.endStructure();
        }
        arg.endArray();
        arg >> title >> text;
        arg.endStructure();
        say("tooltip " + title.replace('\n', "\\n"));
    }

    void menu() {
        QDBusInterface item(service_, "/StatusNotifierItem", "org.kde.StatusNotifierItem");
        const QString path = item.property("Menu").value<QDBusObjectPath>().path();
        QDBusInterface menu(service_, path.isEmpty() ? "/MenuBar" : path, "com.canonical.dbusmenu");
        menu.call("AboutToShow", 0);
        QDBusMessage reply = menu.call("GetLayout", 0, -1, QStringList());
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return say("menu <error>");
        QStringList labels;
        readNode(reply.arguments().at(1).value<QDBusArgument>(), &labels);
        say("menu " + labels.join('|'));
    }

    /// The largest pixmap of the item's icon, ARGB in network byte order; empty for none.
    QByteArray largestPixmap(int& bestW, int& bestH) {
        const auto property = itemProperty("IconPixmap");
        if (!property) return {};
        const QDBusArgument& arg = *property;
        bestW = bestH = 0;
        QByteArray best;
        arg.beginArray();
        while (!arg.atEnd()) {
            int w = 0, h = 0;
            QByteArray bytes;
            arg.beginStructure();
            arg >> w >> h >> bytes;
            arg.endStructure();
            if (w * h > bestW * bestH && bytes.size() >= w * h * 4) bestW = w, bestH = h, best = bytes;
        }
        arg.endArray();
        return best;
    }

    void pixmap() {
        int bestW = 0, bestH = 0;
        const QByteArray best = largestPixmap(bestW, bestH);
        if (best.isEmpty()) return say("pixmap <none>");
        // Each pixel is ARGB in network byte order.
        double r = 0, g = 0, b = 0;
        int opaque = 0;
        for (int i = 0; i < bestW * bestH; ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(best.constData()) + 4 * i;
            if (p[0] < 128) continue;
            r += p[1], g += p[2], b += p[3];
            ++opaque;
        }
        if (opaque == 0) return say(QString("pixmap %1x%2 <clear>").arg(bestW).arg(bestH));
        say(QString("pixmap %1x%2 %3,%4,%5").arg(bestW).arg(bestH).arg(int(r / opaque)).arg(int(g / opaque)).arg(int(b / opaque)));
    }

    void standing(int red, int green, int blue) {
        int w = 0, h = 0;
        const QByteArray best = largestPixmap(w, h);
        const double background = luminance(red, green, blue);
        int opaque = 0, standing = 0;
        for (int i = 0; i < w * h; ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(best.constData()) + 4 * i;
            if (p[0] < 128) continue;
            ++opaque;
            const double pixel = luminance(p[1], p[2], p[3]);
            if ((std::max(pixel, background) + 0.05) / (std::min(pixel, background) + 0.05) >= 3.0) ++standing;
        }
        say(QString("standing %1 of %2").arg(standing).arg(opaque));
    }

    void activate() {
        QDBusInterface item(service_, "/StatusNotifierItem", "org.kde.StatusNotifierItem");
        item.call("Activate", 10, 10);
        say("activated");
    }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
        // An item may give its object path instead of its service name.
        service_ = service.startsWith('/') ? message.service() : service;
        items_ << service_;
        say("registered " + service_);
        QMetaObject::invokeMethod(this, [this] {
            tooltip();
            menu();
        }, Qt::QueuedConnection);
    }
    void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QString service_;
    QStringList items_;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QObject root;
    auto* watcher = new Watcher(&root);
    auto bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/StatusNotifierWatcher", &root) ||
        !bus.registerService("org.kde.StatusNotifierWatcher")) {
        say("no bus");
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (n <= 0) return QCoreApplication::quit();
        for (const QString& command : QString::fromUtf8(buffer, int(n)).split('\n', Qt::SkipEmptyParts)) {
            if (command == "tooltip") watcher->tooltip();
            else if (command == "menu") watcher->menu();
            else if (command == "pixmap") watcher->pixmap();
            else if (command == "activate") watcher->activate();
            else if (command.startsWith("standing ")) {
                const QStringList rgb = command.mid(9).split(',');
                if (rgb.size() == 3) watcher->standing(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt());
            }
        }
    });
    say("watching");
    return app.exec();
}

#include "FakeStatusNotifierWatcher.moc"
