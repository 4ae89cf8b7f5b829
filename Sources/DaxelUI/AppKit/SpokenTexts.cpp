#include "DaxelUI/AppKit/SpokenTexts.hpp"

#include "DaxelUI/AppKit/QuietMaking.hpp"

#include <QAccessible>
#include <QCoreApplication>
#include <QMetaMethod>
#include <QEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextDocument>
#include <QTimer>

#include <initializer_list>
#include <optional>

namespace daxel::ui::SpokenTexts {

namespace {

constexpr const char* watchedMark = "_daxelSpokenWatched";
constexpr const char* ownedMark = "_daxelSpokenOwned";
/// Qt Quick's text formats, as `Text.textFormat` holds them.
enum Format { plainText = 0, richText = 1, autoText = 2, markdownText = 3, styledText = 4 };

/// The accessible properties Qt Quick attached to the item, when it has any.
QObject* attachedAccessible(QObject* item) {
    for (QObject* child : item->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) return child;
    return nullptr;
}

/// Controls that name themselves after the text they draw (buttons, check boxes, menu items,
/// fields), and items the view keeps from screen readers with all they hold: the text items
/// inside them are not texts of their own.
bool spokenForByAnAncestor(QQuickItem* item) {
    for (QQuickItem* at = item->parentItem(); at; at = at->parentItem()) {
        if (at->inherits("QQuickAbstractButton") || at->inherits("QQuickTextField") || at->inherits("QQuickComboBox") ||
            at->inherits("QQuickSpinBox"))
            return true;
        if (QObject* attached = attachedAccessible(at); attached && attached->property("ignored").toBool()) return true;
    }
    return false;
}

/// A signal of the item by its name (the text items' class is private to Qt Quick).
QMetaMethod signalNamed(const QObject* object, const char* name) {
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i)
        if (meta->method(i).methodType() == QMetaMethod::Signal && meta->method(i).name() == name) return meta->method(i);
    return {};
}

/// Gives a text that is shortened its tip, once it first is.
void showWholeOnHover(QQuickItem* text, const QString& words);

/// A text edit the user cannot change shows a text as a Text item does (a selectable one); one
/// that can be changed is a field, which speaks its contents itself.
bool isReadOnlyEdit(QQuickItem* item) { return item->inherits("QQuickTextEdit") && item->property("readOnly").toBool(); }

void speak(QQuickItem* text) {
    // A text on its way out (its view's context already gone) is not spoken again.
    QQmlContext* context = qmlContext(text);
    if (!context || !context->isValid() || !context->engine()) return;
    if (text->inherits("QQuickTextEdit") && !isReadOnlyEdit(text)) {
        // Made editable since: the name given for its text goes.
        if (text->property(ownedMark).toBool()) {
            QQmlProperty(text, QStringLiteral("Accessible.name"), context).write(QString());
            text->setProperty(ownedMark, false);
        }
        return;
    }
    const QString words = plain(text->property("text").toString(), text->property("textFormat").toInt());
    showWholeOnHover(text, words);
    QObject* attached = attachedAccessible(text);
    // The view's own name, or its ignoring the text, stands.
    if (attached && !text->property(ownedMark).toBool() &&
        (attached->property("ignored").toBool() || !attached->property("name").toString().isEmpty()))
        return;
    // A text without accessible properties was not on the bus: its first name makes it so, and
    // the screen reader reads it when it gets there.
    std::optional<QuietMaking::FirstNaming> quiet;
    if (!attached) quiet.emplace();
    QQmlProperty name(text, QStringLiteral("Accessible.name"), context);
    if (!name.isValid()) return;
    text->setProperty(ownedMark, true);
    if (name.read().toString() != words) name.write(words);
    QQmlProperty role(text, QStringLiteral("Accessible.role"), context);
    if (role.isValid() && role.read().toInt() == QAccessible::NoRole) role.write(int(QAccessible::StaticText));
}

/// The tip that shows a shortened text whole while the pointer rests on it, made once per engine.
QQmlComponent* tipComponent(QQmlEngine& engine) {
    static constexpr const char* name = "_daxelElidedTip";
    if (auto* made = engine.findChild<QQmlComponent*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)) return made;
    auto* component = new QQmlComponent(&engine, &engine);
    component->setObjectName(QString::fromLatin1(name));
    component->setData(R"(
import QtQuick
import QtQuick.Controls
Item {
    property string full: ""
    anchors.fill: parent
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && parent !== null && parent.truncated === true && full !== ""
    ToolTip.text: full
    ToolTip.delay: 600
})",
                       QUrl());
    return component;
}

/// Gives a text that is shortened its tip, once it first is.
void showWholeOnHover(QQuickItem* text, const QString& words) {
    QQuickItem* tip = text->findChild<QQuickItem*>(QStringLiteral("elidedTip"), Qt::FindDirectChildrenOnly);
    if (!tip) {
        if (!text->property("truncated").toBool()) return;
        QQmlEngine* engine = qmlEngine(text);
        QQmlContext* context = qmlContext(text);
        if (!engine || !context || !context->isValid()) return;
        QQmlComponent* component = tipComponent(*engine);
        QObject* made = component->isReady() ? component->beginCreate(context) : nullptr;
        tip = qobject_cast<QQuickItem*>(made);
        if (!tip) {
            delete made;
            return;
        }
        tip->setObjectName(QStringLiteral("elidedTip"));
        tip->setParent(text);
        tip->setParentItem(text);
        component->completeCreate();
    }
    tip->setProperty("full", words);
}

/// Runs `act` on the text item soon and again after each change of the signals named `names` it has (its
/// class is private to Qt Quick, so its signals are found by name and start a timer). Soon, not
/// now: an item is met as it is made, before its bindings apply, and a role set then would stand
/// on the bus before the view's.
template <typename Act>
void onChanges(QQuickItem* text, std::initializer_list<const char*> names, Act act) {
    auto* again = new QTimer(text);
    again->setSingleShot(true);
    again->setInterval(0);
    QObject::connect(again, &QTimer::timeout, text, [text, act] { act(text); });
    const QMetaMethod start = again->metaObject()->method(again->metaObject()->indexOfSlot("start()"));
    for (const char* signal : names)
        if (const QMetaMethod changed = signalNamed(text, signal); changed.isValid())
            QObject::connect(text, changed, again, start);
    again->start();
}

/// Speaks the text item, and again after each change of its text, format, shortening or editability.
void follow(QQuickItem* text) {
    onChanges(text, {"textChanged", "textFormatChanged", "truncatedChanged", "readOnlyChanged"}, speak);
}

/// A text drawn inside a control that names itself after it (a button's label, a field's
/// placeholder): the control speaks it, but once shortened it still shows whole on hover.
void followShortening(QQuickItem* text) {
    onChanges(text, {"textChanged", "textFormatChanged", "truncatedChanged"}, [](QQuickItem* item) {
        QQmlContext* context = qmlContext(item);
        if (!context || !context->isValid() || !context->engine()) return;
        showWholeOnHover(item, plain(item->property("text").toString(), item->property("textFormat").toInt()));
    });
}

void visit(QQuickItem* item);

void visitChildren(QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) visit(child);
}

void visit(QQuickItem* item) {
    if (!item || item->property(watchedMark).toBool()) return;
    item->setProperty(watchedMark, true);
    QObject::connect(item, &QQuickItem::childrenChanged, item, [item] { visitChildren(item); });
    const bool showsText = item->inherits("QQuickText") || (item->inherits("QQuickTextEdit") && !item->inherits("QQuickTextArea"));
    if (showsText) {
        if (!spokenForByAnAncestor(item))
            follow(item);
        else if (item->inherits("QQuickText"))
            followShortening(item);
    }
    visitChildren(item);
}

/// Watches each Qt Quick window as it is first shown.
class WindowWatcher final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* window = qobject_cast<QQuickWindow*>(watched)) watch(window->contentItem());
        return false;
    }
};

}  // namespace

void install() {
    QuietMaking::install();
    static constexpr const char* name = "_daxelSpokenTexts";
    auto* app = QCoreApplication::instance();
    if (!app || app->findChild<QObject*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)) return;
    auto* watcher = new WindowWatcher(app);
    watcher->setObjectName(QString::fromLatin1(name));
    app->installEventFilter(watcher);
}

void watch(QQuickItem* root) { visit(root); }

QString plain(const QString& text, int textFormat) {
    if (textFormat == plainText || (textFormat == autoText && !Qt::mightBeRichText(text))) return text;
    QTextDocument document;
    if (textFormat == markdownText) document.setMarkdown(text);
    else document.setHtml(text);
    return document.toPlainText().trimmed();
}

}  // namespace daxel::ui::SpokenTexts
