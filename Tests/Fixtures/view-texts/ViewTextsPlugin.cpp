// A Qt plugin the accessibility tests load into the application itself (QT_PLUGIN_PATH and
// QT_QPA_GENERIC_PLUGINS=daxelviewtexts): it answers each connection to the abstract local socket
// named by DAXEL_VIEW_TEXTS_SOCKET with what the application's Qt Quick windows show at that
// moment, read from their items, as one JSON object. The test compares the texts with what the
// accessibility bus offers a screen reader, so a text the view draws without naming it on the bus
// is found whatever the view, without a list of texts kept in the test.
//
// "texts": each with "text" (the item's text as set), "format" (its textFormat), "rect" (the part
// of the item that shows, in screen pixels: inside the window and every clipping item above it),
// "item" (the whole item on screen), "truncated", "editable" (a field's own text), "ignored" (the
// item or an item above it is kept from screen readers), and, for a text a control draws as its
// label, "control" (the control on screen) and "controlClass"; "oneLine", "overflows" (a single
// line wider than its item), "clipped" (cut at the side by the window or a clipping view) and
// "hasTip" (a shortened text's tip, which shows it whole on hover); "role", the accessible role
// the view gives the item (a number of QAccessible::Role), and "row", for a text in a row of a
// list (a delegate of a list view, or an item the view names a list item), the row on screen;
// "viewName", the accessible name the view itself gives the text item, when it gives one.
// "buttons": each button that shows (a control, or an item named a button), with "name" and
// "item" (on screen).
// "focus": the item with the keyboard focus in the active window, if any: "item" and "area" (what
// the window and the clipping items above it let show) on screen, "drawn", "name".
// The application's widget windows (the review of a request before it leaves) are read alike: each
// label's text, a read-only text box's contents, and each button.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QGenericPlugin>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

QJsonArray box(const QRectF& r) {
    return {qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height())};
}

QObject* attachedAccessible(QObject* item) {
    for (QObject* child : item->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) return child;
    return nullptr;
}

/// The control that draws this text as its own label, when one holds it.
QQuickItem* labelledControl(QQuickItem* item) {
    for (QQuickItem* at = item->parentItem(); at; at = at->parentItem())
        if (at->inherits("QQuickAbstractButton") || at->inherits("QQuickTextField") || at->inherits("QQuickComboBox") ||
            at->inherits("QQuickSpinBox") || at->inherits("QQuickTextArea"))
            return at;
    return nullptr;
}

/// The role the view gives the item, none when it gives it nothing.
int roleOf(QQuickItem* item) {
    QObject* attached = attachedAccessible(item);
    return attached ? attached->property("role").toInt() : 0;
}

/// The row of a list the text is drawn in: the nearest item above it that the view names a list
/// item, or that a list view made as one of its rows (not its header or footer, which it holds
/// beside them).
QQuickItem* listRow(QQuickItem* item) {
    constexpr int listItemRole = 0x22;  // QAccessible::ListItem
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (roleOf(at) == listItemRole) return at;
        QQuickItem* content = at->parentItem();
        QQuickItem* view = content ? content->parentItem() : nullptr;
        if (!view || !view->inherits("QQuickItemView") || content != view->property("contentItem").value<QQuickItem*>())
            continue;
        if (at == view->property("headerItem").value<QQuickItem*>() ||
            at == view->property("footerItem").value<QQuickItem*>())
            return nullptr;
        return at;
    }
    return nullptr;
}

bool ignoredFromHere(QQuickItem* item) {
    for (QQuickItem* at = item; at; at = at->parentItem())
        if (QObject* attached = attachedAccessible(at); attached && attached->property("ignored").toBool()) return true;
    return false;
}

/// A button that shows: where it is on screen, and what names it in a failure.
void addButton(QQuickWindow& window, QQuickItem* button, QJsonArray& out) {
    QString name = button->objectName();
    if (name.isEmpty()) name = QLatin1Char('"') + button->property("text").toString() + QLatin1Char('"');
    for (QQuickItem* at = button->parentItem(); at; at = at->parentItem())
        if (!at->objectName().isEmpty()) {
            name += QStringLiteral(" in ") + at->objectName();
            break;
        }
    const QPoint offset = window.mapToGlobal(QPoint(0, 0));
    out.append(QJsonObject{{"name", name},
                           {"item", box(button->mapRectToScene(QRectF(0, 0, button->width(), button->height())).translated(offset))}});
}

void collect(QQuickWindow& window, QQuickItem* item, QRectF shownArea, double opacity, QJsonArray& out,
             QJsonArray& buttons) {
    if (!item || !item->isVisible()) return;
    opacity *= item->opacity();
    if (opacity <= 0.01) return;
    const QRectF whole = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (item->clip()) shownArea &= whole;
    if (shownArea.isEmpty()) return;
    const bool isText = item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput");
    const QString text = isText ? item->property("text").toString() : QString();
    const QRectF shown = whole & shownArea;
    // A control, or an item the view names a button (one drawn by hand).
    constexpr int buttonRole = 0x2B, buttonMenuRole = 0x39;  // QAccessible::Button, ButtonMenu
    const int role = roleOf(item);
    // A line a menu draws between its items is no target, and kept from screen readers.
    const bool target = item->isEnabled() || !ignoredFromHere(item);
    if ((item->inherits("QQuickAbstractButton") || role == buttonRole || role == buttonMenuRole) && target && !shown.isEmpty())
        addButton(window, item, buttons);
    if (isText && !text.trimmed().isEmpty() && shown.width() >= 2 && shown.height() >= 2) {
        const QPoint offset = window.mapToGlobal(QPoint(0, 0));
        QJsonObject entry{{"text", text},
                          {"format", item->property("textFormat").toInt()},
                          {"rect", box(shown.translated(offset))},
                          {"item", box(whole.translated(offset))},
                          {"truncated", item->property("truncated").toBool()},
                          {"editable", item->inherits("QQuickTextInput") ||
                                           (item->inherits("QQuickTextEdit") && !item->property("readOnly").toBool())},
                          {"ignored", ignoredFromHere(item)},
                          {"objectName", item->objectName()},
                          {"role", roleOf(item)}};
        // A name the view gives the text in place of its words (the application names the other
        // texts after their words, and marks them so).
        if (QObject* attached = attachedAccessible(item)) {
            const QString given = attached->property("name").toString();
            if (!given.trimmed().isEmpty() && !item->property("_daxelSpokenOwned").toBool()) entry["viewName"] = given;
        }
        if (QQuickItem* row = listRow(item))
            entry["row"] = box(row->mapRectToScene(QRectF(0, 0, row->width(), row->height())).translated(offset));
        // A single line that is not shortened must fit: within its own width, and not cut by the
        // window or a view that clips it.
        const bool oneLine = item->property("wrapMode").toInt() == 0 && item->property("lineCount").toInt() <= 1;
        // Where its glyphs are drawn across (Qt's alignment flags: 2 right, 4 centred).
        const double glyphs = std::min(item->width(), item->property("contentWidth").toDouble());
        const int alignment = item->property("effectiveHorizontalAlignment").toInt();
        const double left = alignment & 2 ? item->width() - glyphs : alignment & 4 ? (item->width() - glyphs) / 2 : 0;
        const QRectF drawn = item->mapRectToScene(QRectF(left, 0, glyphs, item->height()));
        const QRectF drawnShown = drawn & shownArea;
        entry["oneLine"] = oneLine;
        entry["overflows"] = oneLine && item->implicitWidth() > item->width() + 1;
        entry["clipped"] = drawnShown.height() + 1.5 >= drawn.height() && drawnShown.width() + 1.5 < drawn.width();
        entry["hasTip"] = item->findChild<QQuickItem*>(QStringLiteral("elidedTip"), Qt::FindDirectChildrenOnly) != nullptr;
        if (QQuickItem* control = labelledControl(item)) {
            entry["control"] = box(control->mapRectToScene(QRectF(0, 0, control->width(), control->height())).translated(offset));
            entry["controlClass"] = QString::fromLatin1(control->metaObject()->className());
        }
        out.append(entry);
    }
    for (QQuickItem* child : item->childItems()) collect(window, child, shownArea, opacity, out, buttons);
}

/// The item that has the keyboard focus in an active window: where it is and the area that shows
/// it (the window and every clipping item above it), on screen, and whether it is drawn at all.
QJsonObject focusOf(QQuickWindow& window) {
    QQuickItem* item = window.activeFocusItem();
    if (!item || item == window.contentItem()) return {};
    const QPoint offset = window.mapToGlobal(QPoint(0, 0));
    QRectF area(0, 0, window.width(), window.height());
    bool drawn = true;
    double opacity = 1;
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        opacity *= at->opacity();
        if (!at->isVisible()) drawn = false;
        if (at != item && at->clip()) area &= at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
    }
    QString name = item->objectName();
    for (QQuickItem* at = item->parentItem(); at && name.isEmpty(); at = at->parentItem())
        if (!at->objectName().isEmpty()) name = QString::fromLatin1(item->metaObject()->className()) + " in " + at->objectName();
    return {{"item", box(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).translated(offset))},
            {"area", box(area.translated(offset))},
            {"drawn", drawn && opacity > 0.01},
            {"name", name.isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : name}};
}

/// The texts and buttons of a widget window that shows, as `collect` gives those of a Qt Quick one.
void collectWidgets(QWidget& window, QJsonArray& out, QJsonArray& buttons) {
    const QRect shownArea(window.mapToGlobal(QPoint(0, 0)), window.size());
    const auto onScreen = [](const QWidget& widget) { return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size()); };
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        const QRect whole = onScreen(*widget);
        const QRect shown = whole & shownArea;
        if (shown.isEmpty()) continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            buttons.append(QJsonObject{{"name", button->objectName().isEmpty() ? button->text() : button->objectName()},
                                       {"item", box(whole)}});
            continue;
        }
        QString text;
        int role = QAccessible::StaticText;
        bool oneLine = false, overflows = false;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
            oneLine = !label->wordWrap() && !text.contains(QLatin1Char('\n'));
            overflows = oneLine && label->sizeHint().width() > label->width() + 1;
        } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget); edit && edit->isReadOnly()) {
            text = edit->toPlainText();
            role = QAccessible::EditableText;
        } else {
            continue;
        }
        if (text.trimmed().isEmpty()) continue;
        out.append(QJsonObject{{"text", text},
                               {"format", 0},
                               {"rect", box(shown)},
                               {"item", box(whole)},
                               {"truncated", false},
                               {"editable", false},
                               {"ignored", false},
                               {"objectName", widget->objectName()},
                               {"role", role},
                               {"oneLine", oneLine},
                               {"overflows", overflows},
                               {"clipped", oneLine && shown.width() < whole.width()},
                               {"hasTip", false}});
    }
}

QByteArray shownTexts() {
    QJsonArray texts, buttons;
    QJsonObject focus;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && !window->isMinimized()) collectWidgets(*window, texts, buttons);
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick || !quick->isVisible() || quick->isExposed() == false) continue;
        collect(*quick, quick->contentItem(), QRectF(0, 0, quick->width(), quick->height()), 1, texts, buttons);
        if (quick->isActive()) focus = focusOf(*quick);
    }
    return QJsonDocument(QJsonObject{{"texts", texts}, {"buttons", buttons}, {"focus", focus}}).toJson(QJsonDocument::Compact);
}

class ViewTexts final : public QObject {
public:
    explicit ViewTexts(const QByteArray& name) {
        listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // In the abstract namespace (a first byte of zero): nothing left on disk, no path limit.
        if (listening_ < 0 || name.size() + 1 >= int(sizeof(address.sun_path))) return;
        std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
        if (::bind(listening_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listening_, 4) != 0)
            return;
        auto* notifier = new QSocketNotifier(listening_, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] { answer(); });
    }
    ~ViewTexts() override {
        if (listening_ >= 0) ::close(listening_);
    }

private:
    void answer() {
        const int peer = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) return;
        const QByteArray texts = shownTexts();
        for (qsizetype sent = 0; sent < texts.size();) {
            const ssize_t n = ::send(peer, texts.constData() + sent, size_t(texts.size() - sent), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += n;
        }
        ::close(peer);
    }

    int listening_ = -1;
};

}  // namespace

class ViewTextsPlugin final : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "view-texts.json")

public:
    QObject* create(const QString& key, const QString&) override {
        const QByteArray path = qgetenv("DAXEL_VIEW_TEXTS_SOCKET");
        if (key.toLower() != QLatin1String("daxelviewtexts") || path.isEmpty()) return nullptr;
        return new ViewTexts(path);
    }
};

#include "ViewTextsPlugin.moc"
