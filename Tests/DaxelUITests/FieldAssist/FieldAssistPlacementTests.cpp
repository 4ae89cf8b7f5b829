#include "DaxelUI/FieldAssist/Geometry/FieldAssistPlacement.hpp"

#include "DaxelUITests/FieldAssist/FieldAssistFixtures.hpp"

#include <gtest/gtest.h>

namespace daxel::ui {
namespace {

using namespace fieldassist_test;
namespace Placement = FieldAssistPlacement;
using Mode = FieldAssistAnchorMode;
using Edge = FieldAssistAccessoryEdge;

constexpr double screenHeight = 900;

/// The primary screen, with a menu bar of 25 points at the top.
FieldAssistScreen primary(double scale = 1) {
    return {{0, 0, 1440, screenHeight}, {0, 0, 1440, screenHeight - 25}, scale};
}

/// A field given in Accessibility coordinates (y down from the top of the primary screen).
std::optional<FieldAssistLayout> place(ScreenRect field, double accessory = 0,
                                       std::vector<FieldAssistScreen> screens = {primary()}) {
    return Placement::layout(field, accessory, screens, screenHeight);
}

TEST(FieldAssistPlacementLayout, ChoosesWhereTheButtonSits) {
    struct Row {
        const char* name;
        ScreenRect field;
        std::vector<FieldAssistScreen> screens;
        Mode mode;
        double buttonX;
    };
    const FieldAssistScreen narrow{{0, 0, 100, screenHeight}, {0, 0, 100, screenHeight}, 1};
    const std::vector<Row> rows = {
        {"room before a wide field", {100, 300, 200, 30}, {primary()}, Mode::outsideLeading, 78},
        {"wide field on the left edge: after it", {0, 300, 200, 30}, {primary()}, Mode::outsideTrailing, 204},
        {"exactly 22 points of room still counts", {22, 300, 200, 30}, {primary()}, Mode::outsideLeading, 0},
        {"21 points of room do not", {21, 300, 200, 30}, {primary()}, Mode::outsideTrailing, 225},
        {"narrow field with room after it", {0, 300, 80, 30}, {primary()}, Mode::outsideTrailing, 84},
        {"no room either side: inside its trailing edge", {0, 300, 80, 30}, {narrow}, Mode::inside, 56},
        {"a field filling the screen: inside its trailing edge", {0, 300, 1440, 30}, {primary()}, Mode::inside, 1416},
    };
    for (const auto& row : rows) {
        auto l = place(row.field, 0, row.screens);
        ASSERT_TRUE(l) << row.name;
        EXPECT_EQ(l->mode, row.mode) << row.name;
        EXPECT_DOUBLE_EQ(l->button.x, row.buttonX) << row.name;
        EXPECT_EQ(l->button.width, 18) << row.name;
    }
    auto leading = place({100, 300, 200, 30});
    EXPECT_DOUBLE_EQ(100 - leading->button.maxX(), 4) << "the gap to the field";
}

// A label left of its entry with a narrow gap, as GTK grid forms have it: the button goes where
// it covers neither the label's text nor the field's.
TEST(FieldAssistPlacementLayout, TheButtonAndItsChipCoverNoLabel) {
    struct Row {
        const char* name;
        ScreenRect field;
        std::optional<ScreenRect> label;
        double accessory;
        std::vector<FieldAssistScreen> screens;
        Mode mode;
        double buttonX;
    };
    const FieldAssistScreen tight{{0, 0, 310, screenHeight}, {0, 0, 310, screenHeight}, 1};
    const std::vector<Row> rows = {
        {"a label 12 points left of the field: after the field", {200, 300, 100, 24}, ScreenRect{100, 303, 88, 17}, 0,
         {primary()}, Mode::outsideTrailing, 304},
        {"a label far enough left: before the field", {200, 300, 100, 24}, ScreenRect{100, 303, 70, 17}, 0,
         {primary()}, Mode::outsideLeading, 178},
        {"a label above the field is no hindrance", {200, 300, 100, 24}, ScreenRect{178, 280, 90, 17}, 0, {primary()},
         Mode::outsideLeading, 178},
        {"no room after either: inside the trailing edge", {200, 300, 100, 24}, ScreenRect{100, 303, 88, 17}, 0,
         {tight}, Mode::inside, 276},
        {"a chip that fits before the button stays with it there", {200, 300, 100, 24}, ScreenRect{100, 303, 10, 17},
         60, {primary()}, Mode::outsideLeading, 178},
        {"a chip that would reach the label takes the button after the field", {200, 300, 100, 24},
         ScreenRect{100, 303, 70, 17}, 60, {primary()}, Mode::outsideTrailing, 304},
        {"no room after for the chip: the button stays before, the chip after it", {200, 300, 100, 24},
         ScreenRect{100, 303, 70, 17}, 60, {tight}, Mode::outsideLeading, 178},
    };
    for (const auto& row : rows) {
        auto l = Placement::layout(row.field, row.accessory, row.screens, screenHeight, {}, row.label);
        ASSERT_TRUE(l) << row.name;
        EXPECT_EQ(l->mode, row.mode) << row.name;
        EXPECT_DOUBLE_EQ(l->button.x, row.buttonX) << row.name;
        const ScreenRect label = row.label->flippedBetweenAXAndAppKit(screenHeight);
        const GlobalRect labelRect{label.x, label.y, label.width, label.height};
        EXPECT_FALSE(l->button.intersection(labelRect)) << row.name;
        // The chip covers the label nowhere; off the field too, where there was room for it.
        const ScreenRect field = row.field.flippedBetweenAXAndAppKit(screenHeight);
        const GlobalRect fieldRect{field.x, field.y, field.width, field.height};
        if (l->accessory && row.screens.front() == primary()) {
            EXPECT_FALSE(l->accessory->intersection(labelRect)) << row.name;
            EXPECT_FALSE(l->accessory->intersection(fieldRect)) << row.name;
        }
    }
}

TEST(FieldAssistPlacementLayout, CentresOnTheFirstLineAndSkipsFlatFields) {
    // The field's top edge in global coordinates is screenHeight - y.
    const double top = screenHeight - 300;
    struct Row {
        double height;
        double centreBelowTop;
    };
    for (const Row row : {Row{40, 14}, Row{28, 14}, Row{20, 10}, Row{8, 4}}) {
        auto l = place({100, 300, 200, row.height});
        ASSERT_TRUE(l) << row.height;
        EXPECT_DOUBLE_EQ(top - l->button.midY(), row.centreBelowTop) << row.height;
    }
    EXPECT_FALSE(place({100, 300, 200, 7}));
    EXPECT_FALSE(place({100, 300, 0, 30}));
    EXPECT_FALSE(place({100, 300, 200, -4}));
    EXPECT_FALSE(Placement::layout(std::nullopt, 0, {primary()}, screenHeight));
    EXPECT_FALSE(place({100, 300, 200, 30}, 0, {})) << "no screens";
}

TEST(FieldAssistPlacementLayout, AccessorySideAndPanel) {
    auto alone = place({100, 300, 200, 30});
    EXPECT_EQ(alone->accessory, std::nullopt);
    EXPECT_EQ(alone->accessoryEdge, Edge::leading);
    EXPECT_EQ(alone->panel, (GlobalRect{alone->button.x - 2, alone->button.y - 2, 22, 22}));

    auto inside = place({0, 300, 1440, 30});
    EXPECT_EQ(inside->mode, Mode::inside);
    EXPECT_EQ(inside->accessoryEdge, Edge::trailing) << "inside without accessory";

    // Room for the chip before the button: it takes the leading side.
    auto before = place({300, 300, 200, 30}, 60);
    EXPECT_EQ(before->accessoryEdge, Edge::leading);
    EXPECT_DOUBLE_EQ(before->accessory->maxX(), before->button.minX() - 4);

    // Near the left edge the chip has no room before the button, and after the button it would
    // cover the field: the two stand after the field, the chip trailing.
    auto fallback = place({30, 300, 200, 30}, 60);
    EXPECT_EQ(fallback->mode, Mode::outsideTrailing);
    EXPECT_DOUBLE_EQ(fallback->button.x, 234);
    EXPECT_EQ(fallback->accessoryEdge, Edge::trailing);
    EXPECT_DOUBLE_EQ(fallback->accessory->x, fallback->button.maxX() + 4);
    EXPECT_EQ(fallback->accessory->height, 18);
    EXPECT_EQ(fallback->accessory->y, fallback->button.y);
    EXPECT_DOUBLE_EQ(fallback->panel.width, 86);
    EXPECT_DOUBLE_EQ(fallback->panel.height, 22);

    // Inside near the right edge: the trailing side has no room, the chip goes before.
    const FieldAssistScreen small{{0, 0, 300, screenHeight}, {0, 0, 300, screenHeight}, 1};
    auto right = place({0, 300, 290, 30}, 300, {small});
    EXPECT_EQ(right->mode, Mode::inside);
    EXPECT_EQ(right->accessoryEdge, Edge::leading);
}

TEST(FieldAssistPlacementLayout, KeepsButtonAndChipOnScreenTogether) {
    // The chip fits on neither side: the whole group moves onto the screen, once, by one offset.
    const FieldAssistScreen narrow{{0, 0, 100, screenHeight}, {0, 0, 100, screenHeight}, 1};
    auto l = place({30, 300, 50, 30}, 90, {narrow});
    ASSERT_TRUE(l);
    EXPECT_EQ(l->accessoryEdge, Edge::trailing);
    EXPECT_DOUBLE_EQ(l->button.x, 0);
    EXPECT_DOUBLE_EQ(l->accessory->x, 22);
    // The panel is not clamped again: it reaches past the visible frame by its margin.
    EXPECT_DOUBLE_EQ(l->panel.x, -2);
    EXPECT_EQ(l->visibleFrame, narrow.visibleFrame);

    // A field under the menu bar: the button moves down into the visible frame.
    auto high = place({100, 0, 200, 30});
    EXPECT_DOUBLE_EQ(high->button.maxY(), screenHeight - 25);
}

TEST(FieldAssistPlacementLayout, AlignsToThePixelGridRoundingHalvesAwayFromZero) {
    // Scale 2: x 78.25 lies half-way between 78 and 78.5.
    auto l = place({100.25, 300, 200, 30}, 0, {primary(2)});
    EXPECT_DOUBLE_EQ(l->button.x, 78.5);
    auto quarter = place({100.1, 300, 200, 30}, 0, {primary(2)});
    EXPECT_DOUBLE_EQ(quarter->button.x, 78);
    // Left of the primary screen x is negative: -288.25 rounds to -288.5, not -288.
    const FieldAssistScreen left{{-1000, 0, 1000, screenHeight}, {-1000, 0, 1000, screenHeight}, 2};
    auto negative = place({-266.25, 300, 200, 30}, 0, {left});
    ASSERT_TRUE(negative);
    EXPECT_DOUBLE_EQ(negative->button.x, -288.5);
    // Without a scale nothing is rounded.
    auto unscaled = place({100.25, 300, 200, 30}, 0, {primary(0)});
    EXPECT_DOUBLE_EQ(unscaled->button.x, 78.25);
}

TEST(FieldAssistPlacementScreen, CentreFirstThenLargestOverlap) {
    const FieldAssistScreen a{{0, 0, 1000, 800}, {0, 0, 1000, 780}, 1};
    const FieldAssistScreen b{{1100, 0, 1000, 800}, {1100, 0, 1000, 780}, 2};
    const FieldAssistScreen touching{{1000, 0, 1000, 800}, {1000, 0, 1000, 780}, 1};
    struct Row {
        const char* name;
        GlobalRect rect;
        std::vector<FieldAssistScreen> screens;
        std::optional<FieldAssistScreen> expected;
    };
    const std::vector<Row> rows = {
        {"centre inside", {100, 100, 50, 20}, {a, b}, a},
        {"centre on a right edge belongs to the next screen", {990, 100, 20, 20}, {a, touching}, touching},
        {"centre on the top edge is outside", {100, 790, 20, 20}, {a}, a},
        {"more overlap wins", {900, 100, 350, 20}, {a, b}, b},
        {"equal overlaps: the earlier screen", {900, 100, 300, 20}, {a, b}, a},
        {"equal overlaps, other order", {900, 100, 300, 20}, {b, a}, b},
        {"nothing overlaps", {5000, 100, 30, 20}, {a, b}, std::nullopt},
        {"no screens", {100, 100, 50, 20}, {}, std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(Placement::screen(row.rect, row.screens), row.expected) << row.name;
}

TEST(FieldAssistPlacementClamp, MovesNeverResizes) {
    const GlobalRect bounds{0, 0, 100, 100};
    struct Row {
        GlobalRect in;
        GlobalRect out;
    };
    const std::vector<Row> rows = {
        {{10, 10, 20, 20}, {10, 10, 20, 20}},
        {{-5, -5, 20, 20}, {0, 0, 20, 20}},
        {{95, 90, 20, 20}, {80, 80, 20, 20}},
        {{50, 50, 150, 20}, {0, 50, 150, 20}},
        {{50, 50, 20, 150}, {50, 0, 20, 150}},
    };
    for (const auto& row : rows) EXPECT_EQ(Placement::clamp(row.in, bounds), row.out);
}

TEST(FieldAssistPlacementPopover, BelowAboveOrAtTheBottom) {
    const GlobalRect v{0, 0, 1000, 800};
    const GlobalRect button{100, 400, 18, 18};
    EXPECT_EQ(Placement::popoverFrame(button, 200, 288, v), (GlobalRect{100, 194, 288, 200}));
    const GlobalRect low{100, 50, 18, 18};
    EXPECT_EQ(Placement::popoverFrame(low, 200, 288, v), (GlobalRect{100, 74, 288, 200}));
    // Fits neither below nor above: at the bottom of the visible frame, then clamped.
    EXPECT_EQ(Placement::popoverFrame({100, 300, 18, 18}, 700, 288, v), (GlobalRect{100, 0, 288, 700}));
    // Near the right edge it moves left.
    EXPECT_EQ(Placement::popoverFrame({900, 400, 18, 18}, 200, 288, v).x, 712);
}

TEST(FieldAssistPlacementPencil, AboveTheButtonCentred) {
    const GlobalRect v{0, 0, 1000, 800};
    EXPECT_EQ(Placement::pencilFrame({100, 400, 18, 18}, v), (GlobalRect{100, 421, 18, 18}));
    EXPECT_EQ(Placement::pencilFrame({100, 790, 18, 18}, v), (GlobalRect{100, 782, 18, 18}));
}

TEST(FieldAssistPlacementSameElement, IdentifierOrMatchingTraitsAndFrames) {
    const auto base = textField("a", ScreenRect{100, 100, 200, 30});
    auto changed = [&](auto edit) {
        auto f = base;
        f.id = TypedID<FieldDescriptor>("b");
        edit(f);
        return f;
    };
    struct Row {
        const char* name;
        FieldDescriptor other;
        bool same;
    };
    const std::vector<Row> rows = {
        {"same id, everything else different", [&] {
             auto f = otherField();
             f.id = base.id;
             return f;
         }(), true},
        {"frames 3 points apart", changed([](auto& f) { f.frame->x += 3; }), true},
        {"frames 3.5 points apart", changed([](auto& f) { f.frame->x += 3.5; }), false},
        {"height 3 points apart", changed([](auto& f) { f.frame->height -= 3; }), true},
        {"other bundle id", changed([](auto& f) { f.app.bundleID = "com.example.other"; }), false},
        {"bundle id absent on one side", changed([](auto& f) { f.app.bundleID.reset(); }), false},
        {"other process", changed([](auto& f) { f.app.processID = 7; }), false},
        {"other role", changed([](auto& f) { f.role = "AXTextArea"; }), false},
        {"other label", changed([](auto& f) { f.label = "Name"; }), false},
        {"other DOM id", changed([](auto& f) { f.domIdentifier = "email"; }), false},
        {"other placeholder", changed([](auto& f) { f.placeholder = "you@example.com"; }), false},
        {"one frame absent", changed([](auto& f) { f.frame.reset(); }), false},
        {"other text does not matter", changed([](auto& f) { f.currentText = "typed"; }), true},
    };
    for (const auto& row : rows) EXPECT_EQ(Placement::isSameElement(base, row.other, 3), row.same) << row.name;
    auto a = base, b = changed([](auto& f) { f.frame.reset(); });
    a.frame.reset();
    EXPECT_TRUE(Placement::isSameElement(a, b, 3)) << "both frames absent";
}

}  // namespace
}  // namespace daxel::ui
