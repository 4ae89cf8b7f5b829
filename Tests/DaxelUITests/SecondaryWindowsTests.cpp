#include "DaxelUI/AppKit/MainMenuInstaller.hpp"
#include "DaxelUI/AppKit/SecondaryWindows.hpp"

#include "QtTestApplication.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRasterWindow>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace daxel::ui;
using Kind = SecondaryWindows::Kind;

struct SecondaryWindowsTest : ::testing::Test {
    daxel::test::QtTestApplication app;
    SecondaryWindows secondary;
    std::vector<Kind> closed;

    SecondaryWindowsTest() {
        secondary.onClose = [this](Kind kind) { closed.push_back(kind); };
    }
    /// What the controller does for a setup request: reuse the open window or build one.
    QWindow* requestSetupWindow() {
        if (auto it = secondary.windows.find(Kind::onboarding); it != secondary.windows.end()) return it->second.get();
        auto* window = new QRasterWindow;
        secondary.watch(window);
        secondary.windows[Kind::onboarding].reset(window);
        window->show();
        return window;
    }
};

TEST_F(SecondaryWindowsTest, closingTheSetupWindowDropsItOnceAndTheNextRequestBuildsANewOne) {
    QPointer<QWindow> first = requestSetupWindow();
    EXPECT_EQ(requestSetupWindow(), first.data());
    first->close();
    EXPECT_EQ(closed, std::vector{Kind::onboarding});
    EXPECT_TRUE(secondary.windows.empty());
    // Nothing holds the closed window any more.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    QWindow* second = requestSetupWindow();
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(secondary.windows.size(), 1u);
    EXPECT_EQ(closed.size(), 1u);
}

TEST_F(SecondaryWindowsTest, closesOfOtherWindowsChangeNothing) {
    QWindow* setup = requestSetupWindow();
    // A window it watches but does not hold, one it does not know, and no window at all.
    QRasterWindow watchedElsewhere;
    secondary.watch(&watchedElsewhere);
    watchedElsewhere.show();
    watchedElsewhere.close();
    QRasterWindow unknown;
    secondary.windowWillClose(&unknown);
    QObject notAWindow;
    secondary.windowWillClose(&notAWindow);
    secondary.windowWillClose(nullptr);
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(secondary.windows.at(Kind::onboarding).get(), setup);
}

TEST_F(SecondaryWindowsTest, runsOnTheGuiThreadOnly) {
    std::thread other([&] {
        EXPECT_THROW(secondary.windowWillClose(nullptr), std::logic_error);
        EXPECT_THROW(SecondaryWindows(), std::logic_error);
    });
    other.join();
}

TEST(MainMenuInstaller, theMinimalMenuHoldsTheStandardCommands) {
    const std::vector<MainMenuSection> expected{
        {"", {{"Quit", "terminate:", "q", false}}},
        {"Edit",
         {{"Undo", "undo:", "z", false},
          {"Redo", "redo:", "z", true},
          {"", "", "", false},
          {"Cut", "cut:", "x", false},
          {"Copy", "copy:", "c", false},
          {"Paste", "paste:", "v", false},
          {"Select All", "selectAll:", "a", false}}},
        {"Window", {{"Close", "performClose:", "w", false}, {"Minimize", "performMiniaturize:", "m", false}}},
    };
    EXPECT_EQ(MainMenuInstaller::minimalMenu(), expected);
}

namespace {

/// A focused view that records the editing commands it is sent.
class RecordingView final : public QLineEdit {
    Q_OBJECT

public:
    std::vector<std::string> received;

public Q_SLOTS:
    void undo() { record("undo"); }
    void redo() { record("redo"); }
    void cut() { record("cut"); }
    void copy() { record("copy"); }
    void paste() { record("paste"); }
    void selectAll() { record("selectAll"); }

private:
    void record(const char* command) {
        received.emplace_back(command);
        setText(QStringLiteral("received: ") + QString::fromLatin1(command));
    }
};

}  // namespace

TEST(MainMenuInstaller, keyEquivalentsReachTheKeyWindowAndItsFocusedView) {
    daxel::test::QtTestApplication app;
    int quitRequests = 0;
    MainMenuInstaller::install([&] { ++quitRequests; });
    MainMenuInstaller::install([&] { ++quitRequests; });  // installing again replaces, not doubles

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("Setup"));
    auto* view = new RecordingView;
    layout->addWidget(view);
    window.resize(320, 90);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    QWindow* handle = window.windowHandle();

    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Press presses[] = {{Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
                             {Qt::Key_X, Qt::ControlModifier}, {Qt::Key_C, Qt::ControlModifier},
                             {Qt::Key_V, Qt::ControlModifier}, {Qt::Key_A, Qt::ControlModifier}};
    for (const auto& p : presses) QTest::keyClick(handle, p.key, p.modifiers);
    const std::vector<std::string> commands{"undo", "redo", "cut", "copy", "paste", "selectAll"};
    EXPECT_EQ(view->received, commands);

    const auto dir = std::filesystem::path(DAXEL_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(window.grab().save(QString::fromStdString((dir / "minimal-menu-setup-window.png").string()), "PNG"));

    // Chords outside the menu stay with the view.
    QTest::keyClick(handle, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(handle, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(view->received, commands);

    QTest::keyClick(handle, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quitRequests, 1);
    QTest::keyClick(handle, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible());

    MainMenuInstaller::uninstall();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(window.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quitRequests, 1);
}

#include "SecondaryWindowsTests.moc"
