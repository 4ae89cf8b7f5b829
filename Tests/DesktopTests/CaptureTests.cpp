// The capture engine over the Linux desktop, reading the GTK fixture program on a live desktop:
// trust through the session's accessibility switch, the form's text without its password, the
// change notifications, private browser windows, and sleep and lock pausing capture; libatspi
// driven by the accessibility thread alone.

#include "DaxelCapture/DaxelCapture.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelCore/Support/Task.hpp"
#include "DaxelPlatform/Desktop/Linux/LinuxDesktop.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <atspi/atspi.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace daxel;
using namespace daxel::desktoptests;

constexpr const char* kSecret = "hunter2-Secret!";

class CollectingSink final : public ObservationSink {
public:
    void ingest(const CaptureObservation& observation) override {
        std::lock_guard lock(mutex_);
        observations_.push_back(observation);
    }
    std::vector<CaptureObservation> observations() const {
        std::lock_guard lock(mutex_);
        return observations_;
    }
    std::optional<CaptureObservation> find(const std::function<bool(const CaptureObservation&)>& matches) const {
        std::lock_guard lock(mutex_);
        for (auto& o : observations_)
            if (matches(o)) return o;
        return std::nullopt;
    }

private:
    mutable std::mutex mutex_;
    std::vector<CaptureObservation> observations_;
};

/// Keeps the newest value a stream yielded.
template <class T>
class Latest {
public:
    explicit Latest(AsyncStream<T> stream)
        : stream_(std::make_shared<AsyncStream<T>>(std::move(stream))), task_([this](std::stop_token token) {
              while (auto value = stream_->next(token)) {
                  std::lock_guard lock(mutex_);
                  seen_.push_back(*value);
              }
          }) {}
    bool saw(const T& value) const {
        std::lock_guard lock(mutex_);
        return std::find(seen_.begin(), seen_.end(), value) != seen_.end();
    }
    std::optional<T> latest() const {
        std::lock_guard lock(mutex_);
        if (seen_.empty()) return std::nullopt;
        return seen_.back();
    }

private:
    std::shared_ptr<AsyncStream<T>> stream_;
    mutable std::mutex mutex_;
    std::vector<T> seen_;
    std::jthread task_;
};

/// This process's descriptor of a Unix socket whose peer is that process, if any.
std::optional<int> socketTo(int32_t peer) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
        ucred credentials{};
        socklen_t length = sizeof credentials;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.pid == peer) return fd;
    }
    return std::nullopt;
}

/// The descriptors one pass of the process's default main context waits on (a GUI toolkit's
/// thread runs that context in the application).
std::vector<int> descriptorsOfTheDefaultMainContext() {
    static std::vector<int>* polled = nullptr;
    std::vector<int> fds;
    polled = &fds;
    GMainContext* context = g_main_context_default();
    GPollFunc previous = g_main_context_get_poll_func(context);
    g_main_context_set_poll_func(context, [](GPollFD* waiting, guint count, gint) -> gint {
        for (guint i = 0; i < count; ++i) polled->push_back(waiting[i].fd);
        return 0;
    });
    g_main_context_iteration(context, FALSE);
    g_main_context_set_poll_func(context, previous);
    polled = nullptr;
    return fds;
}

class LinuxDesktopCapture : public ::testing::Test {
protected:
    void SetUp() override { desktop_ = std::make_shared<desktop::LinuxDesktop>(); }

    void startEngine() {
        CaptureSettings settings;
        settings.isEnabled = true;
        settings.captureFocusedFields = true;
        settings.maxCharactersPerObservation = 20000;
        sink_ = std::make_shared<CollectingSink>();
        parts_ = DaxelCaptureModule::assemble(desktop_, sink_, settings, scheduler_, clock_);
        states_ = std::make_unique<Latest<CaptureState>>(parts_.engine->stateUpdates());
        conditions_ = std::make_unique<Latest<CaptureCondition>>(parts_.source->conditionUpdates());
        parts_.engine->start();
    }

    void TearDown() override {
        if (parts_.engine) parts_.engine->stop();
        states_.reset();
        conditions_.reset();
        parts_ = {};
    }

    bool textWasAskedOfPasswords() const {
        for (auto& request : desktop_->textRequests())
            if (request.atspiRole == ATSPI_ROLE_PASSWORD_TEXT) return true;
        return false;
    }

    SystemScheduler scheduler_;
    SystemWallClock clock_;
    std::shared_ptr<desktop::LinuxDesktop> desktop_;
    std::shared_ptr<CollectingSink> sink_;
    DaxelCaptureModule::Assembly parts_;
    std::unique_ptr<Latest<CaptureState>> states_;
    std::unique_ptr<Latest<CaptureCondition>> conditions_;
};

TEST_F(LinuxDesktopCapture, TrustComesWithTheAccessibilitySwitchAndTheFormIsReadWithoutItsSecret) {
    FixtureApp form("org.example.Form", "Quarterly form");
    ASSERT_EQ(form.send("present"), "ok");
    ASSERT_EQ(form.send("focus password"), "ok");
    ASSERT_FALSE(desktop_->isProcessTrusted());  // the session starts with assistive technologies off

    startEngine();
    EXPECT_TRUE(eventually([&] { return states_->saw(CaptureState::blockedByPermission(Permission::accessibility)); }));
    parts_.source->requestPermission();
    EXPECT_TRUE(desktop_->isProcessTrusted());
    EXPECT_EQ(desktop_->boolPreference("DaxelCapture.didPromptForAccessibility"), true);
    ASSERT_TRUE(eventually([&] { return states_->latest() == CaptureState::running(); }));

    // The form comes first in the window and the list last. A reading on a busy desktop may end
    // before the list (its time budget spent, the rows not yet exposed); the engine's later
    // readings bring the rest, so the test waits for the first reading that holds everything.
    const std::vector<std::string> expected{"Full name", "Email address", "Password", "Meeting notes",
                                            "Row 1 of the archive"};
    const auto holdsEverything = [&](const CaptureObservation& o) {
        return std::all_of(expected.begin(), expected.end(),
                           [&](const std::string& text) { return o.visibleText.find(text) != std::string::npos; });
    };
    if (!eventually([&] { return sink_->find(holdsEverything).has_value(); }, 60)) {
        const auto observations = sink_->observations();
        FAIL() << "no reading held all of the form and the list; the last one read:\n"
               << (observations.empty() ? std::string("(none)") : observations.back().visibleText);
    }
    const CaptureObservation seen = *sink_->find(holdsEverything);
    EXPECT_EQ(seen.app.bundleID, "org.example.Form");
    EXPECT_EQ(seen.app.processID, form.pid());
    EXPECT_EQ(seen.windowTitle, "Quarterly form");
    EXPECT_TRUE(seen.isSecureFieldFocused);
    EXPECT_EQ(seen.focusedFieldText, std::nullopt);
    for (const auto& o : sink_->observations()) EXPECT_EQ(o.visibleText.find(kSecret), std::string::npos);
    if (std::getenv("DAXEL_PRINT_CAPTURE")) std::printf("%s\n", seen.visibleText.c_str());
    EXPECT_FALSE(textWasAskedOfPasswords());
}

TEST_F(LinuxDesktopCapture, ChangesOfTheFrontmostApplicationArriveAsNotifications) {
    desktop_->promptForTrust();
    FixtureApp form("org.example.Form", "Notes window");
    ASSERT_EQ(form.send("present"), "ok");
    SystemAccessibility system(desktop_);
    auto stream = system.changeEvents(form.pid());
    ASSERT_TRUE(stream);
    Latest<AXChangeKind> changes(std::move(*stream));
    // Listeners reach the application through the registry; let them settle before acting.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    ASSERT_EQ(form.send("focus notes"), "ok");
    EXPECT_TRUE(eventually([&] { return changes.saw(AXChangeKind::focusedElementChanged); }));
    ASSERT_EQ(form.send("type and more"), "ok");
    EXPECT_TRUE(eventually([&] { return changes.saw(AXChangeKind::valueChanged); }));
    ASSERT_EQ(form.send("title Renamed window"), "ok");
    EXPECT_TRUE(eventually([&] { return changes.saw(AXChangeKind::titleChanged); }));

    // The application's focused window and element are the fixture's.
    auto app = system.applicationElement(form.pid());
    auto window = app->element(AXAttribute::focusedWindow);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->role(), "AXWindow");
    EXPECT_EQ(window->text(AXAttribute::title), "Renamed window");
    auto focused = app->element(AXAttribute::focusedUIElement);
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->role(), "AXTextArea");
    EXPECT_NE(focused->text(AXAttribute::value).value_or("").find("and more"), std::string::npos);
    EXPECT_EQ(app->boolean(AXAttribute::manualAccessibility), false);
    EXPECT_FALSE(app->setBool(true, AXAttribute::manualAccessibility));

    // The password entry says what it is and gives nothing of its text.
    ASSERT_EQ(form.send("focus password"), "ok");
    ASSERT_TRUE(eventually([&] {
        auto f = app->element(AXAttribute::focusedUIElement);
        return f && f->subrole() == "AXSecureTextField";
    }));
    auto password = app->element(AXAttribute::focusedUIElement);
    EXPECT_EQ(password->role(), "AXTextField");
    EXPECT_EQ(password->string(AXAttribute::value), std::nullopt);
    EXPECT_EQ(password->string(AXAttribute::selectedText), std::nullopt);
    EXPECT_FALSE(textWasAskedOfPasswords());
}

TEST_F(LinuxDesktopCapture, DesktopsOfOneProcessShareOneAccessibilityThread) {
    // The accessibility library is one per process: two desktops driving it from two threads
    // corrupt its listener registry (the application's inserter once had a desktop of its own).
    desktop_->promptForTrust();
    FixtureApp form("org.example.Form", "Quarterly form");
    ASSERT_EQ(form.send("present"), "ok");
    auto second = std::make_shared<desktop::LinuxDesktop>();

    auto threadOf = [](desktop::LinuxDesktop& desktop) {
        auto ran = std::make_shared<std::promise<std::thread::id>>();
        auto answer = ran->get_future();
        desktop.runOnMain([ran] { ran->set_value(std::this_thread::get_id()); });
        EXPECT_EQ(answer.wait_for(std::chrono::seconds(15)), std::future_status::ready);
        return answer.get();
    };
    EXPECT_EQ(threadOf(*desktop_), threadOf(*second));

    // The first going away leaves the thread to the second, which still reads the window.
    desktop_.reset();
    SystemAccessibility system(second);
    auto app = system.applicationElement(form.pid());
    EXPECT_TRUE(eventually([&] {
        auto window = app->element(AXAttribute::focusedWindow);
        return window && window->text(AXAttribute::title) == "Quarterly form";
    }));
}

TEST_F(LinuxDesktopCapture, TheConnectionStraightToAnApplicationIsServedByTheAccessibilityThread) {
    // Reading an application makes libatspi open a connection to it directly. Were it served by
    // the default main context, the application's GUI thread would run libatspi beside the
    // accessibility thread.
    desktop_->promptForTrust();
    FixtureApp form("org.example.Form", "Quarterly form");
    ASSERT_EQ(form.send("present"), "ok");
    SystemAccessibility system(desktop_);
    auto app = system.applicationElement(form.pid());
    std::optional<int> direct;
    ASSERT_TRUE(eventually([&] {
        auto window = app->element(AXAttribute::focusedWindow);
        direct = socketTo(form.pid());
        return window && window->text(AXAttribute::title) == "Quarterly form" && direct;
    }));
    // One more request, so the accessibility thread has finished setting that connection up.
    EXPECT_TRUE(app->element(AXAttribute::focusedWindow));
    const auto polled = descriptorsOfTheDefaultMainContext();
    EXPECT_EQ(std::count(polled.begin(), polled.end(), *direct), 0) << "the default main context waits on fd " << *direct;
}

TEST_F(LinuxDesktopCapture, APrivateBrowserWindowIsRefused) {
    desktop_->promptForTrust();
    FixtureApp browser("org.mozilla.firefox", "Example — Mozilla Firefox Private Browsing");
    ASSERT_EQ(browser.send("present"), "ok");
    startEngine();
    EXPECT_TRUE(eventually([&] { return conditions_->saw(CaptureCondition::excluded(DropReason::privateBrowsing())); }));
    for (const auto& o : sink_->observations()) EXPECT_NE(o.app.bundleID, "org.mozilla.firefox");
}

TEST_F(LinuxDesktopCapture, SleepAndLockSuspendCapture) {
    desktop_->promptForTrust();
    FixtureApp form("org.example.Form", "Quarterly form");
    ASSERT_EQ(form.send("present"), "ok");
    startEngine();
    ASSERT_TRUE(eventually([&] { return states_->latest() == CaptureState::running(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    constexpr const char* login = "org.freedesktop.login1";
    ASSERT_TRUE(emitBooleanSignal(G_BUS_TYPE_SYSTEM, login, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                  "PrepareForSleep", true));
    EXPECT_TRUE(eventually([&] { return conditions_->saw(CaptureCondition::suspended(PauseReason::systemSleep)); }));
    ASSERT_TRUE(emitBooleanSignal(G_BUS_TYPE_SYSTEM, login, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                  "PrepareForSleep", false));

    const std::string session = std::string("/org/freedesktop/login1/session/") + std::getenv("XDG_SESSION_ID");
    ASSERT_TRUE(updateProperty(G_BUS_TYPE_SYSTEM, login, session.c_str(), "org.freedesktop.login1.Session", "LockedHint",
                               g_variant_new_boolean(TRUE)));
    EXPECT_TRUE(eventually([&] { return conditions_->saw(CaptureCondition::suspended(PauseReason::screenLocked)); }));
}

TEST_F(LinuxDesktopCapture, EachChangeOfTheWindowReachesTheNextReadings) {
    // Readings reuse what earlier ones found of elements that reported no change since: every
    // kind of change must still show in the readings that follow it.
    desktop_->promptForTrust();
    FixtureApp form("org.example.Form", "Quarterly form");
    ASSERT_EQ(form.send("present"), "ok");
    ASSERT_EQ(form.send("focus notes"), "ok");
    startEngine();
    // The last reading, emitted or not: in a window this large the change detector lets few
    // small edits through.
    auto latest = [&] { return parts_.source->latestObservation(); };
    auto latestShows = [&](const std::string& text) {
        auto o = latest();
        return o && o->visibleText.find(text) != std::string::npos;
    };
    ASSERT_TRUE(eventually([&] { return latestShows("Ada Lovelace"); }, 20));
    // Two edits, so that the readings after them have something kept to reuse.
    for (const char* edit : {" first edit", " second edit"}) {
        ASSERT_EQ(form.send(std::string("type") + edit), "ok");
        ASSERT_TRUE(eventually([&] { return latestShows(edit + 1); }, 20)) << edit;
    }
    EXPECT_GT(parts_.source->keptElements(), 0u);

    const struct {
        const char* command;
        const char* shown;    // in the observations from then on
        const char* dropped;  // gone from them
    } changes[] = {
        {"add An added line", "An added line", nullptr},
        {"label name Given name", "Given name", "Full name"},
        {"type  third edit", "third edit", nullptr},
        {"remove", nullptr, "An added line"},
    };
    for (const auto& change : changes) {
        ASSERT_EQ(form.send(change.command), "ok");
        EXPECT_TRUE(eventually(
            [&] {
                auto o = latest();
                return o && (!change.shown || o->visibleText.find(change.shown) != std::string::npos) &&
                       (!change.dropped || o->visibleText.find(change.dropped) == std::string::npos);
            },
            20))
            << change.command << ":\n"
            << (latest() ? latest()->visibleText : "");
    }
    ASSERT_EQ(form.send("title Renamed form"), "ok");
    EXPECT_TRUE(eventually([&] { return latest() && latest()->windowTitle == "Renamed form"; }, 20));

    // Another application in front, an edit of the first meanwhile, then the first again.
    FixtureApp other("org.example.Other", "Other window");
    ASSERT_EQ(other.send("present"), "ok");
    EXPECT_TRUE(eventually([&] { return latest() && latest()->app.bundleID == "org.example.Other"; }, 20));
    ASSERT_EQ(form.send("type  made meanwhile"), "ok");
    ASSERT_EQ(form.send("present"), "ok");
    EXPECT_TRUE(eventually(
        [&] { return latest() && latest()->app.bundleID == "org.example.Form" && latestShows("made meanwhile"); }, 20));
    EXPECT_FALSE(textWasAskedOfPasswords());
}

}  // namespace
