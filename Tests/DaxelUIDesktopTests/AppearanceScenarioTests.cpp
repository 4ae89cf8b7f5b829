// The application itself following the desktop's appearance while it runs, seen from outside it.
// The desktop's settings live in the run's own dconf database (with-desktop.sh), and the test
// changes them with gsettings as the desktop's settings program would; the application, started
// once, follows without a restart:
// - its windows' pixels on screen: the main window turns dark with "prefer-dark" and light again
//   with "default", while the panel and the chat window draw dark in either scheme;
// - its Appearance pane, read over the accessibility bus, reads the scheme, Reduce motion
//   (animations off) and Increase contrast (the high-contrast switch) as they change, and the
//   main window draws its cards' borders stronger while high contrast is on.
// Without the desktop's schema or without dconf, the application still starts, in the light
// scheme of its palette.
#include "DaxelUIDesktopTests/AccessibilityDriver.hpp"
#include "DaxelUIDesktopTests/ApplicationScenario.hpp"
#include "DaxelUIDesktopTests/DesktopTestSupport.hpp"
#include "DaxelUIDesktopTests/XConnection.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QScreen>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace daxel;
using namespace daxel::test;
namespace fs = std::filesystem;

namespace {

// The chat window's chord is Ctrl+Shift+O (evdev 24).
constexpr uint16_t chatWindowKey = 24;
const std::string interfaceSchema = "org.gnome.desktop.interface", a11ySchema = "org.gnome.desktop.a11y.interface";

/// Changes one of the desktop's settings as its settings program does; true when gsettings took it.
bool setDesktop(const std::string& schema, const std::string& key, const std::string& value) {
    return std::system(("gsettings set " + schema + " " + key + " \"" + value + "\"").c_str()) == 0;
}

/// The desktop as a fresh one is set: light, animations on, no high contrast.
void resetDesktop() {
    std::system(("gsettings reset " + interfaceSchema + " color-scheme").c_str());
    std::system(("gsettings reset " + interfaceSchema + " enable-animations").c_str());
    std::system(("gsettings reset " + a11ySchema + " high-contrast").c_str());
}

/// What a test needs of the run's desktop before it changes its settings: dconf as the backend,
/// its database in the run's own configuration folder. Empty when so; otherwise why not.
std::string privateDconf() {
    const char* backend = std::getenv("GSETTINGS_BACKEND");
    if (!backend || std::string(backend) != "dconf")
        return "the test desktop keeps its settings in memory: dconf-service and dconf-gsettings-backend are "
               "missing (scripts/install-deps installs them)";
    const char* work = std::getenv("DAXEL_DESKTOP_WORK");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (!work || !config || !std::string(config).starts_with(std::string(work) + "/"))
        return std::string("the configuration folder ") + (config ? config : "(unset)") +
               " is not the run's own: dconf would write the user's database";
    return {};
}

/// One top-level window of a program on screen, as the X server has it.
struct ShownWindow {
    std::string title;
    QRect place;
};

/// The program's mapped windows (those carrying its process id), the window manager's frames
/// left out, bottom first (the server lists children in their stacking order).
std::vector<ShownWindow> windowsOf(XConnection& x, pid_t pid) {
    std::vector<ShownWindow> out;
    const xcb_atom_t pidAtom = x.atom("_NET_WM_PID"), nameAtom = x.atom("_NET_WM_NAME");
    std::function<void(xcb_window_t, int)> walk = [&](xcb_window_t window, int depth) {
        for (const xcb_window_t child : x.children(window)) {
            if (!x.viewable(child)) continue;
            const auto owner = x.property(child, pidAtom, XCB_ATOM_CARDINAL);
            if (!owner.empty() && static_cast<pid_t>(owner[0]) == pid)
                out.push_back({x.text(child, nameAtom), x.geometry(child)});
            else if (depth < 3)
                walk(child, depth + 1);  // a frame of the window manager holds its client
        }
    };
    walk(x.root, 0);
    return out;
}

std::string describe(const std::vector<ShownWindow>& windows) {
    std::string out;
    for (const auto& w : windows)
        out += "\"" + w.title + "\" at " + std::to_string(w.place.x()) + "," + std::to_string(w.place.y()) + " " +
               std::to_string(w.place.width()) + "x" + std::to_string(w.place.height()) + "\n";
    return out;
}

/// The median lightness (0–1) of the screen's pixels in `area`; none when it holds no pixels.
std::optional<double> medianLightness(const QImage& screen, const QRegion& area) {
    std::vector<double> values;
    for (const QRect& r : area)
        for (int y = r.top(); y <= r.bottom(); y += 2)
            for (int x = r.left(); x <= r.right(); x += 2)
                if (screen.rect().contains(x, y)) values.push_back(QColor(screen.pixel(x, y)).lightnessF());
    if (values.empty()) return std::nullopt;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

enum class Shade { dark, light, between, unseen };

std::string shadeName(Shade shade) {
    switch (shade) {
        case Shade::dark: return "dark";
        case Shade::light: return "light";
        case Shade::between: return "neither dark nor light";
        case Shade::unseen: return "not on screen";
    }
    return {};
}

/// How the application's three windows look on screen now, each judged by the part of it that
/// no window above it covers.
struct Looks {
    Shade main = Shade::unseen, chat = Shade::unseen, panel = Shade::unseen;
    std::string windows;
    QImage screen;
    QRegion mainArea;  ///< the main window's part judged
};

Looks look(XConnection& x, pid_t app) {
    Looks looks;
    QCoreApplication::processEvents();
    looks.screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const auto windows = windowsOf(x, app);
    looks.windows = describe(windows);
    const auto visible = [&](std::size_t index) {
        // The window's inside: its edges may hold a border or a shadow of either shade.
        QRegion own(windows[index].place.adjusted(6, 6, -6, -6));
        for (std::size_t above = index + 1; above < windows.size(); ++above) own -= windows[above].place;
        return own;
    };
    const auto shade = [&](std::size_t index) {
        const auto lightness = medianLightness(looks.screen, visible(index));
        if (!lightness) return Shade::unseen;
        return *lightness < 0.3 ? Shade::dark : *lightness > 0.7 ? Shade::light : Shade::between;
    };
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const ShownWindow& w = windows[i];
        if (w.title == "Daxel Chat") looks.chat = shade(i);
        // The panel stands at the top of the screen, narrower than the screen.
        else if (w.place.top() <= 2 && w.place.width() < 1000 && w.place.height() < 400) looks.panel = shade(i);
        // The main window is the largest of the others.
        else if (w.place.width() >= 800 && w.place.height() >= 500) {
            looks.main = shade(i);
            looks.mainArea = visible(i);
        }
    }
    return looks;
}

/// Waits until the three windows look so (a change of the setting reaches the application, which
/// draws anew, within moments); the last looks, saved as `picture` in the test output.
Looks waitForLooks(XConnection& x, pid_t app, Shade main, Shade chat, Shade panel, const std::string& picture) {
    Looks last;
    desktoptests::eventually(
        [&] {
            last = look(x, app);
            return last.main == main && last.chat == chat && last.panel == panel;
        },
        30);
    last.screen.save(QString::fromStdString(outputDir() + "/" + picture + ".png"), "PNG");
    return last;
}

/// The pixels of `area` that differ between two pictures of the screen: how many, and the
/// smallest rectangle that holds them.
struct Difference {
    int pixels = 0;
    QRect bounds;
};

Difference difference(const QImage& one, const QImage& other, const QRegion& area) {
    Difference found;
    for (const QRect& r : area)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (one.rect().contains(x, y) && other.rect().contains(x, y) && one.pixel(x, y) != other.pixel(x, y)) {
                    ++found.pixels;
                    found.bounds |= QRect(x, y, 1, 1);
                }
    return found;
}

int differingPixels(const QImage& one, const QImage& other, const QRegion& area) {
    return difference(one, other, area).pixels;
}

/// The looks once two pictures a quarter of a second apart show the main window alike below the
/// top of the screen, where the panel opens its notices (ten seconds at most).
Looks settledLook(XConnection& x, pid_t app) {
    Looks last = look(x, app);
    desktoptests::eventually(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            Looks next = look(x, app);
            const QRegion compared = next.mainArea - QRect(0, 0, next.screen.width(), 60);
            const bool still = next.mainArea == last.mainArea && differingPixels(last.screen, next.screen, compared) == 0;
            last = std::move(next);
            return still;
        },
        10);
    return last;
}

std::string rectText(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," +
           std::to_string(r.y());
}

std::string lookedAs(const Looks& looks) {
    return "main window " + shadeName(looks.main) + ", chat window " + shadeName(looks.chat) + ", panel " +
           shadeName(looks.panel) + "\n" + looks.windows;
}

/// Opens Settings › Appearance in the shown main window.
bool openAppearancePane(ApplicationUser& user) {
    return desktoptests::eventually([&] { return user.driver.click("Settings"); }, 60) &&
           desktoptests::eventually([&] { return user.driver.click("Appearance", "push button"); }, 20) &&
           user.shows("Appearance Light", "label", 20);
}

}  // namespace

TEST(AppearanceScenarioUnderOpenbox, theMainWindowTurnsDarkAndBackWithTheDesktopWhileThePanelAndChatStayDark) {
    const std::string why = privateDconf();
    ASSERT_TRUE(why.empty()) << why;
    resetDesktop();
    struct Reset {
        ~Reset() { resetDesktop(); }
    } reset;
    ASSERT_TRUE(enableAccessibility());
    const fs::path data = scenarioDataFolder("appearance-scenario", "");
    ASSERT_FALSE(data.empty());
    const fs::path work = data.parent_path();
    RunningApplication app(data, work / "app.log");
    ASSERT_TRUE(app.shown()) << app.output();
    ASSERT_TRUE(reopen(data, work / "app-second.log")) << fileText(work / "app-second.log");
    ApplicationUser user(app.pid);
    ASSERT_TRUE(openAppearancePane(user)) << user.driver.dump() << app.output();
    ASSERT_TRUE(desktoptests::eventually(
        [&] {
            if (user.driver.find("Message Daxel")) return true;
            user.keyboard.chord({test::evdev::leftCtrl, test::evdev::leftShift, chatWindowKey});
            user.keyboard.sync();
            return desktoptests::eventually([&] { return user.driver.find("Message Daxel").has_value(); }, 2);
        },
        40))
        << user.driver.dump();

    XConnection x;
    Looks looks = waitForLooks(x, app.pid, Shade::light, Shade::dark, Shade::dark, "appearance-light");
    EXPECT_EQ(looks.main, Shade::light) << lookedAs(looks);
    EXPECT_EQ(looks.chat, Shade::dark) << lookedAs(looks);
    EXPECT_EQ(looks.panel, Shade::dark) << lookedAs(looks);

    ASSERT_TRUE(setDesktop(interfaceSchema, "color-scheme", "prefer-dark"));
    // Written to the run's own database.
    EXPECT_TRUE(fs::exists(fs::path(std::getenv("XDG_CONFIG_HOME")) / "dconf" / "user"));
    looks = waitForLooks(x, app.pid, Shade::dark, Shade::dark, Shade::dark, "appearance-dark");
    EXPECT_EQ(looks.main, Shade::dark) << lookedAs(looks);
    EXPECT_EQ(looks.chat, Shade::dark) << lookedAs(looks);
    EXPECT_EQ(looks.panel, Shade::dark) << lookedAs(looks);
    EXPECT_TRUE(user.shows("Appearance Dark", "label")) << user.driver.dump();

    // Motion and contrast are read as they change too.
    ASSERT_TRUE(setDesktop(interfaceSchema, "enable-animations", "false"));
    EXPECT_TRUE(user.shows("Reduce motion On: cross-fades instead of movement", "label")) << user.driver.dump();
    ASSERT_TRUE(setDesktop(interfaceSchema, "enable-animations", "true"));
    EXPECT_TRUE(user.shows("Reduce motion Off", "label")) << user.driver.dump();
    // With high contrast the main window's cards take stronger borders, and give them back when
    // it goes off. The pane's own row changes its text meanwhile, and the panel at the top of the
    // screen may open a notice over the window: neither is judged.
    // The picture to compare with is taken once the window holds still: the motion row has just
    // changed its text, and the frame that draws it can come after the accessible name.
    const Looks before = settledLook(x, app.pid);
    QRegion judged = before.mainArea - QRect(0, 0, before.screen.width(), 60);
    if (const auto row = user.driver.find("Increase contrast Off", "label")) judged -= row->adjusted(-4, -4, 4, 4);
    ASSERT_TRUE(setDesktop(a11ySchema, "high-contrast", "true"));
    EXPECT_TRUE(user.shows("Increase contrast On: stronger text and borders", "label")) << user.driver.dump();
    if (const auto row = user.driver.find("Increase contrast On: stronger text and borders", "label"))
        judged -= row->adjusted(-4, -4, 4, 4);
    int changed = 0;
    EXPECT_TRUE(desktoptests::eventually(
        [&] { return (changed = differingPixels(before.screen, look(x, app.pid).screen, judged)) > 0; }, 20));
    look(x, app.pid).screen.save(QString::fromStdString(outputDir() + "/appearance-dark-high-contrast.png"), "PNG");
    ASSERT_TRUE(setDesktop(a11ySchema, "high-contrast", "false"));
    EXPECT_TRUE(user.shows("Increase contrast Off", "label")) << user.driver.dump();
    QImage after;
    const bool givenBack = desktoptests::eventually(
        [&] {
            after = look(x, app.pid).screen;
            return (changed = differingPixels(before.screen, after, judged)) == 0;
        },
        20);
    if (!givenBack) {
        before.screen.save(QString::fromStdString(outputDir() + "/appearance-contrast-before.png"), "PNG");
        after.save(QString::fromStdString(outputDir() + "/appearance-contrast-after.png"), "PNG");
    }
    EXPECT_TRUE(givenBack) << changed << " pixels of the main window still differ, within "
                           << rectText(difference(before.screen, after, judged).bounds);

    ASSERT_TRUE(setDesktop(interfaceSchema, "color-scheme", "default"));
    looks = waitForLooks(x, app.pid, Shade::light, Shade::dark, Shade::dark, "appearance-light-again");
    EXPECT_EQ(looks.main, Shade::light) << lookedAs(looks);
    EXPECT_EQ(looks.chat, Shade::dark) << lookedAs(looks);
    EXPECT_EQ(looks.panel, Shade::dark) << lookedAs(looks);
    EXPECT_TRUE(user.shows("Appearance Light", "label")) << user.driver.dump();

    // The same process all along.
    EXPECT_EQ(::waitpid(app.pid, nullptr, WNOHANG), 0) << app.output();
}

TEST(AppearanceScenarioUnderOpenbox, withoutTheDesktopsSchemaOrDconfTheApplicationStartsInItsPalettesLightScheme) {
    ASSERT_TRUE(privateDconf().empty()) << privateDconf();
    resetDesktop();
    struct Reset {
        ~Reset() { resetDesktop(); }
    } reset;
    // The desktop asks for dark, which the application cannot read either way.
    ASSERT_TRUE(setDesktop(interfaceSchema, "color-scheme", "prefer-dark"));
    ASSERT_TRUE(enableAccessibility());
    const fs::path empty = fs::path(outputDir()) / "appearance-no-schemas";
    fs::create_directories(empty);
    const struct {
        std::string machine;
        std::map<std::string, std::string> environment;
    } machines[] = {
        // No schema installed: the data folders hold no glib-2.0/schemas.
        {"no-schema", {{"XDG_DATA_DIRS", empty.string()}}},
        // No dconf: GLib keeps the settings in memory, at their defaults.
        {"no-dconf", {{"GSETTINGS_BACKEND", "memory"}}},
    };
    for (const auto& [machine, environment] : machines) {
        SCOPED_TRACE(machine);
        const fs::path data = scenarioDataFolder("appearance-" + machine, "");
        ASSERT_FALSE(data.empty());
        const fs::path work = data.parent_path();
        const pid_t pid = startApplication(data, work / "app.log", environment);
        ASSERT_GT(pid, 0);
        struct Stop {
            pid_t pid;
            ~Stop() { stopProgram(pid); }
        } stop{pid};
        const fs::path log = work / "app.log";
        ASSERT_TRUE(desktoptests::eventually([&] { return fileText(log).find("shown, ") != std::string::npos; }, 60))
            << fileText(log);
        ASSERT_TRUE(reopen(data, work / "app-second.log")) << fileText(work / "app-second.log");
        ApplicationUser user(pid);
        EXPECT_TRUE(openAppearancePane(user)) << user.driver.dump() << fileText(work / "app.log");
        XConnection x;
        const Looks looks = waitForLooks(x, pid, Shade::light, Shade::unseen, Shade::dark, "appearance-" + machine);
        EXPECT_EQ(looks.main, Shade::light) << lookedAs(looks);
        EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << fileText(work / "app.log");
    }
}
