#pragma once
// A screen reader's Press on every push button of a window, made through the accessibility
// interface an assistive technology reaches over AT-SPI: each press must click its button once,
// as a click would.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace daxel::test {

/// A button Qt Quick's Press is meant to click: every kind of `AbstractButton` but those Qt
/// itself toggles on a Press (check boxes, radio buttons, switches and their list rows).
inline bool isPushButton(const QQuickItem* item) {
    if (!item->inherits("QQuickAbstractButton")) return false;
    for (const char* toggling : {"QQuickCheckBox", "QQuickRadioButton", "QQuickSwitch", "QQuickCheckDelegate",
                                 "QQuickRadioDelegate", "QQuickSwitchDelegate"})
        if (item->inherits(toggling)) return false;
    return true;
}

/// An item its view keeps off the accessibility bus (`Accessible.ignored`), which no screen
/// reader reaches: another item there speaks for it.
inline bool hiddenFromScreenReaders(QQuickItem* item) {
    return QQmlProperty::read(item, "Accessible.ignored", qmlContext(item)).toBool();
}

/// How a failure names a button: its name, its text or its accessible name, and the file that
/// declares it.
inline std::string buttonName(QQuickItem* item) {
    std::string name = item->objectName().toStdString();
    if (name.empty() && !item->property("text").toString().isEmpty())
        name = "\"" + item->property("text").toString().toStdString() + "\"";
    if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item); name.empty() && accessible)
        name = "[" + accessible->text(QAccessible::Name).toStdString() + "]";
    if (const QQmlContext* context = qmlContext(item)) name += " (" + context->baseUrl().fileName().toStdString() + ")";
    return name;
}

/// What a click reports: the click itself, the state change of a checkable button (a checked one
/// among exclusive siblings stays checked) and a menu item's `triggered`. Each counted signal with
/// the times a click emits it.
inline std::vector<std::pair<const char*, int>> signalsOfAClick(const QQuickItem* button) {
    std::vector<std::pair<const char*, int>> expected{{"clicked()", 1}};
    const bool checkable = button->property("checkable").toBool();
    const bool staysChecked = button->property("checked").toBool() && button->property("autoExclusive").toBool();
    expected.emplace_back("toggled()", checkable && !staysChecked ? 1 : 0);
    if (button->metaObject()->indexOfSignal("triggered()") >= 0) expected.emplace_back("triggered()", 1);
    return expected;
}

struct PressRound {
    /// The buttons pressed, by name.
    std::vector<std::string> pressed;
    /// Those whose press did not report what a click reports, with the signals counted.
    std::vector<std::string> failures;
};

/// Presses every push button shown in `window`, enabled, once, through its accessibility
/// interface, those a press shows (a menu's items, a dialog's buttons) included. `afterPress`
/// brings back the screen a press may have left. A modal dialog a press opens (a folder chooser)
/// is closed at once.
inline PressRound pressEveryButton(QQuickWindow& window, const std::function<void()>& afterPress = {}) {
    PressRound round;
    // As while a screen reader runs, every control is on the accessibility bus: the controls are
    // told so, again after each press for those it made (the offscreen platform has no bus that
    // would tell the new ones itself).
    const auto screenReaderRuns = [] { QAccessible::setActive(true); };
    QTimer closesDialogs;
    closesDialogs.setInterval(10);
    QObject::connect(&closesDialogs, &QTimer::timeout, [] {
        if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
    });
    closesDialogs.start();

    // Qt forgets its accessibility factories with each application object, Qt Quick's too, and
    // installs Qt Quick's only once a process: a window of a later application has no interface.
    if (!QAccessible::queryAccessibleInterface(&window)) {
        round.failures.push_back("no accessibility for Qt Quick: run in a process whose first application this is");
        return round;
    }
    std::set<std::string> seen;
    // The first button shown that no press reached yet: looked for again after each press, since a
    // press may show, hide or make again the buttons around it.
    const auto nextButton = [&]() -> QQuickItem* {
        QQuickItem* next = nullptr;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (next || !item->isVisible()) return;
            // Rows of one delegate go by one name and file; one of them stands for the rest.
            if (isPushButton(item) && item->isEnabled() && !hiddenFromScreenReaders(item) && !seen.contains(buttonName(item)))
                next = item;
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(window.contentItem());
        return next;
    };
    // A bound that no window here reaches: a press that keeps showing new buttons ends the walk.
    constexpr std::size_t mostPresses = 2000;
    screenReaderRuns();
    while (QQuickItem* button = round.pressed.size() < mostPresses ? nextButton() : nullptr) {
        const std::string name = buttonName(button);
        seen.insert(name);
        const auto expected = signalsOfAClick(button);
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const auto& counted : expected)
            spies.push_back(std::make_unique<QSignalSpy>(button, (std::string("2") + counted.first).c_str()));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        QAccessibleActionInterface* actions = accessible ? accessible->actionInterface() : nullptr;
        if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction())) {
            round.failures.push_back(name + (!accessible ? ": not on the accessibility bus"
                                             : ": no Press among [" + (actions ? actions->actionNames().join(", ").toStdString() : "") + "]"));
            continue;
        }
        actions->doAction(QAccessibleActionInterface::pressAction());
        round.pressed.push_back(name);
        for (std::size_t at = 0; at < expected.size(); ++at)
            if (spies[at]->count() != expected[at].second)
                round.failures.push_back(name + ": " + expected[at].first + " " + std::to_string(spies[at]->count()) +
                                         " times, a click " + std::to_string(expected[at].second));
        spies.clear();
        QCoreApplication::processEvents();
        if (afterPress) afterPress();
        screenReaderRuns();
    }
    QAccessible::setActive(false);
    // What the presses took away (a menu's rows) goes, and one more frame lets the renderer free
    // its textures while the window is still there.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (window.isExposed()) (void)window.grabWindow();
    return round;
}

}  // namespace daxel::test
