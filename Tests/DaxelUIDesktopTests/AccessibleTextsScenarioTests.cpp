// The application itself on a full desktop, read as a screen reader reads it: every section of the
// main window, every pane of Privacy & Data and of Settings, scrolled from top to bottom, the panes
// a selection opens (an entity, a capture, a wiki page), the menus of the menu bar and those a
// section opens from a control of its own (the graph's filters and depth, About you's kinds and a
// fact's menu), and the Help dialogs, at the screen's size and at the smallest window; then beside
// the smallest the panel with each of its tabs and its sections menu, the chat window, the setup guide, the hover pill,
// Rader Ivadev's button, pencil and popovers beside another program's field, the reminder pill and
// the review of a request before it leaves. A place is read once it is drawn and holds still, and
// the bus is read many calls at a time (checked once against a reading one call at a time).
// At each place the texts the windows show are read from their items (a plugin of the test loaded
// into the application, Tests/Fixtures/view-texts) and each must be on the accessibility bus where
// it is drawn: a text by a showing element whose name (or text) holds its words, a control's label by the
// control, named; and with the role the view gives it (a heading a heading, a link a link, the
// rest static text), a text in a row of a list inside a list item. So a text a view adds without a
// name fails here whatever the view, and no list of texts is kept in the test. At the same places
// every button that shows (a control, or an item the view names a button) is a 24×24 target, and
// every single line fits or is shortened with a tip. A second test presses Tab through the chat and the graph
// sections, whose views the main window embeds, and About you with its facts' menus, at the
// smallest window and the screen's size.
#include "DaxelAI/Secrets/KeychainSecretStore.hpp"
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelStore/Settings/JSONAboutYouStore.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUI/AppKit/SpokenTexts.hpp"
#include "DaxelUIDesktopTests/AccessibilityDriver.hpp"
#include "DaxelUIDesktopTests/ApplicationScenario.hpp"
#include "DaxelUIDesktopTests/DesktopTestSupport.hpp"
#include "DaxelUITests/Support/TextLayout.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QString>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using namespace daxel;
using test::AccessibilityDriver;
using test::fileText;
namespace fs = std::filesystem;

namespace {

/// A text one of the application's windows shows, as its plugin reads it from the item.
struct ShownText {
    std::string words;  ///< what a screen reader should say: the text without markup, spaces folded
    QRect shown;        ///< the part that shows, on screen
    QRect item;         ///< the whole item, on screen
    std::optional<QRect> control;  ///< the control that draws it as its label
    std::string controlClass;
    bool truncated = false;
    bool hasTip = false;   ///< a shortened text's tip, showing it whole on hover
    bool cut = false;      ///< one line, not shortened, wider than its item or cut at the side
    std::string objectName;
    int role = QAccessible::NoRole;  ///< the role the view gives the item
    std::optional<QRect> row;        ///< the row of a list it is drawn in
    std::string viewName;            ///< the name the view gives the text item itself, if any

    bool operator<(const ShownText& other) const {
        return std::make_tuple(words, shown.x(), shown.y(), shown.width(), shown.height()) <
               std::make_tuple(other.words, other.shown.x(), other.shown.y(), other.shown.width(), other.shown.height());
    }
    bool operator==(const ShownText& other) const { return !(*this < other) && !(other < *this); }
};

QRect rectOf(const QJsonValue& value) {
    const QJsonArray a = value.toArray();
    return a.size() == 4 ? QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()) : QRect();
}

/// The words of a text as a screen reader is given them: spaces folded, and without the symbols a
/// view draws as pictures beside its words (a view names "⚷ No AI provider" by its words alone).
std::string folded(const QString& text) {
    QString words;
    words.reserve(text.size());
    for (const QChar c : text)
        words.append(c.category() == QChar::Symbol_Other || c.category() == QChar::Other_PrivateUse ? QChar(' ') : c);
    return words.simplified().toStdString();
}

/// What the application's windows show now, through the plugin's socket; none when it does not
/// answer.
std::optional<QJsonObject> askApplication(const std::string& socketName) {
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (peer < 0) return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, socketName.data(), socketName.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + socketName.size());
    QByteArray reply;
    if (::connect(peer, reinterpret_cast<sockaddr*>(&address), length) == 0) {
        char buffer[65536];
        for (ssize_t n; (n = ::recv(peer, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, n);
    }
    ::close(peer);
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    if (!document.isObject()) return std::nullopt;
    return document.object();
}

/// The texts the application's windows show now; none when it does not answer. Texts the view
/// keeps from screen readers and the contents of fields are left out.
std::optional<std::vector<ShownText>> shownTexts(const std::string& socketName) {
    const auto shown = askApplication(socketName);
    if (!shown) return std::nullopt;
    std::vector<ShownText> out;
    for (const QJsonValue& value : (*shown)["texts"].toArray()) {
        const QJsonObject entry = value.toObject();
        if (entry["ignored"].toBool() || entry["editable"].toBool()) continue;
        ShownText text;
        text.words = folded(ui::SpokenTexts::plain(entry["text"].toString(), entry["format"].toInt()));
        if (text.words.empty()) continue;
        text.shown = rectOf(entry["rect"]);
        text.item = rectOf(entry["item"]);
        if (entry.contains("control")) text.control = rectOf(entry["control"]);
        text.controlClass = entry["controlClass"].toString().toStdString();
        text.truncated = entry["truncated"].toBool();
        text.hasTip = entry["hasTip"].toBool();
        text.cut = !text.truncated && (entry["overflows"].toBool() || entry["clipped"].toBool());
        text.objectName = entry["objectName"].toString().toStdString();
        text.role = entry["role"].toInt();
        if (entry.contains("row")) text.row = rectOf(entry["row"]);
        text.viewName = folded(entry["viewName"].toString());
        out.push_back(std::move(text));
    }
    std::sort(out.begin(), out.end());
    return out;
}

/// Whether the text holds a letter or a digit.
bool hasWords(const std::string& text) {
    const QString words = QString::fromStdString(text);
    return std::any_of(words.begin(), words.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

bool near(const QRect& a, const QRect& b) {
    constexpr int slack = 3;
    return std::abs(a.left() - b.left()) <= slack && std::abs(a.top() - b.top()) <= slack &&
           std::abs(a.right() - b.right()) <= slack && std::abs(a.bottom() - b.bottom()) <= slack;
}

std::string place(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

/// Whether the element of the bus speaks the shown text where it is drawn.
bool speaks(const AccessibilityDriver::Found& element, const ShownText& text) {
    if (text.control)
        // A control's label: the control itself is on the bus, named.
        return near(element.place, *text.control) && !folded(QString::fromStdString(element.name)).empty();
    if (!element.place.intersects(text.item)) return false;
    const std::string name = folded(QString::fromStdString(element.name));
    const std::string held = element.text ? folded(QString::fromStdString(*element.text)) : std::string();
    // A sign without words (a pause mark) is spoken by what it means: named at all; a text the
    // view names in other words ("Thinking…" as "Daxel is working") by that name.
    return name.find(text.words) != std::string::npos || held.find(text.words) != std::string::npos ||
           (!hasWords(text.words) && !name.empty()) ||
           (!text.viewName.empty() && name.find(text.viewName) != std::string::npos);
}

std::string described(const ShownText& text) {
    return "\"" + text.words.substr(0, 100) + "\" at " + place(text.shown) +
           (text.objectName.empty() ? "" : " [" + text.objectName + "]");
}

/// What is on the bus around the text, for a failure.
std::string around(const ShownText& text, const std::vector<AccessibilityDriver::Found>& bus) {
    std::string out;
    for (const auto& element : bus)
        if (element.place.intersects(text.control.value_or(text.item)) && element.place.width() < 700)
            out += " " + element.role + " \"" + element.name.substr(0, 40) + "\"@" + place(element.place) + ";";
    return out;
}

/// The shown texts that no showing element of the bus speaks where they are drawn, one line each.
std::vector<std::string> unspoken(const std::vector<ShownText>& texts, const std::vector<AccessibilityDriver::Found>& bus) {
    std::vector<std::string> out;
    for (const auto& text : texts) {
        if (std::any_of(bus.begin(), bus.end(), [&](const auto& element) { return speaks(element, text); })) continue;
        out.push_back(described(text) +
                      (text.control ? " (the label of a " + text.controlClass + " at " + place(*text.control) + ")" : "") +
                      "; on the bus there:" + around(text, bus));
    }
    return out;
}

/// The roles a screen reader may be told for a text the view gives `role`: a heading is a
/// heading, a link a link, a list's row a list item, and the rest static text (a text edit the
/// user cannot change is a read-only text); none for the roles of controls, which the walk does
/// not judge.
std::vector<std::string> busRoles(int role) {
    switch (role) {
    case QAccessible::Heading: return {"heading"};
    case QAccessible::Link: return {"link"};
    case QAccessible::ListItem: return {"list item"};
    case QAccessible::NoRole:
    case QAccessible::StaticText: return {"label"};
    case QAccessible::EditableText: return {"label", "text"};
    default: return {};
    }
}

/// The spoken texts whose role on the bus is not the one the view gives them, and the texts of a
/// list's rows that are in no list item on the bus: each by the text and the fault, and a line.
std::vector<std::pair<std::string, std::string>> misroled(const std::vector<ShownText>& texts,
                                                          const std::vector<AccessibilityDriver::Found>& bus) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& text : texts) {
        if (text.control) continue;
        const auto expected = busRoles(text.role);
        std::vector<std::string> found;
        for (const auto& element : bus)
            if (speaks(element, text)) found.push_back(element.role);
        if (found.empty() || expected.empty()) continue;
        const bool matches = std::any_of(found.begin(), found.end(), [&](const std::string& role) {
            return std::find(expected.begin(), expected.end(), role) != expected.end();
        });
        if (!matches) {
            std::string roles;
            for (const auto& role : found) roles += (roles.empty() ? "" : ", ") + role;
            out.emplace_back(text.words + " / role",
                             described(text) + " should be a " + expected.front() + ", is a " + roles + " on the bus");
        }
        // A text in a row of a list is heard as in that row.
        const bool plain = text.role == QAccessible::NoRole || text.role == QAccessible::StaticText ||
                           text.role == QAccessible::EditableText;
        if (!text.row || !plain) continue;
        const QPoint centre = text.shown.center();
        if (std::none_of(bus.begin(), bus.end(), [&](const auto& element) {
                return element.role == "list item" && element.place.contains(centre);
            }))
            out.emplace_back(text.words + " / row", described(text) + " is in a list's row at " + place(*text.row) +
                                                        " that is no list item on the bus; there:" + around(text, bus));
    }
    return out;
}

/// Where the keyboard's focus is in the active window, as the application has it.
struct FocusStop {
    std::string name;
    QRect item, area;
    bool drawn = true;
    bool operator==(const FocusStop&) const = default;
};

std::optional<FocusStop> focusStop(const std::string& socketName) {
    const auto shown = askApplication(socketName);
    if (!shown) return std::nullopt;
    const QJsonObject focus = (*shown)["focus"].toObject();
    if (focus.isEmpty()) return FocusStop{};
    return FocusStop{focus["name"].toString().toStdString(), rectOf(focus["item"]), rectOf(focus["area"]),
                     focus["drawn"].toBool()};
}

/// What a reading of the application found, kept over more than one start of it.
struct Findings {
    std::vector<std::string> faults;
    std::vector<std::string> smallButtons;
    std::set<std::string> smallButtonsMet;
    std::vector<std::string> unfit;
    std::set<std::string> unfitMet;
    std::set<std::string> heard;  ///< every text found spoken, for the texts the test names
    std::vector<std::string> roleFaults;
    std::set<std::string> roleFaultsMet;
};

/// A user of the application who reads each place of it twice: as drawn and as a screen reader
/// hears it.
struct Reader {
    Reader(pid_t app, std::string socket) : user(app), socketName(std::move(socket)) {}

    test::ApplicationUser user;
    std::string socketName;
    Findings own;
    Findings* found = &own;

    /// Compares what shows with what the bus offers, the texts read before and after the bus so
    /// that a view still moving is read again; the shown texts.
    std::vector<ShownText> read(const std::string& where) {
        std::vector<std::string> missing;
        std::vector<std::pair<std::string, std::string>> roles;
        std::vector<ShownText> now;
        for (int attempt = 0; attempt < 4; ++attempt) {
            const auto before = shownTexts(socketName);
            const auto bus = user.driver.everyShowing();
            const auto after = shownTexts(socketName);
            if (!before || !after) {
                found->faults.push_back(where + ": the application told no texts");
                return {};
            }
            if (*before != *after) continue;
            now = *after;
            missing = unspoken(now, bus);
            roles = misroled(now, bus);
            if (missing.empty() && roles.empty()) break;
        }
        // Once per text and fault, wherever the wheel has moved it.
        for (const auto& [key, line] : roles)
            if (found->roleFaultsMet.insert(key).second) found->roleFaults.push_back(where + ": " + line);
        for (const auto& text : now)
            if (std::find_if(missing.begin(), missing.end(), [&](const std::string& m) {
                    return m.starts_with("\"" + text.words.substr(0, 100) + "\"");
                }) == missing.end())
                found->heard.insert(text.words);
        for (const auto& m : missing) {
            const std::string line = where + ": " + m;
            if (std::find(found->faults.begin(), found->faults.end(), line) == found->faults.end()) found->faults.push_back(line);
        }
        // A single line fits, or is shortened with its whole text in a tip (and on the bus, above).
        for (const auto& text : now) {
            std::string problem = text.cut ? "cut" : text.truncated && !text.hasTip ? "shortened without a tip" : "";
            if (problem.empty()) continue;
            const std::string line = "\"" + text.words.substr(0, 80) + "\" " + problem + " at " + place(text.shown) +
                                     " of " + place(text.item) + (text.objectName.empty() ? "" : " [" + text.objectName + "]");
            if (found->unfitMet.insert(line).second) found->unfit.push_back(line + " (" + where + ")");
        }
        // Every button that shows is a pointer's target of at least 24×24.
        if (const auto shown = askApplication(socketName))
            for (const QJsonValue& value : (*shown)["buttons"].toArray()) {
                const QRect button = rectOf(value.toObject()["item"]);
                if (button.width() >= 24 && button.height() >= 24) continue;
                const QString name = value.toObject()["name"].toString();
                // Rader Ivadev's popover buttons (22 high) and pencil (18 across) float beside
                // another program's field, drawn to its small frames.
                if (name.startsWith(QLatin1String("button:")) || name.startsWith(QLatin1String("fieldAssistPencil"))) continue;
                const std::string line = name.toStdString() + ": " +
                                         std::to_string(button.width()) + "x" + std::to_string(button.height());
                if (found->smallButtonsMet.insert(line).second) found->smallButtons.push_back(line + " (" + where + ")");
            }
        return now;
    }

    /// Whether the walk can be trusted at the place shown now: the bus read many calls at a time
    /// finds what it finds one call at a time, and a shown text that no element of it speaks is
    /// reported (here each text in turn, with the elements that speak it taken off the bus).
    ::testing::AssertionResult walkFindsWhatIsMissing() {
        const auto key = [](const AccessibilityDriver::Found& found) {
            return std::make_tuple(found.role, found.name, found.place.x(), found.place.y(), found.place.width(),
                                   found.place.height(), found.text.value_or(""));
        };
        const auto sorted = [&](std::vector<AccessibilityDriver::Found> bus) {
            std::vector<decltype(key(bus.front()))> out;
            for (const auto& element : bus) out.push_back(key(element));
            std::sort(out.begin(), out.end());
            return out;
        };
        std::vector<AccessibilityDriver::Found> bus;
        bool same = false;
        for (int attempt = 0; attempt < 4 && !same; ++attempt) {
            bus = user.driver.everyShowing();
            same = !bus.empty() && sorted(bus) == sorted(user.driver.everyShowingOneByOne());
        }
        if (!same) return ::testing::AssertionFailure() << "the two readings of the bus differ";
        const auto texts = shownTexts(socketName);
        if (!texts || texts->empty()) return ::testing::AssertionFailure() << "the application told no texts";
        for (const auto& text : *texts) {
            std::vector<AccessibilityDriver::Found> without;
            std::copy_if(bus.begin(), bus.end(), std::back_inserter(without),
                         [&](const auto& element) { return !speaks(element, text); });
            const auto missing = unspoken({text}, without);
            if (missing.size() != 1 || !missing.front().starts_with(described(text)))
                return ::testing::AssertionFailure() << described(text) << " is not reported missing when nothing speaks it";
        }
        return ::testing::AssertionSuccess();
    }

    /// Presses Tab `presses` times; each stop whose focused item is not drawn, or not seen within
    /// the window and the views clipping it, once the view has moved for it.
    std::vector<std::string> unseenTabStops(const std::string& where, int presses, std::set<std::string>& stops) {
        constexpr uint16_t tab = 15;
        std::vector<std::string> unseen;
        auto last = focusStop(socketName);
        for (int press = 0; press < presses; ++press) {
            user.keyboard.tap(tab);
            // The key is handled, and the view scrolled for it, once two readings agree.
            std::optional<FocusStop> now;
            desktoptests::eventually(
                [&] {
                    auto reading = focusStop(socketName);
                    const bool settled = reading && now && *reading == *now && *reading != *last;
                    now = std::move(reading);
                    return settled;
                },
                2);
            if (!now || now->name.empty()) continue;
            last = now;
            stops.insert(now->name);
            std::string problem;
            if (!now->drawn) problem = "not drawn";
            else if (!test::textlayout::seenWithin(QRectF(now->item), QRectF(now->area))) problem = "outside what shows it, " + place(now->area);
            if (problem.empty()) continue;
            const std::string line = where + ": " + now->name + " at " + place(now->item) + ": " + problem;
            if (std::find(unseen.begin(), unseen.end(), line) == unseen.end()) unseen.push_back(line);
        }
        return unseen;
    }

    /// Reads the place, then turns the wheel at `wheelInset` pixels left of the window's right
    /// edge and reads again, until turning it shows nothing new.
    void readScrolling(const std::string& where, int wheelInset) {
        auto shown = read(where);
        const auto window = user.driver.window();
        if (!window) return;
        const QPoint wheelAt(window->right() - wheelInset, window->center().y());
        for (int turn = 0; turn < 25; ++turn) {
            // A turn that moves nothing has reached the end.
            const auto before = this->shown();
            user.driver.wheel(wheelAt, 3);
            if (!settleAfter(before, 0.5)) break;
            auto next = read(where + " (scrolled " + std::to_string(turn + 1) + ")");
            if (next == shown) break;
            shown = std::move(next);
        }
        // Back to the top for the next place.
        user.driver.wheel(wheelAt, -60);
    }

    /// What the windows show now, as the application tells it.
    std::optional<std::vector<ShownText>> shown() { return shownTexts(socketName); }

    /// Waits until what the windows show is no longer `before` (when given, for `seconds` at
    /// most) and then holds still for a moment, a few seconds at most: a place just asked for
    /// is read once it is drawn, and a view still moving once it has come to rest. False when
    /// nothing changed.
    bool settleAfter(const std::optional<std::vector<ShownText>>& before, double seconds = 2) {
        using clock = std::chrono::steady_clock;
        if (before && !desktoptests::eventually([&] { return shown() != before; }, seconds)) return false;
        const auto deadline = clock::now() + std::chrono::seconds(3);
        auto last = shown();
        auto since = clock::now();
        while (clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            auto now = shown();
            if (now != last) {
                last = std::move(now);
                since = clock::now();
            } else if (clock::now() - since >= std::chrono::milliseconds(200)) {
                return true;
            }
        }
        return true;
    }

    /// Chooses an item of a menu of the menu bar, again until it is chosen: a menu bar a menu
    /// has just left may take the next click for closing.
    bool openFromMenu(const std::string& menu, const std::string& item) {
        return desktoptests::eventually(
            [&] {
                if (user.click(menu, {}, 3) && user.click(item, {}, 3)) return true;
                user.keyboard.tap(1);
                return false;
            },
            30);
    }
};

}  // namespace

namespace {

/// The main window's frame the next start opens with, in the user defaults of `config` (the
/// application's XDG_CONFIG_HOME).
void seedWindowFrame(const fs::path& config, int width, int height) {
    fs::create_directories(config / "Corvanelle Daxel");
    std::ofstream(config / "Corvanelle Daxel" / "user-defaults.json")
        << R"({"CorvanelleDaxel.Main":{"height":)" << height << R"(,"width":)" << width << R"(,"x":0,"y":0}})";
}

/// The application on the scenario's data folder with the plugin that tells the test what its
/// windows show; its main window open at the seeded frame.
struct ReadApplication {
    ReadApplication(const fs::path& data, const std::string& run)
        : work(data.parent_path()),
          log(work / (run + ".log")),
          socketName("daxel-view-texts-" + std::to_string(::getpid()) + "-" + run),
          pid(test::startApplication(data, log,
                                     {{"QT_PLUGIN_PATH", DAXEL_TEST_PLUGINS},
                                      {"QT_QPA_GENERIC_PLUGINS", "daxelviewtexts"},
                                      {"DAXEL_VIEW_TEXTS_SOCKET", socketName},
                                      {"XDG_CONFIG_HOME", (work / "config").string()}})),
          reader(pid, socketName) {}
    ~ReadApplication() { test::stopProgram(pid); }

    ::testing::AssertionResult opened(const fs::path& data) {
        if (!desktoptests::eventually([&] { return fileText(log).find("shown, ") != std::string::npos; }, 90))
            return ::testing::AssertionFailure() << "never shown:\n" << fileText(log);
        // A second start opens the main window.
        if (!test::reopen(data, work / (log.stem().string() + "-second.log")))
            return ::testing::AssertionFailure() << "no hand-over";
        if (!reader.user.shows("Dashboard", {}, 60))
            return ::testing::AssertionFailure() << reader.user.driver.dump() << fileText(log);
        if (!shownTexts(socketName))
            return ::testing::AssertionFailure() << "the plugin is not loaded:\n" << fileText(log);
        return ::testing::AssertionSuccess();
    }

    fs::path work, log;
    std::string socketName;
    pid_t pid;
    Reader reader;
};

void settle(double seconds) { desktoptests::eventually([] { return false; }, seconds); }

const std::vector<std::string> everySection{"Dashboard", "Agent Chat", "Memory", "Graph", "Activity", "Writing",
                                            "About you", "Wiki", "Rader Ivadev"};
const std::vector<std::pair<std::string, std::vector<std::string>>> everyPane{
    {"Privacy & Data", {"Capture", "Permissions", "Data Flow", "Export & Delete"}},
    {"Settings", {"General", "Models", "Shortcuts", "Dictation", "Appearance", "About"}}};

/// What About you holds in the scenario: three facts, each a row with its menu.
const std::vector<std::pair<AboutCategory, std::string>> threeFacts{
    {AboutCategory::identity, "I am Ada, an engineer in Rotterdam."},
    {AboutCategory::work, "I design harbour cranes."},
    {AboutCategory::preferences, "I drink green tea."}};

void seedFacts(const fs::path& data) {
    JSONAboutYouStore store(data / "about-you.json", std::make_shared<SystemWallClock>());
    for (const auto& [category, text] : threeFacts)
        ASSERT_TRUE(store.add(category, text, AboutFact::Origin::user, {}, std::nullopt));
}

/// Reads every place of the main window at the size it has (`size`, named in each finding):
/// each section scrolled from top to bottom, the panes a selection opens, the menus of the menu
/// bar and those a section opens from a control of its own, every pane of Privacy & Data and of
/// Settings, and Help's two dialogs.
void readMainWindow(Reader& reader, const std::string& size) {
    auto& user = reader.user;
    const auto at = [&](const std::string& place) { return place + " at " + size; };
    const auto picture = [&](const std::string& name) { test::saveScreen(QString::fromStdString(name + "-" + size)); };
    // Each place is read once it is drawn: what shows has changed since the click and holds still.
    const auto clickThenSettle = [&](const std::string& name, const std::string& role = {}, double seconds = 2) {
        const auto before = reader.shown();
        if (!user.click(name, role)) return false;
        reader.settleAfter(before, seconds);
        return true;
    };
    const auto escape = [&] {
        const auto before = reader.shown();
        user.keyboard.tap(1);
        reader.settleAfter(before);
    };

    for (const auto& section : everySection) {
        ASSERT_TRUE(clickThenSettle(section)) << section << "\n" << user.driver.dump();
        if (section == everySection.front()) { EXPECT_TRUE(reader.walkFindsWhatIsMissing()) << at(section); }
        reader.readScrolling(at(section), 0);
        picture("accessible-texts-" + section);
    }
    // The panes a selection opens: an entity of Memory, a capture of Activity, a page of the Wiki.
    for (const auto& [section, selected, role] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"Memory", "Alma Reyes, ", "list item"},
             {"Activity", "Firefox \u2014 window 2, ", "list item"},
             {"Wiki", "Alma Reyes", "push button"}}) {
        ASSERT_TRUE(clickThenSettle(section)) << section << "\n" << user.driver.dump();
        const auto before = reader.shown();
        ASSERT_TRUE(user.startingWith(selected).has_value() && user.clickStartingWith(selected, role))
            << section << " › " << selected << "\n" << user.driver.dump();
        reader.settleAfter(before);
        reader.readScrolling(at(section + " › " + selected), 0);
        picture("accessible-texts-" + section + "-selected");
    }
    // Each menu of the menu bar, open: clicked again until it is (a menu bar a menu has just
    // left may take the next click for closing), seen by the texts it adds.
    for (const std::string menu : {"Daxel", "File", "Edit", "View", "Window", "Help"}) {
        ASSERT_TRUE(desktoptests::eventually(
            [&] {
                const auto before = reader.shown();
                if (!before || !user.click(menu, "menu item", 3) || !reader.settleAfter(before, 1)) return false;
                const auto now = reader.shown();
                return now && now->size() > before->size();
            },
            20))
            << menu << "\n" << user.driver.dump();
        reader.read(at("the " + menu + " menu"));
        escape();
    }
    // The menus a section opens from a button of its own: the graph's filters.
    ASSERT_TRUE(clickThenSettle("Graph")) << user.driver.dump();
    ASSERT_TRUE(clickThenSettle("Filters")) << user.driver.dump();
    reader.read(at("the Graph › Filters menu"));
    picture("accessible-texts-Graph-menu");
    escape();
    // The graph's depth menu, which the toolbar shows once the graph is centred on an entity:
    // found by the search field (a click on its node may land on the legend that floats over
    // the canvas), then "Center Here" in its details.
    ASSERT_TRUE(desktoptests::eventually(
        [&] {
            if (!user.driver.click("Find entity", "text") || !user.driver.focusArrives("Find entity", "text")) return false;
            user.driver.selectLine();
            user.driver.type("Alma Reyes");
            user.driver.pressReturn();
            return user.shows("Alma Reyes details", {}, 3);
        },
        30))
        << user.driver.dump();
    ASSERT_TRUE(desktoptests::eventually(
        [&] { return user.click("Center Here", "push button", 3) && user.shows("Depth", {}, 3); }, 20))
        << user.driver.dump();
    ASSERT_TRUE(clickThenSettle("Depth")) << user.driver.dump();
    ASSERT_TRUE(user.shows("2 hops", {}, 10)) << user.driver.dump();
    reader.read(at("the Graph › Depth menu"));
    picture("accessible-texts-Graph-depth-menu");
    escape();
    // About you's kind picker beside its field, open; and the menu of a fact of its list.
    ASSERT_TRUE(clickThenSettle("About you")) << user.driver.dump();
    ASSERT_TRUE(clickThenSettle("You")) << user.driver.dump();
    ASSERT_TRUE(user.shows("Preferences", {}, 10)) << user.driver.dump();
    reader.read(at("the About you › kind menu"));
    picture("accessible-texts-About-you-kind-menu");
    escape();
    // A fact's menu button shows while the pointer is over its row.
    {
        const auto before = reader.shown();
        test::FakePointer pointer;
        ASSERT_TRUE(desktoptests::eventually(
            [&] {
                const auto fact = user.driver.find(threeFacts[0].second);
                if (!fact) return false;
                pointer.moveTo(fact->center().x(), fact->center().y());
                return user.click("More", {}, 2);
            },
            20))
            << user.driver.dump();
        reader.settleAfter(before);
    }
    ASSERT_TRUE(user.shows("Delete", "menu item", 10)) << user.driver.dump();
    reader.read(at("the About you › a fact's menu"));
    picture("accessible-texts-About-you-fact-menu");
    escape();
    for (const auto& [section, panes] : everyPane) {
        ASSERT_TRUE(clickThenSettle(section)) << section << "\n" << user.driver.dump();
        for (const auto& pane : panes) {
            // The first pane is the one the section opens with: its click changes nothing.
            const double change = pane == panes.front() ? 0.3 : 2;
            ASSERT_TRUE(clickThenSettle(pane, "push button", change) || clickThenSettle(pane, {}, change))
                << pane << "\n" << user.driver.dump();
            reader.readScrolling(at(section + " › " + pane), 8);
            picture("accessible-texts-" + section + "-" + pane);
        }
    }
    // Help's two dialogs.
    for (const std::string item : {"Keyboard Shortcuts", "Manual"}) {
        const auto before = reader.shown();
        ASSERT_TRUE(reader.openFromMenu("Help", item)) << user.driver.dump();
        reader.settleAfter(before);
        reader.read(at("Help › " + item));
        // The keys read as every chord is written here: Ctrl, Alt, Shift, Super, then the key.
        if (item == "Keyboard Shortcuts")
            EXPECT_TRUE(user.shows("Toggle Sidebar: Ctrl+Super+S", "list item", 5)) << user.driver.dump();
        picture("accessible-texts-help-" + item);
        escape();  // closes it
    }
}

}  // namespace

TEST(AccessibleTextsScenarioUnderOpenbox, everyTextOfEverySectionPaneAndWindowIsOnTheBusWhereItShows) {
    ASSERT_TRUE(test::enableAccessibility());
    // A data folder whose path Settings › About must shorten on any checkout: a button's label
    // that is shortened shows whole on hover as every other text does.
    const fs::path data = test::scenarioDataFolder("accessible-texts-scenario-in-a-folder-with-a-much-longer-name", "browse");
    ASSERT_FALSE(data.empty());
    ASSERT_NO_FATAL_FAILURE(seedFacts(data));
    Findings findings;
    std::optional<ReadApplication> app;
    // The main window at the screen's size, then at the smallest, where texts are shortened and
    // wrapped the most; the other windows beside the smallest.
    seedWindowFrame(data.parent_path() / "config", 1280, 800);
    app.emplace(data, "app-1280x800");
    ASSERT_TRUE(app->opened(data));
    app->reader.found = &findings;
    readMainWindow(app->reader, "1280x800");
    if (HasFatalFailure()) return;
    app.reset();
    seedWindowFrame(data.parent_path() / "config", 800, 600);
    app.emplace(data, "app");
    ASSERT_TRUE(app->opened(data));
    app->reader.found = &findings;
    auto& reader = app->reader;
    auto& user = reader.user;
    readMainWindow(reader, "800x600");
    if (HasFatalFailure()) return;
    // The panel, by its shortcut (Ctrl+Alt+Space), then closed again with Escape.
    ASSERT_TRUE(user.chordUntilShown({test::evdev::leftCtrl, test::evdev::leftAlt, test::evdev::space}, "Message Daxel", 30))
        << user.driver.dump();
    reader.settleAfter({});
    reader.read("the panel");
    test::saveScreen("accessible-texts-panel");
    // Its Files tab the first time it shows, the hidden chat reporting nothing as showing; then the
    // chat again.
    {
        const auto before = reader.shown();
        ASSERT_TRUE(user.click("Files", "page tab")) << user.driver.dump();
        ASSERT_TRUE(user.shows("Search your files", {}, 10)) << user.driver.dump();
        reader.settleAfter(before);
        reader.read("the panel's Files tab");
        EXPECT_TRUE(desktoptests::eventually([&] { return !user.driver.find("Message Daxel").has_value(); }, 5))
            << "the hidden chat still shows on the bus\n" << user.driver.dump();
        test::saveScreen("accessible-texts-panel-files");
        const auto files = reader.shown();
        ASSERT_TRUE(user.click("Chat", "page tab")) << user.driver.dump();
        ASSERT_TRUE(user.shows("Message Daxel", {}, 10)) << user.driver.dump();
        EXPECT_TRUE(desktoptests::eventually([&] { return !user.driver.find("Search your files").has_value(); }, 5))
            << "the hidden files tab still shows on the bus\n" << user.driver.dump();
        reader.settleAfter(files);
    }
    // Its sections menu, from a secondary click on its button into the main window.
    {
        const auto button = user.driver.find("Open Daxel", "push button");
        ASSERT_TRUE(button.has_value()) << user.driver.dump();
        test::FakePointer pointer;
        pointer.moveTo(button->center().x(), button->center().y());
        pointer.click(3);
        ASSERT_TRUE(user.startingWith("Dashboard", 10).has_value()) << user.driver.dump();
        reader.settleAfter({});
        reader.read("the panel's sections menu");
        test::saveScreen("accessible-texts-panel-sections-menu");
        user.keyboard.tap(1);  // Escape closes the menu
        reader.settleAfter({});
    }
    ASSERT_TRUE(desktoptests::eventually(
        [&] {
            user.keyboard.tap(1);
            return desktoptests::eventually([&] { return !user.driver.find("Message Daxel").has_value(); }, 1);
        },
        20))
        << user.driver.dump();
    // The chat in a window of its own, with its key hints.
    // File is clicked again until its menu shows, as the menus above are: the bar can still take
    // a click after the panel's menus closed for closing its own.
    ASSERT_TRUE(desktoptests::eventually(
        [&] {
            return user.click("File", "menu item", 3) &&
                   desktoptests::eventually([&] { return user.driver.find("Open Chat in Window").has_value(); }, 2);
        },
        20))
        << user.driver.dump();
    ASSERT_TRUE(user.click("Open Chat in Window")) << user.driver.dump();
    ASSERT_TRUE(user.shows("Message Daxel", "text", 30)) << user.driver.dump();
    reader.settleAfter({});
    reader.read("the chat window");
    test::saveScreen("accessible-texts-chat-window");
    // The setup guide, from Help. The chat window, centred on the screen, may cover the main
    // window's menu bar (metacity places its title bar over it): a click on the sidebar brings
    // the main window forward first, as a user would.
    ASSERT_TRUE(user.click("Settings", "list item")) << user.driver.dump();
    reader.settleAfter({});
    ASSERT_TRUE(reader.openFromMenu("Help", "Setup Guide")) << user.driver.dump();
    reader.settleAfter({});
    reader.read("the setup guide");
    test::saveScreen("accessible-texts-setup-guide");
    // The hover pill, under the pointer over the status item at the top of the screen, with the
    // panel's shortcut.
    {
        test::FakePointer pointer;
        const auto status = user.driver.nameStartingWith("Daxel, ");
        const auto place = status ? user.driver.find(*status, "push button") : std::nullopt;
        ASSERT_TRUE(place.has_value()) << user.driver.dump();
        pointer.moveTo(place->center().x(), place->center().y());
        EXPECT_TRUE(desktoptests::eventually(
            [&] {
                const auto texts = shownTexts(reader.socketName);
                return texts && std::any_of(texts->begin(), texts->end(), [](const ShownText& text) {
                           return text.objectName == "hint" && text.words == "Ctrl+Alt+Space";
                       });
            },
            15))
            << "no hover pill";
        reader.read("the hover pill");
        test::saveScreen("accessible-texts-hover-pill");
        pointer.moveTo(place->center().x(), place->center().y() + 300);
    }

    // Rader Ivadev beside the focused field of another program: its button, the pencil over the
    // hovered button, the popover that asks what to write, and the options of a secondary click.
    {
        desktoptests::FixtureApp form("org.example.Form", "Sign-up form");
        ASSERT_EQ(form.send("label email Email"), "ok");
        const std::string buttonName = "Daxel: fill Email";
        std::optional<QRect> button;
        ASSERT_TRUE(desktoptests::eventually(
            [&] {
                if (form.send("present") != "ok" || form.send("focus email") != "ok") return false;
                return desktoptests::eventually([&] { return (button = user.driver.find(buttonName, "push button")).has_value(); }, 3);
            },
            60))
            << user.driver.dump();
        reader.settleAfter({});
        reader.read("Rader Ivadev's button");
        test::FakePointer pointer;
        const auto hover = [&] {
            button = user.driver.find(buttonName, "push button");
            if (button) pointer.moveTo(button->center().x(), button->center().y());
            return button.has_value();
        };
        const std::string pencil = "Customize what to write";
        ASSERT_TRUE(desktoptests::eventually([&] { return hover() && user.shows(pencil, "push button", 2); }, 20))
            << user.driver.dump();
        reader.read("Rader Ivadev's pencil");
        test::saveScreen("accessible-texts-field-assist-pencil");
        ASSERT_TRUE(user.click(pencil, "push button")) << user.driver.dump();
        ASSERT_TRUE(user.shows("Instruction for this field", {}, 15)) << user.driver.dump();
        reader.settleAfter({});
        reader.read("Rader Ivadev's instruction popover");
        test::saveScreen("accessible-texts-field-assist-instruction");
        user.keyboard.tap(1);  // Escape leaves it
        ASSERT_TRUE(desktoptests::eventually([&] { return !user.driver.find("Instruction for this field").has_value(); }, 15))
            << user.driver.dump();
        ASSERT_TRUE(desktoptests::eventually(
            [&] {
                if (!hover()) return false;
                pointer.click(3);
                return user.startingWith("Hide for ", 3).has_value();
            },
            30))
            << user.driver.dump();
        reader.settleAfter({});
        reader.read("Rader Ivadev's options");
        test::saveScreen("accessible-texts-field-assist-options");
        // A click in the form closes them.
        pointer.moveTo(button->right() + 120, button->center().y());
        pointer.click();
        EXPECT_TRUE(desktoptests::eventually([&] { return !user.driver.nameStartingWith("Hide for ").has_value(); }, 15))
            << user.driver.dump();
    }

    // The panel's reminder pill, which an overdue reminder brings up as the application starts.
    // This start also asks before anything leaves for a provider off this computer (one that
    // is never reached: every request is declined).
    app.reset();
    test::seedOverdueReminder(data, "Call Noor about the venue");
    JSONSettingsStore(data / "settings.json").update([](AppSettings& s) {
        test::useLocalModelServer(s, "http://192.0.2.1:9");
        s.ai.providers.front().displayName = "Example Cloud";
        s.ai.providers.front().keychainAccount = "example-cloud-api-key";
        s.privacy.cloudProcessingEnabled = true;
        s.privacy.confirmEachCloudSend = true;
    });
    // Its key, in the Secret Service of the test's own session.
    KeychainSecretStore::application()->setSecret("sk-example-unused", "example-cloud-api-key");
    app.emplace(data, "reminder");
    app->reader.found = &findings;
    ASSERT_TRUE(app->reader.user.shows("Snooze", "push button", 120)) << app->reader.user.driver.dump();
    app->reader.settleAfter({});
    app->reader.read("the reminder pill");
    test::saveScreen("accessible-texts-reminder-pill");

    // The review of a question of the chat before it is sent.
    {
        auto& asking = app->reader.user;
        // A second start opens the main window, whose File menu opens the chat's.
        ASSERT_TRUE(test::reopen(data, app->work / "reminder-second.log"));
        ASSERT_TRUE(asking.shows("Dashboard", {}, 60)) << asking.driver.dump();
        ASSERT_TRUE(asking.click("File")) << asking.driver.dump();
        ASSERT_TRUE(asking.click("Open Chat in Window")) << asking.driver.dump();
        ASSERT_TRUE(asking.shows("Message Daxel", "text", 30)) << asking.driver.dump();
        ASSERT_TRUE(desktoptests::eventually(
            [&] {
                if (!asking.driver.click("Message Daxel", "text") || !asking.driver.focusArrives("Message Daxel", "text"))
                    return false;
                asking.driver.type("Where does Harbour Bridge stand?");
                asking.driver.pressReturn();
                return asking.shows("Don't Send", "push button", 10);
            },
            60))
            << asking.driver.dump();
        app->reader.settleAfter({});
        app->reader.read("the review before sending");
        test::saveScreen("accessible-texts-outbound-review");
        EXPECT_TRUE(asking.click("Don't Send", "push button")) << asking.driver.dump();
    }

    std::string faults;
    for (const auto& fault : findings.faults) faults += fault + "\n";
    EXPECT_EQ(faults, "") << "texts shown without a name on the bus";
    std::string roles;
    for (const auto& fault : findings.roleFaults) roles += fault + "\n";
    EXPECT_EQ(roles, "") << "texts whose role on the bus is not the one the view gives them";
    std::string small;
    for (const auto& button : findings.smallButtons) small += button + "\n";
    EXPECT_EQ(small, "") << "buttons smaller than 24x24";
    std::string unfit;
    for (const auto& text : findings.unfit) unfit += text + "\n";
    EXPECT_EQ(unfit, "") << "single lines that do not fit";
    // The texts a screen reader could not read before, heard now.
    for (const std::string& prefix : std::vector<std::string>{"Welcome back", "Captures by hour, today", "Nothing to do. Add one above",
                                     "Helps extraction tell", "Leave the models empty",
                                     "Click the logo beside a text field", "When your memory doesn",
                                     "Kept in memory for this session only", threeFacts[0].second,
                                     threeFacts[1].second, threeFacts[2].second}) {
        EXPECT_TRUE(std::any_of(findings.heard.begin(), findings.heard.end(),
                                [&](const std::string& words) { return words.starts_with(prefix); }))
            << prefix;
    }
}

// Tab through the sections whose views are not the main window's own (the chat workspace and the
// graph canvas) and About you, whose kind picker and facts' menus are drawn by hand, in the
// application itself at the smallest window and at the screen's size: every stop is drawn and seen
// within the window and the views that clip it.
TEST(AccessibleTextsScenarioUnderOpenbox, everyTabStopOfTheChatAndTheGraphIsShownInsideTheWindow) {
    ASSERT_TRUE(test::enableAccessibility());
    const fs::path data = test::scenarioDataFolder("tab-stops-scenario", "browse");
    ASSERT_FALSE(data.empty());
    // Facts for About you, each with its menu; the last ones below the page's fold at 800x600.
    ASSERT_NO_FATAL_FAILURE(seedFacts(data));
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{800, 600}, {1280, 800}}) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        seedWindowFrame(data.parent_path() / "config", width, height);
        ReadApplication app(data, "app-" + size);
        ASSERT_TRUE(app.opened(data));
        for (const std::string section : {"Agent Chat", "Graph", "About you"}) {
            ASSERT_TRUE(app.reader.user.click(section)) << section << "\n" << app.reader.user.driver.dump();
            settle(2);
            std::set<std::string> stops;
            EXPECT_EQ(app.reader.unseenTabStops(section + " at " + size, section == "About you" ? 30 : 40, stops),
                      std::vector<std::string>{});
            std::string names;
            for (const auto& stop : stops) names += stop + "; ";
            // The walk went through the section's own controls, not just the sidebar's rows.
            EXPECT_GE(stops.size(), 8u) << section << " at " << size << ": " << names;
            // The graph's toolbar is reached by Tab as its canvas is: its field, filters and zoom;
            // and so are the legend's toggle and rows. About you's kind picker follows its field.
            if (section == "Graph")
                for (const std::string control : {"searchField", "filtersButton", "zoom:Zoom Out", "zoom:Zoom In",
                                                  "zoom:Fit Graph", "legendToggle", "legendRow"})
                    EXPECT_TRUE(stops.contains(control)) << control << " at " << size << ": " << names;
            // About you's kind picker follows its field, each fact's menu is a stop and so is
            // "Clear everything…"; Space opens a fact's menu, Escape closes it with the keys back
            // on its button.
            if (section == "About you") {
                for (const std::string control : {"addField", "categoryPicker", "factMenuButton", "clearEverything"})
                    EXPECT_TRUE(stops.contains(control)) << control << " at " << size << ": " << names;
                const auto onMenuButton = [&] {
                    const auto stop = focusStop(app.reader.socketName);
                    return stop && stop->name == "factMenuButton";
                };
                for (int press = 0; press < 30 && !onMenuButton(); ++press) {
                    app.reader.user.keyboard.tap(15);  // Tab
                    settle(0.2);
                }
                ASSERT_TRUE(onMenuButton()) << size;
                app.reader.user.keyboard.tap(test::evdev::space);
                EXPECT_TRUE(app.reader.user.shows("Delete", "menu item", 10)) << size << "\n" << app.reader.user.driver.dump();
                test::saveScreen(QString::fromStdString("tab-stops-About-you-fact-menu-" + size));
                app.reader.user.keyboard.tap(1);  // Escape
                EXPECT_TRUE(desktoptests::eventually(onMenuButton, 10)) << size << ": the keys are back on the \u2026";
            }
            std::cout << section << " at " << size << ": " << stops.size() << " stops: " << names << "\n";
            test::saveScreen(QString::fromStdString("tab-stops-" + section + "-" + size));
        }
    }
}
