#pragma once
// The composer's text input, around a QML TextEdit: keeps the chat's composer text and the
// editor's text in step both ways (never replacing an input method's composition), measures the
// natural height and writes it only when it moved by more than half a point, takes keyboard
// focus when the focus token changes, and turns key presses into chat commands for the host.
// A command the host declines, and every other key, goes on to the editor. Tab and Shift-Tab,
// once the host has taken them, move the keyboard focus on to the next or previous control: the
// composer sends on Return, so a tab character has no use in it.
//
// Ctrl+N, Ctrl+K, Ctrl+. and Ctrl+Shift+O belong to the surface's shortcuts, so the editor
// refuses them as shortcut overrides: on X11 Qt's text editing would otherwise take Ctrl+K as
// "delete to the end of the line", eating both the shortcut and the text after the caret.

#include "DaxelUI/AppKit/QtKeyEvents.hpp"
#include "DaxelUI/Chat/Model/ChatKeyMapper.hpp"
#include "DaxelUI/Chat/Views/ChatComposer.hpp"
#include "DaxelUI/Views/Shared/TabStop.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QJSValue>
#include <QKeyEvent>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <functional>
#include <optional>

namespace daxel::ui {

class ComposerController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QQuickItem* editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(double height READ height NOTIFY heightChanged)
    Q_PROPERTY(int focusToken READ focusToken WRITE setFocusToken NOTIFY focusTokenChanged)
    Q_PROPERTY(QJSValue commandHandler READ commandHandler WRITE setCommandHandler NOTIFY commandHandlerChanged)

public:
    explicit ComposerController(QObject* parent = nullptr) : QObject(parent) {}

    /// Makes the controller available to QML as `ComposerController` in "Daxel.Chat" 1.0.
    static void install() {
        static const bool registered = [] {
            qmlRegisterType<ComposerController>("Daxel.Chat", 1, 0, "ComposerController");
            return true;
        }();
        (void)registered;
    }

    /// Takes precedence over `commandHandler`; true when the host handled the command.
    std::function<bool(ChatKeyCommand)> onCommand;

    QQuickItem* editor() const { return editor_; }
    void setEditor(QQuickItem* editor) {
        if (editor == editor_) return;
        if (editor_) {
            editor_->removeEventFilter(this);
            QObject::disconnect(editor_, nullptr, this, nullptr);
        }
        editor_ = editor;
        if (editor_) {
            editor_->installEventFilter(this);
            connect(editor_, SIGNAL(textChanged()), this, SLOT(editorTextChanged()));
            connect(editor_, SIGNAL(contentSizeChanged()), this, SLOT(recalculateHeight()));
            connect(editor_, SIGNAL(fontChanged(QFont)), this, SLOT(recalculateHeight()));
            if (complete_) adopt();
        }
        Q_EMIT editorChanged();
    }

    QString text() const { return text_; }
    /// The chat's text reaches the editor unless an input method is composing; the caret then
    /// goes to the end.
    void setText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        Q_EMIT textChanged();
        pushTextToEditor();
    }

    double height() const { return height_; }

    int focusToken() const { return focusToken_; }
    void setFocusToken(int token) {
        if (token == focusToken_) return;
        focusToken_ = token;
        Q_EMIT focusTokenChanged();
        if (complete_ && token != lastFocusToken_) {
            lastFocusToken_ = token;
            QTimer::singleShot(0, this, [this] { focusStep(); });
        }
    }

    QJSValue commandHandler() const { return commandHandler_; }
    void setCommandHandler(const QJSValue& handler) {
        commandHandler_ = handler;
        Q_EMIT commandHandlerChanged();
    }

    void classBegin() override {}
    void componentComplete() override {
        complete_ = true;
        if (editor_) adopt();
    }

    /// Offers a command to the host; false when nobody handled it.
    bool offer(ChatKeyCommand command) {
        if (onCommand) return onCommand(command);
        if (commandHandler_.isCallable()) {
            const QJSValue result =
                commandHandler_.call({QJSValue(QString::fromUtf8(ComposerRules::commandName(command).data()))});
            return result.toBool();
        }
        return false;
    }

Q_SIGNALS:
    void editorChanged();
    void textChanged();
    /// The user changed the text: the host writes it into the chat.
    void textEdited(const QString& text);
    void heightChanged();
    void focusTokenChanged();
    void commandHandlerChanged();

public Q_SLOTS:
    void recalculateHeight() {
        if (!editor_) return;
        const double used = editor_->property("contentHeight").toDouble();
        const double line = QFontMetricsF(editor_->property("font").value<QFont>()).height();
        const double measured = ComposerRules::measuredHeight(used, line);
        if (!ComposerRules::heightToWrite(measured, height_)) return;
        // Written after the current change has settled, never during it.
        QTimer::singleShot(0, this, [self = QPointer<ComposerController>(this), measured] {
            if (!self || !ComposerRules::heightToWrite(measured, self->height_)) return;
            self->height_ = measured;
            Q_EMIT self->heightChanged();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != editor_) return false;
        if (event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (const auto command = mapped(*key); command && ChatKeyMapper::isMenuEquivalent(*command)) {
                key->ignore();  // the shortcut of the surface takes it
                return true;
            }
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (editor_->property("inputMethodComposing").toBool()) return false;
        const auto command = mapped(*key);
        if (!command || ChatKeyMapper::isMenuEquivalent(*command)) return false;
        if (offer(*command)) {
            key->accept();
            if (*command == ChatKeyCommand::nextMode || *command == ChatKeyCommand::previousMode)
                TabStop::stepFocus(*editor_, *command == ChatKeyCommand::nextMode);
            return true;
        }
        return false;
    }

private Q_SLOTS:
    void editorTextChanged() {
        if (!editor_) return;
        const QString current = editor_->property("text").toString();
        if (current != text_) {
            text_ = current;
            Q_EMIT textChanged();
            Q_EMIT textEdited(current);
        }
        recalculateHeight();
    }

private:
    std::optional<ChatKeyCommand> mapped(const QKeyEvent& event) const {
        const auto press = keyPress(event);
        if (!press) return std::nullopt;
        const bool empty = editor_->property("text").toString().isEmpty();
        return ChatKeyMapper::command(press->keyCode, press->modifiers, empty);
    }

    void pushTextToEditor() {
        if (!editor_ || editor_->property("inputMethodComposing").toBool()) return;
        if (editor_->property("text").toString() == text_) return;
        editor_->setProperty("text", text_);
        editor_->setProperty("cursorPosition", int(text_.size()));
        recalculateHeight();
    }

    /// The first time with an editor: the text, the token, then the caret, focus and height in a
    /// later step. A TextEdit still being made keeps a text given to it but not a caret there (its
    /// document is filled only once it is complete), so a kept draft gets its caret at the end
    /// once the editor is whole, before any key can reach it.
    void adopt() {
        pushTextToEditor();
        lastFocusToken_ = focusToken_;
        QTimer::singleShot(0, this, [this] {
            if (editor_ && !editor_->property("inputMethodComposing").toBool() &&
                editor_->property("text").toString() == text_)
                editor_->setProperty("cursorPosition", int(text_.size()));
            focusStep();
            recalculateHeight();
        });
    }

    /// Focus only for an editor in a window that does not hold it already; not retried.
    void focusStep() {
        if (!editor_ || !editor_->window() || editor_->hasActiveFocus()) return;
        editor_->forceActiveFocus();
    }

    QPointer<QQuickItem> editor_;
    QString text_;
    double height_ = 22;
    int focusToken_ = 0;
    int lastFocusToken_ = 0;
    bool complete_ = false;
    QJSValue commandHandler_;
};

}  // namespace daxel::ui
