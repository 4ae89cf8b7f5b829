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

#include <unistd.h>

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

/// The application on a data folder of the scenario's, started as an Xfce session's, stopped
/// when this goes.
struct XfceApplication {
    std::filesystem::path work;
    pid_t pid = -1;
    /// `desktop`: the session's XDG_CURRENT_DESKTOP.
    explicit XfceApplication(const std::string& scenario, const std::string& desktop = "XFCE") {
        const std::filesystem::path data = test::scenarioDataFolder(scenario, "");
        if (data.empty()) return;
        work = data.parent_path();
        pid = test::startApplication(data, work / "app.log", {{"XDG_CURRENT_DESKTOP", desktop}});
    }
    ~XfceApplication() { test::stopProgram(pid); }
    XfceApplication(const XfceApplication&) = delete;
    XfceApplication& operator=(const XfceApplication&) = delete;
};

// The logo's body is far more than this many pixels at 16 px; a few stray ones are not a logo.
constexpr int logoPixels = 20;

/// Waits until the panel (dark or light as asked) shows one item at its right end, no wider than
/// two squares of the panel's height, with a shape in it that stands out at 3:1 (a square left in
/// another colour is no logo); saves what it shows as `picture` and says it. The panel's place is
/// read again at each look: a panel that has just started maps its window at a first size (456×40
/// where it settles at the screen's width and 26 high) and takes its own size a moment later.
PanelLook showsOnPanel(test::XConnection& x, QRect panel, pid_t app, const char* picture, bool darkPanel) {
    auto oneItem = [&](const PanelLook& look) {
        return look.icons.width() <= 2 * panel.height() && look.icons.right() >= panel.width() - 2 * panel.height() &&
               look.differing * 10 <= look.icons.width() * look.icons.height() * 7;
    };
    PanelLook look;
    const bool seen = desktoptests::eventually(
        [&] {
            if (const std::optional<QRect> now = panelPlace(x)) panel = *now;
            look = lookAt(panel, windowsOf(x, app));
            return (luminance(look.background) < 0.2) == darkPanel && look.standingOut >= logoPixels &&
                   look.inkContrast() >= 3.0 && oneItem(look);
        },
        30);
    look.picture.save(QString::fromStdString(test::outputDir() + "/" + picture + ".png"), "PNG");
    const std::string place = "panel " + std::to_string(panel.width()) + "x" + std::to_string(panel.height()) + ", ";
    EXPECT_TRUE(seen) << picture << ": " << place << look.said();
    std::printf("%s: %s%s\n", picture, place.c_str(), look.said().c_str());
    return look;
}

}  // namespace

// What GTK finds of the themes the cases name: Adwaita is built in with its dark variant, the
// "Xfce" theme Debian's Xfce sets by default has no GTK 3 style sheet (GTK falls back to light
// Adwaita), Greybird has no dark variant and names its dark one so.
appearance::GtkThemeFiles someThemes(std::string_view name) {
    if (name == "Adwaita") return {true, true};
    if (name == "Adwaita-dark" || name == "Greybird" || name == "Greybird-dark") return {true, false};
    return {};
}

TEST(Tray, thePanelIsDarkAsItsDesktopDrawsIt) {
    using Settings = appearance::GtkSettingsFile;
    struct Case {
        const char* what;
        std::string desktop;
        std::optional<bool> panelDarkMode;
        std::optional<std::string> xsettingsTheme;
        Settings settingsFile;
        std::optional<bool> dark;
    };
    const Case cases[] = {
        {"GNOME Shell's top bar", "GNOME", std::nullopt, "Adwaita", {}, true},
        {"Ubuntu's GNOME Shell", "ubuntu:GNOME", std::nullopt, "Adwaita", {}, true},
        {"GNOME Classic's light bar is not known", "GNOME-Classic:GNOME", std::nullopt, "Adwaita", {}, std::nullopt},
        {"no desktop named", "", std::nullopt, "Adwaita-dark", {}, std::nullopt},
        {"another desktop", "KDE", std::nullopt, "Adwaita", {}, std::nullopt},
        {"Debian's Xfce: dark mode on, a theme GTK does not find", "XFCE", true, "Xfce", {}, false},
        {"Xfce's dark mode on Adwaita", "XFCE", true, "Adwaita", {}, true},
        {"Xfce's dark mode off", "XFCE", false, "Adwaita", {}, false},
        {"Xfce's panel silent", "XFCE", std::nullopt, "Adwaita", {}, false},
        {"Xfce with a dark theme", "XFCE", false, "Adwaita-dark", {}, true},
        {"Xfce's dark mode on a theme without a dark variant", "XFCE", true, "Greybird", {}, false},
        {"Xfce with a theme named dark", "XFCE", false, "Greybird-dark", {}, true},
        {"a dark name GTK does not find", "XFCE", false, "Nowhere-dark", {}, false},
        {"Adwaita-dark is built in too", "XFCE", false, "Adwaita-dark", {}, true},
        {"Xfce without a manager: the settings file's theme and choice", "XFCE", std::nullopt, std::nullopt,
         Settings{"Adwaita", true}, true},
        {"Xfce's own dark mode over the settings file's choice", "XFCE", false, std::nullopt, Settings{"Adwaita", true},
         false},
        {"nothing set: GTK's default", "XFCE", std::nullopt, std::nullopt, {}, false},
        {"the manager's theme over the settings file's", "XFCE", std::nullopt, "Adwaita-dark", Settings{"Adwaita", false},
         true},
        {"GNOME Flashback's default", "GNOME-Flashback:GNOME", std::nullopt, "Adwaita", {}, false},
        {"GNOME Flashback with a dark theme", "GNOME-Flashback:GNOME", std::nullopt, "Adwaita-dark", {}, true},
        {"GNOME Flashback asking for the dark variant", "GNOME-Flashback:GNOME", std::nullopt, "Adwaita",
         Settings{std::nullopt, true}, true},
    };
    for (const auto& c : cases) {
        QtTrayHost::PanelSignals signals{c.desktop, "", c.panelDarkMode, c.xsettingsTheme, c.settingsFile, &someThemes};
        EXPECT_EQ(QtTrayHost::panelIsDark(signals), c.dark) << c.what;
    }
}

// The panel that hosts the item draws it, whichever desktop the session names: Xfce's panel
// follows its own dark mode under GNOME Flashback too, and Flashback's own panel does not.
TEST(Tray, thePanelHostingTheItemTellsHowItLooks) {
    struct Case {
        const char* what;
        std::string desktop;
        std::string host;
        std::optional<bool> panelDarkMode;
        std::optional<bool> dark;
    };
    const Case cases[] = {
        {"Xfce's panel in its dark mode hosting under Flashback", "GNOME-Flashback:GNOME", "xfce4-panel", true, true},
        {"Xfce's panel in its light mode hosting under Flashback", "GNOME-Flashback:GNOME", "xfce4-panel", false, false},
        {"Xfce's panel silent under Flashback", "GNOME-Flashback:GNOME", "xfce4-panel", std::nullopt, false},
        {"Flashback's own panel: Xfce's switch means nothing to it", "GNOME-Flashback:GNOME", "gnome-panel", true, false},
        {"Xfce's panel with no desktop named", "", "xfce4-panel", true, true},
        {"Xfce's panel under GNOME is not Shell's dark bar", "GNOME", "xfce4-panel", false, false},
        {"Shell's bar under a desktop named otherwise", "XFCE", "gnome-shell", false, true},
        {"an unknown host: the desktop's name tells", "XFCE", "", true, true},
        {"an unknown host under Flashback: its own panel", "GNOME-Flashback:GNOME", "", true, false},
        {"a host of which nothing is known", "KDE", "plasmashell", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        QtTrayHost::PanelSignals signals{c.desktop, c.host, c.panelDarkMode, "Adwaita", {}, &someThemes};
        EXPECT_EQ(QtTrayHost::panelIsDark(signals), c.dark) << c.what;
    }
}

// A process is named by the nearest of its parents that is a known panel; this test program is none.
TEST(Tray, aHostIsNamedByItsPanelProgram) {
    EXPECT_EQ(QtTrayHost::panelProgram(getpid()), "");
    EXPECT_EQ(QtTrayHost::panelProgram(0), "");
    EXPECT_EQ(QtTrayHost::panelProgram(1 << 30), "");
}

// The template's shape drawn for a light, a dark and an unknown panel: the pixels that stand at
// 3:1 or more against Adwaita's light and dark panels.
TEST(Tray, theOutlinedLogoStandsOutOnLightAndDarkPanels) {
    QImage shape(16, 16, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    for (int y = 3; y < 13; ++y)
        for (int x = 3; x < 13; ++x) shape.setPixel(x, y, qRgba(0, 0, 0, 255));
    auto standing = [](const QImage& image, const QColor& panel) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qAlpha(p) >= 128 && contrast(QColor(qRed(p), qGreen(p), qBlue(p)), panel) >= 3.0) ++n;
            }
        return n;
    };
    const QColor light(246, 245, 244), dark(53, 53, 53);
    struct Case {
        std::optional<bool> darkPanel;
        bool onLight, onDark;
    };
    for (const Case c : {Case{false, true, false}, Case{true, false, true}, Case{std::nullopt, true, true}}) {
        const QImage drawn = QtTrayHost::inked(shape, c.darkPanel);
        const std::string what = c.darkPanel ? (*c.darkPanel ? "dark" : "light") : "unknown";
        EXPECT_EQ(standing(drawn, light) >= 36, c.onLight) << what << ": " << standing(drawn, light);
        EXPECT_EQ(standing(drawn, dark) >= 36, c.onDark) << what << ": " << standing(drawn, dark);
    }
}

/// The tray's read of the item's largest pixmap against a panel's colour: how many of its opaque
/// pixels stand at 3:1 or more.
int standingOn(Watcher& watcher, const QColor& panel) {
    watcher.ask(("standing " + std::to_string(panel.red()) + "," + std::to_string(panel.green()) + "," +
                 std::to_string(panel.blue()))
                    .c_str());
    int standing = 0, opaque = 0;
    const std::string line = watcher.next();
    if (std::sscanf(line.c_str(), "standing %d of %d", &standing, &opaque) != 2) return -1;
    return standing;
}

// The logo the item offers, read back as the desktop's tray reads it, on desktops whose panel is
// known and on one whose panel is not: each panel's light and dark look, the theme chosen while
// the item shows. GNOME Flashback's panel follows the GTK theme the settings manager publishes
// (light Adwaita by default); on a desktop not named the outlined logo stands out on either.
TEST(Tray, theLogoTheItemOffersStandsOutOnTheDesktopsPanel) {
    const QColor lightPanel(246, 245, 244), darkPanel(53, 53, 53);
    desktoptests::XSettingsManager settings;
    settings.setTheme("Adwaita");
    settings.manage();
    struct Case {
        const char* desktop;
        const char* theme;
        bool lightStandsOut, darkStandsOut;
    };
    const Case cases[] = {
        {"GNOME-Flashback:GNOME", "Adwaita", true, false},
        {"GNOME-Flashback:GNOME", "Adwaita-dark", false, true},
        {"", "Adwaita", true, true},
        {"", "Adwaita-dark", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.desktop) + " " + c.theme);
        if (*c.desktop) setenv("XDG_CURRENT_DESKTOP", c.desktop, 1);
        else unsetenv("XDG_CURRENT_DESKTOP");
        settings.setTheme("Adwaita");
        Watcher watcher;
        ASSERT_EQ(watcher.next(), "watching");
        QtTrayHost host;
        const auto logo = CorvanelleLogo::menuBarImage(17);
        ASSERT_TRUE(logo);
        host.setButton({logo, "Capturing", "Capturing", false});
        ASSERT_EQ(watcher.next().rfind("registered :", 0), 0u);
        watcher.next();  // its tooltip
        watcher.next();  // its menu
        settings.setTheme(c.theme);
        // The item is drawn again once the theme's change has come.
        auto expected = [&] {
            return (standingOn(watcher, lightPanel) >= logoPixels) == c.lightStandsOut &&
                   (standingOn(watcher, darkPanel) >= logoPixels) == c.darkStandsOut;
        };
        EXPECT_TRUE(test::waitFor(expected)) << "on light " << standingOn(watcher, lightPanel) << ", on dark "
                                             << standingOn(watcher, darkPanel);
    }
    unsetenv("XDG_CURRENT_DESKTOP");
}

// The desktop's tray comes after the application (a login's autostart order), and comes again
// after it ended: the item registers with each, and each reads its menu.
TEST(Tray, theItemRegistersWithEachWatcherThatComes) {
    QtTrayHost host;
    int openings = 0;
    host.setClickHandler([&](bool) -> std::optional<std::vector<TrayMenuItem>> { return menuOf(++openings); });
    host.setButton({std::nullopt, "Capturing", "Capturing", false});
    EXPECT_FALSE(host.isAvailable()) << "no watcher yet";
    for (int watcherStarted = 1; watcherStarted <= 2; ++watcherStarted) {
        SCOPED_TRACE("watcher " + std::to_string(watcherStarted));
        Watcher watcher;
        ASSERT_EQ(watcher.next(), "watching");
        const auto registered = watcher.next();
        EXPECT_EQ(registered.rfind("registered :", 0), 0u) << registered;
        EXPECT_EQ(watcher.next(), "tooltip Capturing");
        const std::string menu = watcher.next();
        EXPECT_EQ(menu, "menu Capturing (disabled)|-|Pause Capture|Opened " + std::to_string(openings) +
                            " times|-|Quit corvan-daxel");
        EXPECT_TRUE(host.isAvailable());
    }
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

    const XfceApplication started("tray-on-xfce-panel");
    ASSERT_GT(started.pid, 0);
    const pid_t app = started.pid;
    const std::filesystem::path& work = started.work;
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

    auto shows = [&](const char* picture, bool darkPanel) { return showsOnPanel(x, *panel, app, picture, darkPanel); };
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

// GNOME Flashback's session with Xfce's panel as the host of its tray (metacity's users do so):
// the item's ink follows the panel that hosts it, in the panel's dark mode and out of it.
TEST(TrayOnXfcePanel, underGnomeFlashbackTheLogoFollowsTheHostingPanelsDarkMode) {
    const char* panelAsked = std::getenv("DAXEL_DESKTOP_PANEL");
    ASSERT_TRUE(panelAsked && std::string(panelAsked) == "xfce4-panel")
        << "run under with-desktop.sh with DAXEL_DESKTOP_PANEL=xfce4-panel";
    desktoptests::XSettingsManager settings;
    settings.setTheme("Adwaita");
    settings.manage();
    test::XConnection x;
    std::optional<QRect> panel;
    ASSERT_TRUE(desktoptests::eventually([&] { return (panel = panelPlace(x)).has_value(); }, 20));
    EXPECT_EQ(QtTrayHost::hostingPanel(), "xfce4-panel");

    const XfceApplication started("tray-under-flashback", "GNOME-Flashback:GNOME");
    ASSERT_GT(started.pid, 0);
    ASSERT_TRUE(desktoptests::eventually(panelHoldsAnItem, 60)) << test::fileText(started.work / "app.log");
    for (const bool on : {true, false}) {
        ASSERT_EQ(std::system((std::string("xfconf-query -c xfce4-panel -p /panels/dark-mode -s ") + (on ? "true" : "false"))
                                  .c_str()),
                  0);
        ASSERT_EQ(std::system("xfce4-panel --restart"), 0);
        const PanelLook look =
            showsOnPanel(x, *panel, started.pid, on ? "tray-under-flashback-dark-mode" : "tray-under-flashback-light", on);
        EXPECT_GE(look.inkContrast(), 3.0) << look.said();
    }
}

/// Whether the session bus has an owner for `name`.
bool nameOwned(const char* name) {
    return std::system((std::string("gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
                                     "--method org.freedesktop.DBus.NameHasOwner ") +
                        name + " 2>/dev/null | grep -q true")
                           .c_str()) == 0;
}

// Debian's Xfce as it first starts: the panel's dark mode on and the xsettings theme "Xfce", which
// has no GTK 3 style sheet (only a GTK 2 one), so the panel draws light Adwaita; and the panel
// started after the application, as a login's autostart may order them. The item registers with
// the panel's watcher when it comes and stands out on the light panel.
TEST(TrayOnXfcePanel, theLogoStandsOutOnDebiansDefaultPanelThatComesAfterTheApplication) {
    const char* panelAsked = std::getenv("DAXEL_DESKTOP_PANEL");
    ASSERT_TRUE(panelAsked && std::string(panelAsked) == "xfce4-panel")
        << "run under with-desktop.sh with DAXEL_DESKTOP_PANEL=xfce4-panel";
    const std::filesystem::path gtk2Only = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "themes/Xfce/gtk-2.0";
    std::filesystem::create_directories(gtk2Only);
    std::fclose(std::fopen((gtk2Only / "gtkrc").c_str(), "w"));
    desktoptests::XSettingsManager settings;
    settings.setTheme("Xfce");
    settings.manage();
    ASSERT_EQ(std::system("xfconf-query -c xfce4-panel -p /panels/dark-mode -s true"), 0);
    ASSERT_EQ(std::system("xfce4-panel --quit"), 0);
    ASSERT_TRUE(desktoptests::eventually([] { return !nameOwned("org.kde.StatusNotifierWatcher"); }, 20));

    const XfceApplication started("tray-on-xfce-panel-later");
    ASSERT_GT(started.pid, 0);
    const pid_t app = started.pid;
    const std::filesystem::path& work = started.work;
    test::XConnection x;
    // The application is up once its first window shows.
    ASSERT_TRUE(desktoptests::eventually([&] { return !windowsOf(x, app).isEmpty(); }, 60)) << test::fileText(work / "app.log");

    QProcess panelProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("NO_AT_BRIDGE", "1");
    panelProcess.setProcessEnvironment(environment);
    panelProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    panelProcess.start("xfce4-panel", {"--disable-wm-check"});
    ASSERT_TRUE(panelProcess.waitForStarted());
    struct Quit {
        QProcess& panel;
        ~Quit() {
            std::system("xfce4-panel --quit");
            if (!panel.waitForFinished(5000)) panel.kill();
        }
    } quit{panelProcess};
    std::optional<QRect> panel;
    ASSERT_TRUE(desktoptests::eventually([&] { return (panel = panelPlace(x)).has_value(); }, 30));
    ASSERT_TRUE(desktoptests::eventually(panelHoldsAnItem, 30)) << test::fileText(work / "app.log");
    const PanelLook look = showsOnPanel(x, *panel, app, "tray-on-debian-default-xfce-panel", false);
    EXPECT_GT(luminance(look.background), 0.8) << look.said();
    ASSERT_EQ(std::system("xfconf-query -c xfce4-panel -p /panels/dark-mode -s false"), 0);
}
