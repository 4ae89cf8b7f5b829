// Rader Ivadev in the application itself on a full desktop, used as a user would: the application
// runs in local-provider mode with an OpenAI-compatible provider at the loopback model server
// (corvan-daxel-fake-models, answering the field fill with the address), over a memory that holds
// the user's e-mail address. Beside the GTK fixture's entry captioned "Email" the button shows;
// Alt+Shift+Space fills the entry, and a click on the Undo chip empties it again. Then the
// options (right click) hide the button for the fixture's application, the Rader Ivadev section
// of the main window lists it, "Show Again" brings the button back, and "Recent Fills" lists the
// fills. Each step leaves a screenshot.
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUI/Lifecycle/ProviderSetup.hpp"
#include "DaxelUIDesktopTests/ApplicationScenario.hpp"
#include "DaxelUIDesktopTests/XConnection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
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

}  // namespace

TEST(FieldAssistScenarioWithSecretService, theButtonFillsAndUndoesThenHidesForTheAppAndShowsAgainFromItsSection) {
    ASSERT_TRUE(test::enableAccessibility());
    const fs::path work = fs::path(test::outputDir()) / "field-assist-scenario";
    fs::remove_all(work);
    const fs::path data = work / "data", log = work / "app.log";
    fs::create_directories(data);
    ASSERT_EQ(std::system((std::string(DAXEL_SEED_SETTINGS) + " '" + data.string() + "'").c_str()), 0);
    ASSERT_EQ(std::system((std::string(DAXEL_SEED_MEMORY) + " '" + data.string() + "' email").c_str()), 0);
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
                if (form.send("present") != "ok" || form.send("focus email") != "ok") return false;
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
    const QRect chip = panel->left() < button.left() ? QRect(QPoint(panel->left(), button.top()), button.bottomLeft())
                                                     : QRect(button.topRight(), QPoint(panel->right(), button.bottom()));
    pointer.moveTo(chip.center().x(), chip.center().y());
    pointer.click();
    EXPECT_TRUE(desktoptests::eventually([&] { return entryText(form).empty(); }, 20))
        << entryText(form) << "\n" << user.driver.dump() << fileText(log);
    const FillRequests asked = fillRequests(models);
    EXPECT_EQ(asked.count, 1) << models.requests();
    EXPECT_EQ(asked.namingEmail, 1) << models.requests();

    // 4. The options of a right click hide the button for the fixture's application.
    ASSERT_TRUE(focusEntry()) << user.driver.dump();
    const QRect again = buttonPanel(x, app);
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
