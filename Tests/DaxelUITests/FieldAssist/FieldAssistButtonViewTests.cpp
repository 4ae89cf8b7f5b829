// Rader Ivadev's button and pencil views over the real overlay model: equal writes stay silent,
// the chip's width, the chip on either side of the mark, the shown, hovered and pressed looks,
// Increase Contrast and the pencil's hover. Sheets are saved as PNGs.
#include "DaxelUI/FieldAssist/Views/FieldAssistOverlayModel.hpp"
#include "DaxelUI/FieldAssist/Views/FieldAssistStyle.hpp"

#include "DaxelUITests/FieldAssist/FieldAssistViewsSupport.hpp"

#include <QFontMetricsF>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace daxel::ui {
namespace {

FieldAssistChip undoChip() {
    return FieldAssistChip{"Undo", "arrow.uturn.backward", FieldAssistChipAction::undo(), "Undo the fill"};
}
FieldAssistChip noMemoryChip() {
    return FieldAssistChip{"No memory", std::nullopt, FieldAssistChipAction::none(), "No memory"};
}

TEST(FieldAssistOverlayModel, AnEqualWriteIsStoredSilentlyAndAChangeNotifiesOnlyItsOwnReaders) {
    FieldAssistOverlayModel model(FieldAssistPresentation{});
    struct Write {
        const char* name;
        std::function<void()> write;
        const char* signal;
    };
    FieldAssistPresentation working;
    working.mark = FieldAssistMarkStyle::working;
    const std::vector<Write> writes{
        {"presentation", [&] { model.setPresentation(working); }, SIGNAL(presentationChanged())},
        {"isShown", [&] { model.setIsShown(true); }, SIGNAL(isShownChanged())},
        {"isHovered", [&] { model.setIsHovered(true); }, SIGNAL(isHoveredChanged())},
        {"isPressed", [&] { model.setIsPressed(true); }, SIGNAL(isPressedChanged())},
        {"accessoryEdge", [&] { model.setAccessoryEdge(FieldAssistAccessoryEdge::trailing); }, SIGNAL(accessoryEdgeChanged())},
        {"chipWidth", [&] { model.setChipWidth(58); }, SIGNAL(chipWidthChanged())},
        {"displayedChip", [&] { model.setDisplayedChip(undoChip()); }, SIGNAL(displayedChipChanged())},
    };
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const auto& w : writes) spies.push_back(std::make_unique<QSignalSpy>(&model, w.signal));
    for (std::size_t i = 0; i < writes.size(); ++i) {
        writes[i].write();
        writes[i].write();
        for (std::size_t j = 0; j < writes.size(); ++j)
            EXPECT_EQ(spies[j]->count(), j <= i ? 1 : 0) << writes[i].name << " then " << writes[j].name;
    }
    EXPECT_EQ(model.markStyle(), "working");
    EXPECT_FALSE(model.chipLeading());
    EXPECT_EQ(model.chipText(), "Undo");
    EXPECT_EQ(model.chipGlyph(), "↶");
    model.setDisplayedChip(noMemoryChip());
    EXPECT_EQ(model.chipGlyph(), "");
}

TEST(FieldAssistStyle, TheChipIsItsTextPlusSymbolPaddingAndOneRoundedUp) {
    EXPECT_DOUBLE_EQ(FieldAssistStyle::chipWidth(40.3, false), 58);
    EXPECT_DOUBLE_EQ(FieldAssistStyle::chipWidth(40.3, true), 71);
    EXPECT_DOUBLE_EQ(FieldAssistStyle::chipWidth(40, false), 57);
    daxel::test::QtTestApplication app;
    QFont font = FieldAssistStyle::chipFont();
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 11);
    EXPECT_EQ(font.weight(), QFont::Medium);
    // Qt keeps letter spacing in 64ths of a point: the measurement adds 0.2 per letter itself.
    EXPECT_NEAR(font.letterSpacing(), 0.2, 1.0 / 64);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const double text = QFontMetricsF(font).horizontalAdvance("Undo") + 4 * 0.2;
    EXPECT_DOUBLE_EQ(FieldAssistStyle::chipWidth(undoChip()), std::ceil(text + 13 + 17));
    auto bare = undoChip();
    bare.systemImage.reset();
    EXPECT_DOUBLE_EQ(FieldAssistStyle::chipWidth(undoChip()) - FieldAssistStyle::chipWidth(bare), 13);
}

// One button panel drawn from its own model.
struct ButtonRig {
    std::shared_ptr<FieldAssistOverlayModel> model;
    ButtonRig(daxel::test::ViewSheet& sheet, FieldAssistMarkStyle style, std::optional<FieldAssistChip> chip, FieldAssistAccessoryEdge edge, bool shown = true) {
        FieldAssistPresentation p;
        p.isVisible = true;
        p.mark = style;
        p.chip = chip;
        model = std::make_shared<FieldAssistOverlayModel>(p);
        sheet.keep.push_back(model);  // outlives the view that draws it
        model->setIsShown(shown);
        model->setAccessoryEdge(edge);
        if (chip) {
            model->setChipWidth(FieldAssistStyle::chipWidth(*chip));
            model->setDisplayedChip(chip);
        }
    }
};

std::string panel(const char* id, const char* model, int width) {
    return std::string("Rectangle { width: ") + std::to_string(width) + "; height: 22; color: \"#6b7280\"\n"
           "FieldAssistButtonView { objectName: \"" + id + "\"; anchors.fill: parent; model: " + model + " } }\n";
}

struct ButtonSheet : daxel::test::ViewSheet {
    QQuickItem* part(const char* panel, const char* name) const {
        auto* p = item(panel);
        return p ? p->findChild<QQuickItem*>(name) : nullptr;
    }
    QRectF frame(const char* panel, const char* name) const {
        auto* root = item(panel);
        auto* it = part(panel, name);
        return it ? it->mapRectToItem(root, QRectF(0, 0, it->width(), it->height())) : QRectF();
    }
};

TEST(FieldAssistButtonView, TheChipStandsOnTheModelsSideAndTheMarkKeepsItsPlace) {
    ButtonSheet sheet;
    ButtonRig leading(sheet, FieldAssistMarkStyle::success, undoChip(), FieldAssistAccessoryEdge::leading);
    ButtonRig trailing(sheet, FieldAssistMarkStyle::attention, noMemoryChip(), FieldAssistAccessoryEdge::trailing);
    ButtonRig alone(sheet, FieldAssistMarkStyle::idle, std::nullopt, FieldAssistAccessoryEdge::leading);
    ButtonRig hovered(sheet, FieldAssistMarkStyle::idle, std::nullopt, FieldAssistAccessoryEdge::trailing);
    hovered.model->setIsHovered(true);
    ButtonRig pressed(sheet, FieldAssistMarkStyle::idle, std::nullopt, FieldAssistAccessoryEdge::trailing);
    pressed.model->setIsHovered(true);
    pressed.model->setIsPressed(true);
    const int wide = 120;
    const std::string rows = "Column { x: 10; y: 10; spacing: 8\n" + panel("leading", "leadingModel", wide) +
                             panel("trailing", "trailingModel", wide) + panel("alone", "aloneModel", wide) +
                             panel("hovered", "hoveredModel", 22) + panel("pressed", "pressedModel", 22) + "}\n";
    ASSERT_TRUE(sheet.load("field-assist-button", rows, 140, 10 + 5 * 30,
                           {{"leadingModel", leading.model.get()}, {"trailingModel", trailing.model.get()},
                            {"aloneModel", alone.model.get()}, {"hoveredModel", hovered.model.get()},
                            {"pressedModel", pressed.model.get()}}));
    // Leading: the chip before the mark, the content against the trailing edge (margin 2).
    const QRectF leadMark = sheet.frame("leading", "mark"), leadChip = sheet.frame("leading", "chip");
    EXPECT_DOUBLE_EQ(leadMark.right(), wide - 2);
    EXPECT_DOUBLE_EQ(leadChip.right() + 4, leadMark.left());
    EXPECT_DOUBLE_EQ(leadChip.width(), FieldAssistStyle::chipWidth(undoChip()));
    EXPECT_DOUBLE_EQ(leadChip.height(), 18);
    EXPECT_EQ(sheet.item("leading")->findChild<QQuickItem*>("body")->transformOrigin(), QQuickItem::Right);
    // Trailing: the mark against the leading edge, the chip after it.
    const QRectF trailMark = sheet.frame("trailing", "mark"), trailChip = sheet.frame("trailing", "chip");
    EXPECT_DOUBLE_EQ(trailMark.left(), 2);
    EXPECT_DOUBLE_EQ(trailMark.right() + 4, trailChip.left());
    EXPECT_EQ(sheet.item("trailing")->findChild<QQuickItem*>("body")->transformOrigin(), QQuickItem::Left);
    EXPECT_FALSE(sheet.part("trailing", "chipSymbol")->isVisible());
    EXPECT_TRUE(sheet.part("leading", "chipSymbol")->isVisible());
    // No chip: the mark alone at the button's side.
    EXPECT_FALSE(sheet.part("alone", "chip")->isVisible());
    EXPECT_DOUBLE_EQ(sheet.frame("alone", "mark").right(), wide - 2);
    // Pressing wins over hovering; the shadow darkens on hover.
    auto* hoveredMark = sheet.part("hovered", "corvanelleMark");
    EXPECT_DOUBLE_EQ(hoveredMark->property("shadowOpacity").toDouble(), 0.3);
    EXPECT_DOUBLE_EQ(sheet.part("alone", "corvanelleMark")->property("shadowOpacity").toDouble(), 0.18);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(sheet.part("hovered", "mark")->scale() - 1.04) < 1e-6; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(sheet.part("pressed", "mark")->scale() - 0.9) < 1e-6; }));
    // The success checkmark drawn in full for the picture.
    sheet.part("leading", "checkmark")->setProperty("progress", 1.0);
    EXPECT_TRUE(sheet.save("field-assist-button"));
}

TEST(FieldAssistButtonView, HiddenItIsTransparentAndSmallerExceptUnderReduceMotion) {
    {
        ButtonSheet sheet;
        ButtonRig hidden(sheet, FieldAssistMarkStyle::idle, std::nullopt, FieldAssistAccessoryEdge::leading, false);
        ASSERT_TRUE(sheet.load("field-assist-button-hidden", panel("hidden", "hiddenModel", 22), 40, 30,
                               {{"hiddenModel", hidden.model.get()}}));
        auto* body = sheet.part("hidden", "body");
        EXPECT_DOUBLE_EQ(body->opacity(), 0);
        EXPECT_DOUBLE_EQ(body->scale(), 0.92);
        hidden.model->setIsShown(true);
        EXPECT_DOUBLE_EQ(body->opacity(), 1);
        EXPECT_DOUBLE_EQ(body->scale(), 1);
    }
    ButtonSheet sheet;
    sheet.preferences->reduceMotion.set(true);
    ButtonRig hidden(sheet, FieldAssistMarkStyle::idle, std::nullopt, FieldAssistAccessoryEdge::leading, false);
    ButtonRig hovered(sheet, FieldAssistMarkStyle::idle, std::nullopt, FieldAssistAccessoryEdge::leading);
    ASSERT_TRUE(sheet.load("field-assist-button-reduced", "Column {\n" + panel("hidden", "hiddenModel", 22) +
                                                              panel("hovered", "hoveredModel", 22) + "}\n",
                           40, 60, {{"hiddenModel", hidden.model.get()}, {"hoveredModel", hovered.model.get()}}));
    EXPECT_DOUBLE_EQ(sheet.part("hidden", "body")->opacity(), 0);
    EXPECT_DOUBLE_EQ(sheet.part("hidden", "body")->scale(), 1);
    // Hovered under Reduce Motion: the mark keeps its size at once, the shadow still darkens.
    hovered.model->setIsHovered(true);
    EXPECT_DOUBLE_EQ(sheet.part("hovered", "mark")->scale(), 1);
    EXPECT_DOUBLE_EQ(sheet.part("hovered", "corvanelleMark")->property("shadowOpacity").toDouble(), 0.3);
    hovered.model->setIsPressed(true);
    EXPECT_DOUBLE_EQ(sheet.part("hovered", "mark")->scale(), 0.9);
}

TEST(FieldAssistButtonView, IncreasedContrastStrengthensOnlyTheChipsBorder) {
    ButtonSheet sheet;
    ButtonRig rig(sheet, FieldAssistMarkStyle::attention, noMemoryChip(), FieldAssistAccessoryEdge::trailing);
    ASSERT_TRUE(sheet.load("field-assist-button-contrast", panel("button", "buttonModel", 100), 120, 40,
                           {{"buttonModel", rig.model.get()}}));
    auto border = [&] {
        for (auto* child : sheet.part("button", "chip")->childItems())
            if (child->property("border").isValid() && child->property("radius").toDouble() > 0 &&
                child->property("color").value<QColor>().alphaF() == 1)
                return child->property("border").value<QObject*>()->property("color").value<QColor>().alphaF();
        return -1.0f;
    };
    EXPECT_NEAR(border(), 0.42, 0.01);
    sheet.preferences->increasedContrast.set(true);
    EXPECT_NEAR(border(), 0.7, 0.01);
}

TEST(FieldAssistButtonView, ALeavingChipKeepsItsWordsWhileItFades) {
    ButtonSheet sheet;
    ButtonRig rig(sheet, FieldAssistMarkStyle::success, undoChip(), FieldAssistAccessoryEdge::leading);
    ASSERT_TRUE(sheet.load("field-assist-button-leaving", panel("button", "buttonModel", 100), 120, 40,
                           {{"buttonModel", rig.model.get()}}));
    rig.model->setDisplayedChip(std::nullopt);
    EXPECT_EQ(sheet.part("button", "chipText")->property("text").toString(), "Undo");
    EXPECT_DOUBLE_EQ(sheet.part("button", "chip")->width(), FieldAssistStyle::chipWidth(undoChip()));
    // Once the overlay takes the chip's room away, nothing of it is drawn.
    rig.model->setChipWidth(0);
    EXPECT_FALSE(sheet.part("button", "chip")->isVisible());
    EXPECT_DOUBLE_EQ(sheet.frame("button", "mark").right(), 100 - 2);
}

TEST(FieldAssistPencilView, HoverSwitchesTheFillAtOnceAndAClickActs) {
    daxel::test::ViewSheet sheet;
    ASSERT_TRUE(sheet.load("field-assist-pencil",
                           "property int clicks: 0\nproperty var hovers: []\n"
                           "FieldAssistPencilView { objectName: \"pencil\"; x: 5; y: 5\n"
                           "onActivated: parent.clicks += 1\n"
                           "onHover: function(h) { parent.hovers = parent.hovers.concat([h]) } }\n",
                           28, 28));
    auto* pencil = sheet.item("pencil");
    auto* background = pencil->findChild<QQuickItem*>("background");
    const QColor rest = FieldAssistViews::color(FieldAssistStyle::fill);
    const QColor hover = FieldAssistViews::color(FieldAssistStyle::hoverFill);
    EXPECT_EQ(pencil->property("toolTip").toString(), "Tell it what to write");
    // The first moves into an offscreen window bring Quick an extra leave: start outside.
    QTest::mouseMove(sheet.view.get(), QPoint(26, 26));
    QTest::mouseMove(sheet.view.get(), QPoint(25, 25));
    EXPECT_TRUE(QTest::qWaitFor([&] { return background->property("color").value<QColor>() == rest; }));
    sheet.view->rootObject()->setProperty("hovers", QVariantList());
    QTest::mouseMove(sheet.view.get(), QPoint(14, 14));
    QTest::mouseMove(sheet.view.get(), QPoint(15, 15));
    EXPECT_TRUE(QTest::qWaitFor([&] { return background->property("color").value<QColor>() == hover; }));
    EXPECT_TRUE(sheet.save("field-assist-pencil-hovered"));
    QTest::mouseClick(sheet.view.get(), Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_EQ(sheet.view->rootObject()->property("clicks").toInt(), 1);
    QTest::mouseMove(sheet.view.get(), QPoint(26, 26));
    QTest::mouseMove(sheet.view.get(), QPoint(27, 27));
    EXPECT_TRUE(QTest::qWaitFor([&] { return background->property("color").value<QColor>() == rest; }));
    const auto hovers = sheet.view->rootObject()->property("hovers").toList();
    ASSERT_GE(hovers.size(), 2) << hovers.size();
    EXPECT_TRUE(hovers.first().toBool());
    EXPECT_FALSE(hovers.last().toBool());
    EXPECT_TRUE(sheet.save("field-assist-pencil"));
}

}  // namespace
}  // namespace daxel::ui
