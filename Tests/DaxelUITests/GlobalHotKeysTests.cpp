#include "DaxelUI/Input/GlobalHotKeyCenter.hpp"

#include "DaxelPlatform/HotKeys/ScriptedHotKeySystem.hpp"
#include "DaxelUI/Input/ShortcutFormatter.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace daxel;
using namespace daxel::ui;
using namespace daxel::CarbonModifier;
using Action = GlobalHotKeyCenter::Action;

namespace {

const KeyboardShortcut altSpace{49, option};
const KeyboardShortcut altShiftD{2, option | shift};
const KeyboardShortcut ctrlAltP{35, command | option};
const KeyboardShortcut ctrlAltK{40, command | option};
const KeyboardShortcut ctrlAltM{46, command | option};

}  // namespace

struct HotKeyCenterTest : ::testing::Test {
    ScriptedHotKeySystem system;
    GlobalHotKeyCenter center{system};
    std::vector<Action> fired;

    std::function<void()> recorder(Action action) {
        return [this, action] { fired.push_back(action); };
    }
};

TEST_F(HotKeyCenterTest, registeringNothingRemovesTheKeyAndItsHandler) {
    EXPECT_TRUE(center.registerShortcut(altSpace, Action::togglePanel, recorder(Action::togglePanel)));
    EXPECT_TRUE(system.press(49, option));
    EXPECT_TRUE(center.registerShortcut(std::nullopt, Action::togglePanel, recorder(Action::togglePanel)));
    EXPECT_FALSE(center.isRegistered(Action::togglePanel));
    EXPECT_FALSE(system.press(49, option));
    EXPECT_EQ(fired, std::vector{Action::togglePanel});
}

TEST_F(HotKeyCenterTest, aRefusedReplacementLeavesTheActionWithoutAKey) {
    ASSERT_TRUE(center.registerShortcut(altSpace, Action::togglePanel, recorder(Action::togglePanel)));
    system.takeByOtherApp(ctrlAltP.keyCode, ctrlAltP.modifiers);
    EXPECT_FALSE(center.registerShortcut(ctrlAltP, Action::togglePanel, recorder(Action::togglePanel)));
    EXPECT_FALSE(center.isRegistered(Action::togglePanel));
    EXPECT_TRUE(system.grabs().empty());
    EXPECT_FALSE(system.press(49, option));
}

TEST_F(HotKeyCenterTest, pressesReachOnlyTheirOwnSignatureAndKnownIds) {
    ASSERT_TRUE(center.registerShortcut(altSpace, Action::togglePanel, recorder(Action::togglePanel)));
    ASSERT_TRUE(center.registerShortcut(ctrlAltK, Action::toggleCapture, recorder(Action::toggleCapture)));
    ASSERT_TRUE(center.registerShortcut(altShiftD, Action::openMainWindow, recorder(Action::openMainWindow)));

    // The fill-field key shares the dispatcher under its own signature.
    const HotKeyID fill{fourCharCode("ZQFA"), 1};
    std::vector<HotKeyID> fillPresses;
    system.installHandler([&](HotKeyID id) {
        if (id.signature != fill.signature) return false;
        fillPresses.push_back(id);
        return true;
    });
    ASSERT_TRUE(system.registerHotKey(ctrlAltM.keyCode, ctrlAltM.modifiers, fill));
    // A chord held under the other signature is refused like one of another application.
    EXPECT_FALSE(center.registerShortcut(ctrlAltM, Action::toggleCapture, recorder(Action::toggleCapture)));
    ASSERT_TRUE(center.registerShortcut(ctrlAltK, Action::toggleCapture, recorder(Action::toggleCapture)));

    EXPECT_TRUE(system.press(ctrlAltM.keyCode, ctrlAltM.modifiers | 0x400));
    EXPECT_TRUE(system.press(49, option));
    EXPECT_TRUE(system.press(ctrlAltK.keyCode, ctrlAltK.modifiers));
    EXPECT_TRUE(system.press(2, option | shift));
    EXPECT_EQ(fired, (std::vector{Action::togglePanel, Action::toggleCapture, Action::openMainWindow}));
    EXPECT_EQ(fillPresses, std::vector{fill});

    // Ids outside 1 to 3 are taken by the centre and do nothing; other signatures pass it by.
    fired.clear();
    EXPECT_TRUE(system.dispatch({GlobalHotKeyCenter::signature, 0}));
    EXPECT_TRUE(system.dispatch({GlobalHotKeyCenter::signature, 4}));
    EXPECT_FALSE(system.dispatch({fourCharCode("ABCD"), 1}));
    EXPECT_TRUE(fired.empty());
}

TEST(GlobalHotKeyCenterLifetime, aDroppedCentreGivesItsKeysBack) {
    ScriptedHotKeySystem system;
    {
        GlobalHotKeyCenter center(system);
        ASSERT_TRUE(center.registerShortcut(altSpace, Action::togglePanel, [] {}));
    }
    EXPECT_TRUE(system.grabs().empty());
    EXPECT_FALSE(system.dispatch({GlobalHotKeyCenter::signature, 1}));
}

namespace {

ShortcutSettings defaults() {
    ShortcutSettings s;
    s.togglePanel = altSpace;
    s.openMainWindow = altShiftD;
    s.openMainWindowEnabled = true;
    s.fillFocusedField = {49, option | shift};
    return s;
}

}  // namespace

struct HotKeyApplyTest : ::testing::Test {
    ScriptedHotKeySystem system;
    GlobalHotKeyCenter center{system};
    std::vector<KeyboardShortcut> reservedAsked;
    std::set<std::pair<uint32_t, uint32_t>> systemChords;

    HotKeyRegistration::Outcome apply(const ShortcutSettings& s, const std::optional<ShortcutSettings>& previous) {
        return HotKeyRegistration::apply(
            s, previous,
            [&](const std::optional<KeyboardShortcut>& chord, Action action) {
                return center.registerShortcut(chord, action, [] {});
            },
            [&](const KeyboardShortcut& chord) {
                reservedAsked.push_back(chord);
                return systemChords.contains({chord.keyCode, chord.modifiers});
            });
    }
    void takeByOtherApp(KeyboardShortcut chord) { system.takeByOtherApp(chord.keyCode, chord.modifiers); }
    std::vector<uint32_t> registeredIds() const {
        std::vector<uint32_t> ids;
        for (auto& g : system.grabs()) ids.push_back(g.id.id);
        return ids;
    }
};

TEST_F(HotKeyApplyTest, freeDefaultsRegisterWithoutNotices) {
    auto outcome = apply(defaults(), std::nullopt);
    EXPECT_EQ(outcome.registered, defaults());
    EXPECT_TRUE(outcome.notices.empty());
    EXPECT_EQ(registeredIds(), (std::vector<uint32_t>{1, 3}));
    // Only the panel asks whether the desktop uses its chord.
    EXPECT_EQ(reservedAsked, std::vector{altSpace});
}

TEST_F(HotKeyApplyTest, outcomesAndNoticesOfRefusedChords) {
    struct Case {
        const char* name;
        std::function<void(ShortcutSettings&)> requested;
        std::optional<std::function<void(ShortcutSettings&)>> previous;  // applied over the defaults
        std::vector<KeyboardShortcut> taken;
        std::function<void(ShortcutSettings&)> registered;  // applied over the request
        std::vector<std::string> notices;
    };
    auto none = [](ShortcutSettings&) {};
    const Case cases[] = {
        {"panel refused on the first run", none, std::nullopt, {altSpace}, none,
         {"Alt+Space is reserved by another app. Choose a different shortcut in Settings."}},
        {"panel refused, previous chord restored", [](auto& s) { s.togglePanel = ctrlAltP; }, none, {ctrlAltP},
         [](auto& s) { s.togglePanel = altSpace; },
         {"Ctrl+Alt+P is reserved by another app, so Daxel still opens with Alt+Space."}},
        {"panel refused, previous is the same chord", none, none, {altSpace}, none,
         {"Alt+Space is reserved by another app. Choose a different shortcut in Settings."}},
        {"panel refused, fallback refused too", [](auto& s) { s.togglePanel = ctrlAltP; }, none, {ctrlAltP, altSpace},
         none, {"Ctrl+Alt+P is reserved by another app. Choose a different shortcut in Settings."}},
        {"capture refused, previous had none", [](auto& s) { s.toggleCapture = ctrlAltK; }, none, {ctrlAltK},
         [](auto& s) { s.toggleCapture = std::nullopt; },
         {"Ctrl+Alt+K is reserved by another app, so pausing capture has no shortcut."}},
        {"capture refused, previous chord restored", [](auto& s) { s.toggleCapture = ctrlAltK; },
         [](auto& s) { s.toggleCapture = ctrlAltP; }, {ctrlAltK}, [](auto& s) { s.toggleCapture = ctrlAltP; },
         {"Ctrl+Alt+K is reserved by another app, so pausing capture still uses Ctrl+Alt+P."}},
        {"capture refused without fallback", [](auto& s) { s.toggleCapture = ctrlAltK; }, std::nullopt, {ctrlAltK},
         none,
         {"Ctrl+Alt+K is reserved by another app, so it doesn't pause capture. Choose a different shortcut in "
          "Settings."}},
        {"main window refused, previous chord restored", [](auto& s) { s.openMainWindow = ctrlAltM; }, none,
         {ctrlAltM}, [](auto& s) { s.openMainWindow = altShiftD; },
         {"Ctrl+Alt+M is reserved by another app, so the Daxel window still opens with Alt+Shift+D."}},
        {"main window refused, previous was disabled", [](auto& s) { s.openMainWindow = ctrlAltM; },
         [](auto& s) { s.openMainWindowEnabled = false; }, {ctrlAltM}, none,
         {"Ctrl+Alt+M is reserved by another app, so it doesn't open the Daxel window. Choose a different shortcut "
          "in Settings."}},
        {"all three refused: one notice each, in order",
         [](auto& s) {
             s.togglePanel = ctrlAltP;
             s.toggleCapture = ctrlAltK;
             s.openMainWindow = ctrlAltM;
         },
         std::nullopt, {ctrlAltM, ctrlAltK, ctrlAltP}, none,
         {"Ctrl+Alt+P is reserved by another app. Choose a different shortcut in Settings.",
          "Ctrl+Alt+K is reserved by another app, so it doesn't pause capture. Choose a different shortcut in "
          "Settings.",
          "Ctrl+Alt+M is reserved by another app, so it doesn't open the Daxel window. Choose a different shortcut "
          "in Settings."}},
    };
    for (const auto& c : cases) {
        ScriptedHotKeySystem freshSystem;
        GlobalHotKeyCenter freshCenter(freshSystem);
        std::optional<ShortcutSettings> previous;
        if (c.previous) {
            previous = defaults();
            (*c.previous)(*previous);
            // The previous set is what a successful earlier apply left in force.
            auto earlier = HotKeyRegistration::apply(
                *previous, std::nullopt,
                [&](const auto& chord, Action a) { return freshCenter.registerShortcut(chord, a, [] {}); },
                [](const auto&) { return false; });
            ASSERT_TRUE(earlier.notices.empty()) << c.name;
        }
        for (auto chord : c.taken) freshSystem.takeByOtherApp(chord.keyCode, chord.modifiers);
        auto requested = defaults();
        c.requested(requested);
        auto expected = requested;
        c.registered(expected);
        auto outcome = HotKeyRegistration::apply(
            requested, previous,
            [&](const auto& chord, Action a) { return freshCenter.registerShortcut(chord, a, [] {}); },
            [](const auto&) { return false; });
        EXPECT_EQ(outcome.registered, expected) << c.name;
        EXPECT_EQ(outcome.notices, c.notices) << c.name;
        // The actions left without a working chord are those whose notice asks for another, with it.
        std::vector<std::string> refused, choose;
        for (const auto& [action, notice] : outcome.refused) refused.push_back(notice);
        for (const auto& notice : c.notices)
            if (notice.find("Choose a different shortcut") != std::string::npos) choose.push_back(notice);
        EXPECT_EQ(refused, choose) << c.name;
    }
}

TEST_F(HotKeyApplyTest, thePanelChordTheDesktopUsesStaysRegisteredWithANotice) {
    auto s = defaults();
    s.togglePanel = {49, control};
    s.openMainWindow = {49, command | option};
    systemChords = {{49, control}, {49, command | option}};
    auto outcome = apply(s, std::nullopt);
    EXPECT_EQ(outcome.notices,
              std::vector<std::string>{"Super+Space is also a macOS shortcut. Choose a different shortcut in Settings."});
    EXPECT_EQ(outcome.registered, s);
    EXPECT_EQ(registeredIds(), (std::vector<uint32_t>{1, 3}));
}

TEST_F(HotKeyApplyTest, disablingTheMainWindowKeyRemovesIt) {
    apply(defaults(), std::nullopt);
    auto s = defaults();
    s.openMainWindowEnabled = false;
    s.toggleCapture = ctrlAltK;
    auto outcome = apply(s, defaults());
    EXPECT_TRUE(outcome.notices.empty());
    EXPECT_EQ(outcome.registered, s);  // the stored chord is kept with the flag off
    EXPECT_EQ(registeredIds(), (std::vector<uint32_t>{1, 2}));
    // Back to no capture chord: its key goes too.
    s.toggleCapture = std::nullopt;
    apply(s, outcome.registered);
    EXPECT_EQ(registeredIds(), (std::vector<uint32_t>{1}));
}

TEST_F(HotKeyApplyTest, aFailedFallbackIsTriedAgainNextTime) {
    auto s = defaults();
    s.togglePanel = ctrlAltP;
    takeByOtherApp(ctrlAltP);
    takeByOtherApp(altSpace);
    auto first = apply(s, defaults());
    EXPECT_EQ(first.registered.togglePanel, ctrlAltP);
    // The next apply with the same settings finds the chord equal to the previous one.
    system.releaseByOtherApp(altSpace.keyCode, altSpace.modifiers);
    auto second = apply(s, first.registered);
    EXPECT_EQ(second.notices,
              std::vector<std::string>{"Ctrl+Alt+P is reserved by another app. Choose a different shortcut in Settings."});
    system.releaseByOtherApp(ctrlAltP.keyCode, ctrlAltP.modifiers);
    EXPECT_TRUE(apply(s, second.registered).notices.empty());
}
