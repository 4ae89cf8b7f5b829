#include "DaxelUI/AppKit/QtTrayHost.hpp"
#include "DaxelUI/Views/Shared/CorvanelleLogo.hpp"

#include "DesktopTestSupport.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <QMenu>
#include <QApplication>
#include <QProcess>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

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

/// Relative luminance of an sRGB colour.
double luminance(const QColor& c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
/// The colour of a "pixmap WxH R,G,B" line; black for any other.
QColor colourOf(const std::string& line) {
    int w = 0, h = 0, r = 0, g = 0, b = 0;
    if (std::sscanf(line.c_str(), "pixmap %dx%d %d,%d,%d", &w, &h, &r, &g, &b) != 5) return Qt::black;
    return QColor(r, g, b);
}

}  // namespace

TEST(Tray, aDesktopUnderGnomeShellHasADarkPanelInEitherScheme) {
    EXPECT_TRUE(QtTrayHost::panelIsDark(false, "GNOME"));
    EXPECT_TRUE(QtTrayHost::panelIsDark(false, "ubuntu:GNOME"));
    EXPECT_FALSE(QtTrayHost::panelIsDark(false, "XFCE"));
    EXPECT_FALSE(QtTrayHost::panelIsDark(false, "GNOME-Flashback-like"));
    EXPECT_TRUE(QtTrayHost::panelIsDark(true, ""));
}

// The logo the item offers, read back as the desktop's tray reads it, stands out from the panel
// of the desktop's theme: Xfce's default (Adwaita, panel (246,245,244)), then its dark variant
// (panel (53,53,53)) chosen while the item shows.
TEST(Tray, theLogoTheItemOffersStandsOutOnALightAndADarkPanel) {
    unsetenv("XDG_CURRENT_DESKTOP");
    GSettings* interface = desktoptests::resetInterfaceSettings();
    if (!interface) GTEST_SKIP() << "the desktop's GSettings schemas are not installed";
    g_settings_set_string(interface, "gtk-theme", "Adwaita");

    Watcher watcher;
    ASSERT_EQ(watcher.next(), "watching");
    QtTrayHost host;
    const auto logo = CorvanelleLogo::menuBarImage(17);
    ASSERT_TRUE(logo);
    host.setButton({logo, "Capturing", "Capturing", false});
    ASSERT_EQ(watcher.next().rfind("registered :", 0), 0u);
    watcher.next();  // its tooltip
    watcher.next();  // its menu
    watcher.ask("pixmap");
    const std::string onLight = watcher.next();
    EXPECT_GE(contrast(colourOf(onLight), QColor(246, 245, 244)), 3.0) << onLight;

    g_settings_set_string(interface, "gtk-theme", "Adwaita-dark");
    std::string onDark;
    test::waitFor([&] {
        watcher.ask("pixmap");
        onDark = watcher.next();
        return contrast(colourOf(onDark), QColor(53, 53, 53)) >= 3.0;
    });
    EXPECT_GE(contrast(colourOf(onDark), QColor(53, 53, 53)), 3.0) << onDark;
    g_settings_reset(interface, "gtk-theme");
    g_object_unref(interface);
}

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
