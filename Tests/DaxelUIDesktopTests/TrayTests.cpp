#include "DaxelUI/AppKit/QtTrayHost.hpp"

#include "DesktopTestSupport.hpp"

#include <QMenu>
#include <QApplication>
#include <QProcess>

#include <gtest/gtest.h>

using namespace daxel;
using namespace daxel::ui;

namespace {

/// The desktop's tray: the fake watcher, read line by line.
struct Watcher {
    QProcess process;

    Watcher() {
        process.start(DAXEL_FAKE_SNI_WATCHER, {});
        process.waitForStarted();
    }
    ~Watcher() {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) process.kill();
        process.waitForFinished();
    }
    std::string next() {
        std::string line;
        test::waitFor([&] {
            if (!process.canReadLine()) return false;
            line = process.readLine().trimmed().toStdString();
            return true;
        });
        return line.empty() ? "<nothing>" : line;
    }
    void ask(const char* command) { process.write(QByteArray(command) + '\n'); }
};

TrayMenuItem item(std::string title, bool enabled = true, std::string key = {}) {
    return {std::move(title), enabled, false, std::move(key), [] {}};
}

std::vector<TrayMenuItem> menuOf(int openings) {
    return {item("Capturing", false), TrayMenuItem::separator(), item("Pause Capture"),
            item("Opened " + std::to_string(openings) + " times"), TrayMenuItem::separator(),
            item("Quit corvan-daxel", true, "q")};
}

}  // namespace

TEST(Tray, theWatcherSeesTheItemAndReadsItsTooltipAndMenu) {
    Watcher watcher;
    ASSERT_EQ(watcher.next(), "watching");

    QtTrayHost host;
    EXPECT_TRUE(host.isAvailable());
    int openings = 0;
    std::vector<bool> clicks;
    host.setClickHandler([&](bool optionHeld) -> std::optional<std::vector<TrayMenuItem>> {
        clicks.push_back(optionHeld);
        return menuOf(++openings);
    });
    host.setButton({std::nullopt, "Capturing", "Capturing", false});

    const auto registered = watcher.next();
    // Qt registers the item under its connection's own name.
    EXPECT_EQ(registered.rfind("registered :", 0), 0u) << registered;
    EXPECT_EQ(watcher.next(), "tooltip Capturing");
    EXPECT_EQ(watcher.next(), "menu Capturing (disabled)|-|Pause Capture|Opened 1 times|-|Quit corvan-daxel");

    // The tooltip follows the button; the menu is built again at its next opening.
    host.setButton({std::nullopt, "Paused", "Paused\nReview 2 Cloud Sends Waiting", true});
    watcher.ask("tooltip");
    EXPECT_EQ(watcher.next(), "tooltip Paused\\nReview 2 Cloud Sends Waiting");
    watcher.ask("menu");
    EXPECT_EQ(watcher.next(), "menu Capturing (disabled)|-|Pause Capture|Opened 2 times|-|Quit corvan-daxel");

    // A left click opens the same menu, filled once, at the pointer.
    watcher.ask("activate");
    EXPECT_EQ(watcher.next(), "activated");
    ASSERT_TRUE(test::waitFor([&] { return openings == 3; }));
    QMenu* open = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
        open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return open && open->isVisible();
    }));
    EXPECT_EQ(open->actions().at(3)->text(), "Opened 3 times");
    test::saveScreen("tray-menu-after-left-click");
    open->close();
    EXPECT_EQ(openings, 3);
    EXPECT_EQ(clicks, (std::vector<bool>{false, false, false}));

    // An Alt-click is reported as such; a click answered without a menu opens none.
    host.setClickHandler([&](bool optionHeld) -> std::optional<std::vector<TrayMenuItem>> {
        clicks.push_back(optionHeld);
        return std::nullopt;
    });
    test::FakeKeyboard keyboard;
    keyboard.press(test::evdev::leftAlt);
    watcher.ask("activate");
    EXPECT_EQ(watcher.next(), "activated");
    ASSERT_TRUE(test::waitFor([&] { return clicks.size() == 4; }));
    keyboard.release(test::evdev::leftAlt);
    EXPECT_TRUE(clicks.back());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(NoTray, withoutAWatcherOrTrayThereIsNoTray) {
    QtTrayHost host;
    EXPECT_FALSE(host.isAvailable());
    host.setButton({std::nullopt, "Capturing", "Capturing", false});
}
