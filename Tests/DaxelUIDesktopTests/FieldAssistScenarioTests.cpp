// Rader Ivadev in the application itself on a full desktop, used as a user would: the application
// runs in local-provider mode with an OpenAI-compatible provider at the loopback model server
// (corvan-daxel-fake-models, answering the field fill with the address), over a memory that holds
// the user's e-mail address. Beside the GTK fixture's entry captioned "Email" the button shows;
// Alt+Shift+Space fills the entry, and a click on the Undo chip empties it again. Then the
// options (right click) hide the button for the fixture's application, the Rader Ivadev section
// of the main window lists it, "Show Again" brings the button back, and "Recent Fills" lists the
// fills. Each step leaves a screenshot. Then zenity's form is filled from a memory of the user's
// contact details, each entry with its own value.
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUI/Lifecycle/ProviderSetup.hpp"
#include "DaxelUIDesktopTests/ApplicationScenario.hpp"
#include "DaxelUIDesktopTests/XConnection.hpp"
#include "DesktopTests/OtherPrograms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace daxel;
using test::fileText;
namespace fs = std::filesystem;

namespace {

const std::string address = "ada.lovelace@example.org";
const std::string modelID = "daxel-fake-7b";

/// What the fixture's entry holds: its answer to "state email" is "ok CARET TEXT".
std::string entryText(desktoptests::FixtureApp& form) {
    const std::string answer = form.send("state email");
    if (answer.rfind("ok ", 0) != 0) return "<" + answer + ">";
    const auto space = answer.find(' ', 3);
    return space == std::string::npos ? std::string() : answer.substr(space + 1);
}

/// How many field fills the model server was asked for, and whether each named the field.
struct FillRequests {
    int count = 0;
    int namingEmail = 0;
};
FillRequests fillRequests(const test::FakeModels& models) {
    FillRequests found;
    const std::string log = models.requests();
    for (size_t at = 0; (at = log.find("\nbody ", at)) != std::string::npos; ++at) {
        ++found.count;
        const std::string body = log.substr(at, log.find('\n', at + 1) - at);
        if (body.find("Email") != std::string::npos) ++found.namingEmail;
    }
    return found;
}

/// The application's button panel as the X server has it: its viewable override-redirect window
/// of the button's height (the mark and its margin; the pencil's is smaller); empty when none.
QRect buttonPanel(test::XConnection& x, pid_t app) {
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(x.c, xcb_query_tree(x.c, x.root), nullptr), &std::free);
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const xcb_atom_t pidAtom = x.atom("_NET_WM_PID");
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, children[i]), nullptr), &std::free);
        if (!attributes || !attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        const auto owner = x.property(children[i], pidAtom, XCB_ATOM_CARDINAL);
        if (owner.empty() || owner[0] != static_cast<uint32_t>(app)) continue;
        const QRect place = x.geometry(children[i]);
        if (place.height() == 22) return place;
    }
    return {};
}

/// A scenario's folder in the test output, made afresh: its data folder's settings as a user who
/// finished setup leaves them and its memory from the seed preset named.
struct SeededFolder {
    SeededFolder(const std::string& name, const std::string& preset)
        : work(fs::path(test::outputDir()) / name), data(work / "data"), log(work / "app.log") {
        fs::remove_all(work);
        fs::create_directories(data);
        seeded = std::system((std::string(DAXEL_SEED_SETTINGS) + " '" + data.string() + "'").c_str()) == 0 &&
                 std::system((std::string(DAXEL_SEED_MEMORY) + " '" + data.string() + "' " + preset).c_str()) == 0;
    }
    fs::path work, data, log;
    bool seeded = false;
};

}  // namespace

TEST(FieldAssistScenarioWithSecretService, theButtonFillsAndUndoesThenHidesForTheAppAndShowsAgainFromItsSection) {
    ASSERT_TRUE(test::enableAccessibility());
    const SeededFolder folder("field-assist-scenario", "email");
    ASSERT_TRUE(folder.seeded);
    const fs::path &work = folder.work, &data = folder.data, &log = folder.log;
    test::FakeModels models(work / "fake-models.log", {"sk-ant-unused", address});
    ASSERT_TRUE(models.address.starts_with("http://")) << fileText(models.log);
    const auto settingsFile = data / "settings.json";
    const auto stored = [&] { return JSONSettingsStore(settingsFile).current(); };
    JSONSettingsStore(settingsFile).update([&](AppSettings& s) {
        ProviderConfiguration local =
            ui::ProviderSetup::makeOpenAICompatible(ui::ProviderSetup::OpenAICompatiblePreset::lmStudio);
        local.baseURL = models.address + "/v1";
        local.models = TaskModels{modelID, modelID, modelID, modelID};
        s.ai.providers = {local};
        s.ai.activeProviderID = local.id;
        s.userDisplayName = "Ada Lovelace";
        // The longest undo time a user can choose: on a loaded machine the six seconds of the
        // default can pass between the fill and the click on the chip.
        s.fieldAssist.undoChipSeconds = 15;
    });

    desktoptests::FixtureApp form("org.example.Form", "Sign-up form");
    ASSERT_EQ(form.send("label email Email"), "ok");

    pid_t app = test::startApplication(data, log);
    ASSERT_GT(app, 0);
    struct Stop {
        pid_t pid;
        ~Stop() { test::stopProgram(pid); }
    } stopAtEnd{app};
    ASSERT_TRUE(desktoptests::eventually([&] { return fileText(log).find("shown, ") != std::string::npos; }, 60))
        << fileText(log);
    test::SettingsUser user(app);
    test::FakePointer pointer;
    test::XConnection x;

    // 1. The focused entry gets the button, a push button on the accessibility bus.
    const auto focusEntry = [&] {
        return desktoptests::eventually(
            [&] {
                if (form.send("present") != "ok") return false;
                // Metacity keeps a program that asks to come forward by itself from taking the
                // keyboard while another application's window is active (it only marks it as
                // wanting attention): the user brings it forward from the task bar.
                x.activateAsTaskBar(x.clientOf(static_cast<uint32_t>(form.pid())));
                if (form.send("focus email") != "ok") return false;
                return desktoptests::eventually([&] { return !buttonPanel(x, app).isEmpty(); }, 3);
            },
            60);
    };
    ASSERT_TRUE(focusEntry()) << user.driver.dump() << fileText(log);
    const QRect button = buttonPanel(x, app);
    EXPECT_EQ(button.size(), QSize(22, 22));
    const std::string buttonName = "Daxel: fill Email";
    // The panel maps before its control reaches the accessibility bus.
    EXPECT_TRUE(desktoptests::eventually([&] { return user.driver.find(buttonName, "push button") == button; }, 20))
        << user.driver.dump();
    std::optional<std::vector<std::string>> actions;
    ASSERT_TRUE(desktoptests::eventually([&] { return (actions = user.driver.actionsOf(buttonName, "push button")).has_value(); }, 20))
        << user.driver.dump();
    EXPECT_NE(std::find(actions->begin(), actions->end(), "Options"), actions->end())
        << ::testing::PrintToString(*actions);
    test::waitFor([] { return false; }, std::chrono::milliseconds(600));  // the button's appear ends for the picture
    test::saveScreen("field-assist-scenario-01-button");

    // 2. Alt+Shift+Space types the address, and only it, with one request naming the field.
    user.keyboard.chord({test::evdev::leftAlt, test::evdev::leftShift, test::evdev::space});
    EXPECT_TRUE(desktoptests::eventually([&] { return entryText(form) == address; }, 60))
        << entryText(form) << "\n" << models.requests() << fileText(log);

    // 3. The Undo chip beside the mark empties the entry (looked for at once: it stays for the
    //    undo time only).
    std::optional<QRect> panel;
    ASSERT_TRUE(desktoptests::eventually([&] { return (panel = buttonPanel(x, app))->width() > button.width(); }, 10))
        << fileText(log);
    test::waitFor([] { return false; }, std::chrono::milliseconds(400));  // the chip's appear ends for the picture
    test::saveScreen("field-assist-scenario-02-filled-with-undo");
    // The chip is the panel but the button's square: before it, or after it (where the chip has
    // no room before the button off the label, the two stand after the entry).
    const QRect chip = panel->left() < button.left()
                           ? QRect(panel->topLeft(), QPoint(panel->right() - button.width(), panel->bottom()))
                           : QRect(QPoint(panel->left() + button.width(), panel->top()), panel->bottomRight());
    pointer.moveTo(chip.center().x(), chip.center().y());
    pointer.click();
    EXPECT_TRUE(desktoptests::eventually([&] { return entryText(form).empty(); }, 20))
        << entryText(form) << "\n" << user.driver.dump() << fileText(log);
    const FillRequests asked = fillRequests(models);
    EXPECT_EQ(asked.count, 1) << models.requests();
    EXPECT_EQ(asked.namingEmail, 1) << models.requests();

    // 4. The options of a right click hide the button for the fixture's application.
    ASSERT_TRUE(focusEntry()) << user.driver.dump();
    // The button alone, once a chip of the undone fill has gone.
    QRect again;
    ASSERT_TRUE(desktoptests::eventually([&] { return (again = buttonPanel(x, app)).size() == QSize(22, 22); }, 30))
        << fileText(log);
    pointer.moveTo(again.center().x(), again.center().y());
    pointer.click(3);
    const auto hideRow = user.startingWith("Hide for ");
    ASSERT_TRUE(hideRow) << user.driver.dump();
    test::saveScreen("field-assist-scenario-03-options");
    const std::string appName = hideRow->substr(std::string("Hide for ").size());
    ASSERT_TRUE(user.driver.click(*hideRow));
    std::string hiddenID;
    ASSERT_TRUE(desktoptests::eventually(
        [&] {
            const auto hidden = stored().fieldAssist.disabledBundleIDs;
            if (hidden.size() == 1) hiddenID = *hidden.begin();
            return hidden.size() == 1;
        },
        20))
        << fileText(settingsFile);
    EXPECT_EQ(hiddenID, "org.example.Form");
    EXPECT_TRUE(desktoptests::eventually([&] { return buttonPanel(x, app).isEmpty(); }, 20));

    // 5. The Rader Ivadev section lists the application; "Show Again" brings the button back.
    ASSERT_TRUE(test::reopen(data, work / "app-second.log")) << fileText(work / "app-second.log");
    ASSERT_TRUE(desktoptests::eventually([&] { return user.driver.click("Rader Ivadev"); }, 60)) << user.driver.dump();
    // The popover names the application as its window does; the section, without a desktop
    // entry of that id, by the id.
    EXPECT_EQ(appName, "Daxel-desktop-fixture");
    ASSERT_TRUE(user.reveal(hiddenID)) << user.driver.dump();
    test::saveScreen("field-assist-scenario-04-hidden-app");
    ASSERT_TRUE(user.click("Show Again", "push button")) << user.driver.dump();
    ASSERT_TRUE(desktoptests::eventually([&] { return stored().fieldAssist.disabledBundleIDs.empty(); }, 20))
        << fileText(settingsFile);
    ASSERT_TRUE(focusEntry()) << user.driver.dump();

    // 6. A click on the button fills again; "Recent Fills" lists both fills with Undo (the chip's
    //    undo is the overlay's, which the section does not mark).
    const QRect back = buttonPanel(x, app);
    pointer.moveTo(back.center().x(), back.center().y());
    pointer.click();
    EXPECT_TRUE(desktoptests::eventually([&] { return entryText(form) == address; }, 60)) << entryText(form);
    ASSERT_TRUE(test::reopen(data, work / "app-second.log")) << fileText(work / "app-second.log");
    ASSERT_TRUE(user.click("Refresh", "push button")) << user.driver.dump();
    ASSERT_TRUE(user.reveal("Filled Email")) << user.driver.dump();
    // The list is read when the section opens and on Refresh: the second fill's record may come
    // after that reading.
    auto refreshedAt = std::chrono::steady_clock::now();
    EXPECT_TRUE(desktoptests::eventually(
        [&] {
            if (user.driver.find("Filled Email", {}, 1)) return true;
            if (std::chrono::steady_clock::now() - refreshedAt > std::chrono::seconds(3)) {
                user.driver.click("Refresh", "push button");
                refreshedAt = std::chrono::steady_clock::now();
            }
            return false;
        },
        30))
        << user.driver.dump() << fileText(log);
    EXPECT_TRUE(desktoptests::eventually([&] { return user.driver.find("Undo", "push button").has_value(); }, 20))
        << user.driver.dump();
    test::saveScreen("field-assist-scenario-05-recent-fills");
}

// zenity's form, a program nobody here wrote, filled by the application from a memory holding the
// user's e-mail address, phone number and street address: each entry is focused and its button
// clicked, and each gets its own value (the e-mail address into Email, and so on). The model
// server types a label's value only when the request carries it, so what lands in an entry was
// found in the memory for that entry's label.
TEST(FieldAssistScenarioWithSecretService, zenitysFormFillsEachEntryWithItsOwnValueFromMemory) {
    ASSERT_TRUE(test::enableAccessibility());
    const SeededFolder folder("field-assist-zenity-scenario", "contact");
    ASSERT_TRUE(folder.seeded);
    const fs::path &work = folder.work, &data = folder.data, &log = folder.log;
    const struct {
        const char* label;
        const char* value;
    } rows[] = {{"Email", "ada.lovelace@example.org"},
                {"Phone", "+44 20 7946 0018"},
                {"Street address", "12 Analytical Street, London"}};
    std::vector<std::string> arguments{"sk-ant-unused"};
    for (const auto& row : rows) arguments.insert(arguments.end(), {"--field", std::string(row.label) + "=" + row.value});
    test::FakeModels models(work / "fake-models.log", arguments);
    ASSERT_TRUE(models.address.starts_with("http://")) << fileText(models.log);
    JSONSettingsStore(data / "settings.json").update([&](AppSettings& s) {
        test::useLocalModelServer(s, models.address);
        s.userDisplayName = "Ada Lovelace";
    });

    test::RunningApplication running(data, log);
    ASSERT_TRUE(running.shown()) << running.output();
    const pid_t app = running.pid;
    test::FakePointer pointer;
    test::XConnection x;

    desktoptests::Program zenity(desktoptests::gridFormPrograms().front().argv);
    ASSERT_GT(zenity.pid(), 0);
    std::vector<desktoptests::Accessible> entries;
    ASSERT_TRUE(desktoptests::eventually(
        [&] {
            auto form = desktoptests::applicationOf(zenity.pid());
            if (!form) return false;
            entries.clear();
            desktoptests::collect(form.get(), ATSPI_ROLE_TEXT, entries);
            // Top to bottom on screen, each place read once.
            return entries.size() == 3 && desktoptests::sortTopToBottom(entries);
        },
        30))
        << "zenity's three entries never showed";

    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].label);
        AtspiAccessible* entry = entries[i].get();
        const ScreenRect frame = desktoptests::extents(entry);
        // The entry is clicked, as a user does, which also brings zenity's window forward from
        // behind the application's; again while the button (without a chip) has not come beside
        // it.
        QRect button;
        const bool beside = desktoptests::eventually(
            [&] {
                pointer.moveTo(int(frame.x + frame.width / 2), int(frame.y + frame.height / 2));
                pointer.click();
                return desktoptests::eventually(
                    [&] {
                        button = buttonPanel(x, app);
                        return button.width() == button.height() && !button.isEmpty() &&
                               button.center().y() > frame.y && button.center().y() < frame.y + frame.height;
                    },
                    3);
            },
            60);
        if (!beside) test::saveScreen(QString("field-assist-zenity-scenario-no-button-%1").arg(i + 1));
        ASSERT_TRUE(beside) << "entry at " << frame.x << "," << frame.y << "; button " << button.x() << "," << button.y() << " "
            << button.width() << "x" << button.height() << "\n"
            << fileText(log);
        // The button's appear ends before the click, as a user's eye waits for it.
        test::waitFor([] { return false; }, std::chrono::milliseconds(600));
        pointer.moveTo(button.center().x(), button.center().y());
        pointer.click();
        const auto filled = [&](double seconds) {
            return desktoptests::eventually([&] { return desktoptests::textOf(entry) == rows[i].value; }, seconds);
        };
        // A click that asked nothing (the request log has not grown) is made again, as a user
        // clicks again, with a screenshot of what it met.
        if (!filled(20) && fillRequests(models).count == int(i)) {
            test::saveScreen(QString("field-assist-zenity-scenario-unanswered-%1").arg(i + 1));
            std::cout << rows[i].label << ": the click asked nothing; clicked again\n";
            pointer.moveTo(button.center().x(), button.center().y());
            pointer.click();
        }
        EXPECT_TRUE(filled(60)) << desktoptests::textOf(entry) << "\n" << models.requests() << fileText(log);
    }
    test::waitFor([] { return false; }, std::chrono::milliseconds(400));  // the last chip's appear ends for the picture
    test::saveScreen("field-assist-zenity-scenario-filled");
    // Each entry was asked for once, and every entry holds its own value still.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(desktoptests::textOf(entries[i].get()), rows[i].value) << rows[i].label;
    EXPECT_EQ(fillRequests(models).count, 3) << models.requests();
}
