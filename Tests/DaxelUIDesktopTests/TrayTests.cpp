#include "DaxelUI/AppKit/QtTrayHost.hpp"
#include "DaxelUI/Views/Shared/CorvanelleLogo.hpp"

#include "DaxelUIDesktopTests/ApplicationScenario.hpp"
#include "DaxelUIDesktopTests/XConnection.hpp"
#include "DesktopTestSupport.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"
#include "DesktopTests/XSettingsManager.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QRegion>
#include <QScreen>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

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

/// The viewable top-level windows and the windows they hold (a manager's frame holds its client).
std::vector<xcb_window_t> shownWindows(test::XConnection& x) {
    std::vector<xcb_window_t> out;
    for (const xcb_window_t top : x.children(x.root)) {
        if (!x.viewable(top)) continue;
        out.push_back(top);
        for (const xcb_window_t child : x.children(top))
            if (x.viewable(child)) out.push_back(child);
    }
    return out;
}

/// The panel's window on screen: the dock window along the top of the screen.
std::optional<QRect> panelPlace(test::XConnection& x) {
    const xcb_atom_t type = x.atom("_NET_WM_WINDOW_TYPE"), dock = x.atom("_NET_WM_WINDOW_TYPE_DOCK");
    for (const xcb_window_t window : shownWindows(x)) {
        const auto types = x.property(window, type, XCB_ATOM_ATOM);
        if (std::find(types.begin(), types.end(), dock) == types.end()) continue;
        const QRect place = x.geometry(window);
        if (place.y() == 0 && place.width() > 200) return place;
    }
    return std::nullopt;
}

/// Where a program's windows stand on screen.
QRegion windowsOf(test::XConnection& x, pid_t pid) {
    QRegion out;
    const xcb_atom_t pidAtom = x.atom("_NET_WM_PID");
    for (const xcb_window_t window : shownWindows(x)) {
        const auto owner = x.property(window, pidAtom, XCB_ATOM_CARDINAL);
        if (!owner.empty() && static_cast<pid_t>(owner[0]) == pid) out |= x.geometry(window);
    }
    return out;
}

/// What the panel shows: its background (the most common colour) and the pixels that differ from
/// it, which are the notification area's icons: there is nothing else on this panel. Its border
/// rows (top and bottom) and whatever window of the application stands over it are not judged.
struct PanelLook {
    QImage picture;
    QColor background;
    QRect icons;          ///< the differing pixels' bounds, in the panel; empty when none differ
    QColor ink;           ///< the differing pixel of the highest contrast against the background
    int differing = 0;    ///< pixels of another colour than the background
    int standingOut = 0;  ///< pixels at 3:1 or more against the background

    double inkContrast() const { return icons.isEmpty() ? 1.0 : contrast(ink, background); }
    std::string said() const {
        auto rgb = [](const QColor& c) {
            return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
        };
        return "background " + rgb(background) + ", icons at " + std::to_string(icons.x()) + "," +
               std::to_string(icons.y()) + " " + std::to_string(icons.width()) + "x" + std::to_string(icons.height()) +
               ", ink " + rgb(ink) + " (" + std::to_string(inkContrast()) + ":1), " + std::to_string(standingOut) +
               " pixels at 3:1 or more";
    }
};

PanelLook lookAt(const QRect& panel, const QRegion& covered) {
    PanelLook look;
    look.picture =
        QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(panel).convertToFormat(QImage::Format_RGB32);
    const QRegion judged = QRegion(QRect(0, 2, panel.width(), panel.height() - 4)) - covered.translated(-panel.topLeft());
    std::map<QRgb, int> counts;
    for (const QRect& r : judged)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) ++counts[look.picture.pixel(x, y)];
    if (counts.empty()) return look;
    look.background =
        QColor(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first);
    double best = 1.0;
    for (const QRect& r : judged)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor pixel(look.picture.pixel(x, y));
                if (pixel == look.background) continue;
                const double c = contrast(pixel, look.background);
                look.icons |= QRect(x, y, 1, 1);
                ++look.differing;
                if (c >= 3.0) ++look.standingOut;
                if (c > best) best = c, look.ink = pixel;
            }
    return look;
}

/// Whether the panel's notification area holds an item (Xfce's panel is the watcher).
bool panelHoldsAnItem() {
    return std::system("gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher "
                       "--method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "
                       "RegisteredStatusNotifierItems 2>/dev/null | grep -q \"'\"") == 0;
}

// The logo's body is far more than this many pixels at 16 px; a few stray ones are not a logo.
constexpr int logoPixels = 20;

}  // namespace

TEST(Tray, aDesktopUnderGnomeShellHasADarkPanelInEitherScheme) {
    EXPECT_TRUE(QtTrayHost::panelIsDark(false, "GNOME"));
    EXPECT_TRUE(QtTrayHost::panelIsDark(false, "ubuntu:GNOME"));
    EXPECT_FALSE(QtTrayHost::panelIsDark(false, "XFCE"));
    EXPECT_FALSE(QtTrayHost::panelIsDark(false, "GNOME-Flashback-like"));
    EXPECT_TRUE(QtTrayHost::panelIsDark(true, ""));
}

TEST(Tray, aPanelInItsOwnDarkModeIsDarkUnderALightTheme) {
    EXPECT_TRUE(QtTrayHost::panelIsDark(false, "XFCE", true));
    EXPECT_FALSE(QtTrayHost::panelIsDark(false, "XFCE", false));
    EXPECT_TRUE(QtTrayHost::panelIsDark(true, "XFCE", false)) << "dark mode off: the theme decides";
    EXPECT_FALSE(QtTrayHost::panelIsDark(false, "XFCE", std::nullopt));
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

// The tray icon as an Xfce user sees it: the application's item in the notification area of a real
// xfce4-panel (with-desktop.sh starts it when DAXEL_DESKTOP_PANEL=xfce4-panel), read off the
// screen against the panel's own background, under Adwaita and then under Adwaita-dark chosen
// while both run. The theme is published as xfsettingsd publishes it, in XSETTINGS'
// "Net/ThemeName", which the panel and the application both follow.
TEST(TrayOnXfcePanel, theLogoStandsOutOnTheLightPanelAndOnTheDarkOneChosenWhileItShows) {
    const char* panelAsked = std::getenv("DAXEL_DESKTOP_PANEL");
    ASSERT_TRUE(panelAsked && std::string(panelAsked) == "xfce4-panel")
        << "run under with-desktop.sh with DAXEL_DESKTOP_PANEL=xfce4-panel";
    desktoptests::XSettingsManager settings;
    settings.setTheme("Adwaita");
    settings.manage();

    test::XConnection x;
    std::optional<QRect> panel;
    ASSERT_TRUE(desktoptests::eventually([&] { return (panel = panelPlace(x)).has_value(); }, 20));
    // Nothing on the panel yet: its notification area is empty.
    const PanelLook empty = lookAt(*panel, {});
    EXPECT_TRUE(empty.icons.isEmpty()) << empty.said();

    const std::filesystem::path data = test::scenarioDataFolder("tray-on-xfce-panel", "");
    ASSERT_FALSE(data.empty());
    const std::filesystem::path work = data.parent_path();
    const pid_t app = test::startApplication(data, work / "app.log", {{"XDG_CURRENT_DESKTOP", "XFCE"}});
    struct Stop {
        pid_t pid;
        ~Stop() { test::stopProgram(pid); }
    } stop{app};
    // Capture starts paused, so the pill opens with the start notice; it and the pill stand in the
    // part of the screen the panel leaves free, not under the panel.
    QRect notice;
    QRegion seen;
    desktoptests::eventually(
        [&] {
            for (const QRect& r : windowsOf(x, app)) {
                seen |= r;
                if (r.width() >= 400 && r.height() < 200) notice = r;
            }
            return !notice.isNull();
        },
        60);
    ASSERT_FALSE(notice.isNull()) << test::fileText(work / "app.log");
    // What a user sees, once the notice is drawn: the desktop behind it is black.
    QImage screen;
    desktoptests::eventually(
        [&] {
            screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            const QImage drawn = screen.copy(notice);
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    if (qGray(drawn.pixel(x, y)) > 64) return true;
            return false;
        },
        10);
    screen.save(QString::fromStdString(test::outputDir() + "/tray-on-xfce-panel-start-notice.png"), "PNG");
    std::printf("start notice at %d,%d %dx%d, below a panel %d high\n", notice.x(), notice.y(), notice.width(),
                notice.height(), panel->height());
    EXPECT_GT(notice.top(), panel->bottom());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(notice));
    for (const QRect& r : seen)
        EXPECT_FALSE(r.intersects(*panel)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    ASSERT_TRUE(desktoptests::eventually(panelHoldsAnItem, 60)) << test::fileText(work / "app.log");

    // What differs from the background is one item at the panel's right end, no wider than two
    // squares of the panel's height, and a shape in it: a square left in another colour is no logo.
    auto oneItem = [&](const PanelLook& look) {
        return look.icons.width() <= 2 * panel->height() && look.icons.right() >= panel->width() - 2 * panel->height() &&
               look.differing * 10 <= look.icons.width() * look.icons.height() * 7;
    };
    auto shows = [&](const char* picture, bool darkPanel) {
        PanelLook look;
        const bool seen = desktoptests::eventually(
            [&] {
                look = lookAt(*panel, windowsOf(x, app));
                return (luminance(look.background) < 0.2) == darkPanel && look.standingOut >= logoPixels &&
                       look.inkContrast() >= 3.0 && oneItem(look);
            },
            30);
        look.picture.save(QString::fromStdString(test::outputDir() + "/" + picture + ".png"), "PNG");
        EXPECT_TRUE(seen) << picture << ": " << look.said();
        std::printf("%s: %s\n", picture, look.said().c_str());
        return look;
    };
    const PanelLook light = shows("tray-on-xfce-panel-light", false);
    EXPECT_GT(luminance(light.background), 0.8) << light.said();

    settings.setTheme("Adwaita-dark");
    const PanelLook dark = shows("tray-on-xfce-panel-dark", true);
    // The item stands where it stood.
    EXPECT_EQ(dark.icons.center().x() / 8, light.icons.center().x() / 8) << light.said() << "\n" << dark.said();

    settings.setTheme("Adwaita");
    shows("tray-on-xfce-panel-light-again", false);

    // The panel's own dark mode, as its preferences switch it (Xfce's shipped panel has it on):
    // dark under the light theme, and light again when it goes off. The notification area, in a
    // process of its own, takes the switch only when the panel starts again.
    for (const bool on : {true, false}) {
        ASSERT_EQ(std::system((std::string("xfconf-query -c xfce4-panel -p /panels/dark-mode -s ") + (on ? "true" : "false"))
                                  .c_str()),
                  0);
        ASSERT_EQ(std::system("xfce4-panel --restart"), 0);
        shows(on ? "tray-on-xfce-panel-dark-mode" : "tray-on-xfce-panel-dark-mode-off", on);
    }
}
