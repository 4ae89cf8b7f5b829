// A sheet of the panel's theme drawn by Qt Quick through the real singletons: the text tiers in
// both contrasts, the flared and the floating outline, and the logo at 17 and 160 points. Saved
// as panel-theme-sheet.png for a person to look at.
#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"
#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"

#include "DaxelUITests/QtTestApplication.hpp"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <memory>
#include <fstream>

using namespace daxel::ui;

namespace {

const char* sheet = R"(
import QtQuick
import QtQuick.Shapes
import Daxel.Panel

Rectangle {
    width: 720; height: 420; color: "#3a3f4a"
    Column {
        x: 16; y: 16; spacing: 6
        Text { objectName: "tier0"; text: "Primary"; color: DaxelTheme.text(0, false); font: DaxelTheme.titleFont }
        Text { objectName: "tier1"; text: "Secondary"; color: DaxelTheme.text(1, false); font: DaxelTheme.bodyFont }
        Text { objectName: "tier2"; text: "Tertiary"; color: DaxelTheme.text(2, false); font: DaxelTheme.bodyFont }
        Text { objectName: "tier3"; text: "Primary · high contrast"; color: DaxelTheme.text(0, true); font: DaxelTheme.titleFont }
        Text { objectName: "tier4"; text: "Secondary · high contrast"; color: DaxelTheme.text(1, true); font: DaxelTheme.bodyFont }
        Text { objectName: "tier5"; text: "Tertiary · high contrast"; color: DaxelTheme.text(2, true); font: DaxelTheme.bodyFont }
        Text { text: "Accent"; color: DaxelTheme.accent; font: DaxelTheme.captionFont }
        Text { text: "Warning"; color: DaxelTheme.warning; font: DaxelTheme.monoFont }
        Text { objectName: "live"; text: "Follows the contrast setting"; color: DaxelTheme.secondaryText; font: DaxelTheme.bodyFont }
    }
    Shape {
        objectName: "flared"
        x: 260; y: 0; width: 300; height: 120
        ShapePath {
            fillColor: DaxelTheme.material; strokeColor: DaxelTheme.hairline; strokeWidth: 1
            PathSvg { path: DaxelTheme.outlinePath(0, 0, 300, 120, 8, 0, 18) }
        }
    }
    Shape {
        objectName: "floating"
        x: 260; y: 160; width: 300; height: 90
        ShapePath {
            fillColor: DaxelTheme.material; strokeColor: DaxelTheme.hairline; strokeWidth: 1
            PathSvg { path: DaxelTheme.outlinePath(0, 0, 300, 90, 0, 16, 22) }
        }
    }
    CorvanelleLogo { objectName: "logo17"; x: 600; y: 16; width: 17; height: 17 }
    CorvanelleLogo { objectName: "logo160"; x: 16; y: 250; width: 160; height: 160 }
}
)";

}  // namespace

TEST(PanelThemeView, drawsTiersOutlinesAndLogoThroughTheSingletons) {
    daxel::test::QtTestApplication app;
    auto preferences = std::make_shared<AccessibilityPreferences>();
    const auto dir = std::filesystem::path(DAXEL_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(dir);
    const auto source = dir / "PanelThemeSheet.qml";
    std::ofstream(source) << sheet;

    auto owned = std::make_unique<QQuickView>();
    QQuickView& view = *owned;
    PanelTheme::install(*view.engine(), preferences);
    view.setSource(QUrl::fromLocalFile(QString::fromStdString(source.string())));
    ASSERT_EQ(view.status(), QQuickView::Ready);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* root = view.rootObject();

    auto* secondary = root->findChild<QQuickItem*>("tier1");
    auto* secondaryHigh = root->findChild<QQuickItem*>("tier4");
    ASSERT_NE(secondary, nullptr);
    ASSERT_NE(secondaryHigh, nullptr);
    EXPECT_NEAR(secondary->property("color").value<QColor>().alphaF(), 0.72, 0.01);
    EXPECT_NEAR(secondaryHigh->property("color").value<QColor>().alphaF(), 0.88, 0.01);

    const QImage picture = view.grabWindow();
    ASSERT_FALSE(picture.isNull());
    const QRgb background = picture.pixel(700, 400);
    // The flared outline's top edge spans its full width while its sides stand in by the flare;
    // the floating one's corner is cut away.
    EXPECT_NE(picture.pixel(263, 0), background);
    EXPECT_NE(picture.pixel(556, 0), background);
    EXPECT_EQ(picture.pixel(263, 60), background);
    EXPECT_NE(picture.pixel(271, 60), background);
    EXPECT_EQ(picture.pixel(261, 161), background);
    EXPECT_NE(picture.pixel(410, 200), background);
    // The logo's mark is drawn in both sizes.
    int logoPixels = 0;
    for (int y = 250; y < 410; ++y)
        for (int x = 16; x < 176; ++x) logoPixels += picture.pixel(x, y) != background;
    EXPECT_GT(logoPixels, 1000);
    int smallLogo = 0;
    for (int y = 16; y < 33; ++y)
        for (int x = 600; x < 617; ++x) smallLogo += picture.pixel(x, y) != background;
    EXPECT_GT(smallLogo, 10);
    EXPECT_TRUE(picture.save(QString::fromStdString((dir / "panel-theme-sheet.png").string()), "PNG"));

    // Switching increased contrast on reaches a view bound to the tier's colour.
    auto* live = root->findChild<QQuickItem*>("live");
    ASSERT_NE(live, nullptr);
    EXPECT_NEAR(live->property("color").value<QColor>().alphaF(), 0.72, 0.01);
    preferences->increasedContrast.set(true);
    EXPECT_NEAR(live->property("color").value<QColor>().alphaF(), 0.88, 0.01);

    // The scene graph hands its textures to deferred deletion when the window goes.
    owned.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
