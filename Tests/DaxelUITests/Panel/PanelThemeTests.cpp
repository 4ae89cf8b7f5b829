// The panel's outline paths, text tiers, motion curves, layout model and logo.
#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"
#include "DaxelUI/Views/Shared/CorvanelleLogo.hpp"
#include "DaxelUI/Views/Shared/DaxelLayoutModel.hpp"
#include "DaxelUI/Views/Shared/DaxelMotion.hpp"
#include "DaxelUI/Views/Shared/DaxelShape.hpp"
#include "DaxelUI/Views/Shared/DaxelTheme.hpp"
#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>

using namespace daxel;
using namespace daxel::ui;

namespace {

using K = PathElement::Kind;
PathElement pathMove(double x, double y) { return {K::move, x, y, 0, 0}; }
PathElement pathLine(double x, double y) { return {K::line, x, y, 0, 0}; }
PathElement pathQuad(double x, double y, double cx, double cy) { return {K::quad, x, y, cx, cy}; }
PathElement pathClose() { return {K::close, 0, 0, 0, 0}; }

/// The flared outline for flare f and bottom radius r on (0, 0, w, h).
std::vector<PathElement> flared(double w, double h, double f, double r) {
    const double L = f, R = w - f;
    return {pathMove(0, 0), pathLine(w, 0), pathQuad(R, f, R, 0), pathLine(R, h - r), pathQuad(R - r, h, R, h), pathLine(L + r, h),
            pathQuad(L, h - r, L, h), pathLine(L, f), pathQuad(0, 0, L, 0), pathClose()};
}

std::vector<PathElement> floating(double w, double h, double top, double bottom) {
    return {pathMove(top, 0), pathLine(w - top, 0), pathQuad(w, top, w, 0), pathLine(w, h - bottom), pathQuad(w - bottom, h, w, h),
            pathLine(bottom, h), pathQuad(0, h - bottom, 0, h), pathLine(0, top), pathQuad(top, 0, 0, 0), pathClose()};
}

}  // namespace

TEST(DaxelShape, outlinesForEachFormAndItsLimits) {
    struct Case {
        std::string name;
        DaxelShape shape;
        double w, h;
        std::vector<PathElement> expected;
    };
    const Case cases[] = {
        {"flared, room for everything", {8, 10, 12}, 200, 80, flared(200, 80, 8, 12)},
        {"flare 0.51 is flared", {0.51, 10, 12}, 200, 80, flared(200, 80, 0.51, 12)},
        {"flare 0.5 is floating", {0.5, 10, 12}, 200, 80, floating(200, 80, 10, 12)},
        {"narrower than four flares: a quarter of the width", {8, 0, 0}, 20, 80, flared(20, 80, 5, 0)},
        {"lower than two flares: half the height", {8, 0, 0}, 200, 10, flared(200, 10, 5, 0)},
        {"bottom radius capped by half the body", {8, 0, 100}, 40, 80, flared(40, 80, 8, 12)},
        {"bottom radius capped by the height below the flare", {8, 0, 100}, 200, 20, flared(200, 20, 8, 12)},
        {"floating radii capped by half the height", {0, 40, 50}, 200, 30, floating(200, 30, 15, 15)},
        {"floating, small radii kept", {0, 6, 9}, 200, 30, floating(200, 30, 6, 9)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shape.path(0, 0, c.w, c.h), c.expected) << c.name;
}

TEST(DaxelShape, pathsStandAtTheRectangleAndReadAsSVG) {
    const DaxelShape shape{8, 0, 12};
    auto moved = shape.path(10, 20, 200, 80);
    EXPECT_EQ(moved.front(), pathMove(10, 20));
    EXPECT_EQ(moved[2], pathQuad(202, 28, 202, 20));
    EXPECT_EQ(shape.svgPath(0, 0, 200, 80).substr(0, 28), "M 0 0 L 200 0 Q 192 0 192 8 ");
    EXPECT_EQ(shape.svgPath(0, 0, 200, 80).back(), 'Z');
}

TEST(DaxelTheme, textTiersInBothContrastsAndTheFixedColours) {
    struct Case {
        DaxelTheme::TextTier tier;
        double plain, high;
    };
    const Case cases[] = {
        {DaxelTheme::TextTier::primary, 0.94, 1.0},
        {DaxelTheme::TextTier::secondary, 0.72, 0.88},
        {DaxelTheme::TextTier::tertiary, 0.58, 0.80},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DaxelTheme::text(c.tier, false), (ThemeColor{1, 1, 1, c.plain}));
        EXPECT_EQ(DaxelTheme::text(c.tier, true), (ThemeColor{1, 1, 1, c.high}));
    }
    EXPECT_EQ(DaxelTheme::accent, (ThemeColor{0.52, 0.70, 1.0, 1}));
    EXPECT_EQ(DaxelTheme::warning, (ThemeColor{1.0, 0.74, 0.38, 1}));
    EXPECT_EQ(DaxelTheme::shadow, (ThemeColor{0, 0, 0, 0.45}));
    EXPECT_EQ(DaxelTheme::titleFont().pointSize, 13);
    EXPECT_EQ(DaxelTheme::titleFont().weight, ThemeFont::Weight::semibold);
    EXPECT_EQ(DaxelTheme::bodyFont().pointSize, 13);
    EXPECT_EQ(DaxelTheme::captionFont().pointSize, 11);
    EXPECT_EQ(DaxelTheme::captionFont().weight, ThemeFont::Weight::medium);
    EXPECT_EQ(DaxelTheme::monoFont().pointSize, 11);
    EXPECT_TRUE(DaxelTheme::monoFont().monospaced);
    EXPECT_EQ(DaxelTheme::bodyFont().family, "DejaVu Sans");
    // Reduce Transparency gives solid black; otherwise a dark fill, opaque too: nothing behind
    // the panel shows through it under a compositor.
    EXPECT_EQ(VisualEffectBackground{}.fill(true), (ThemeColor{0, 0, 0, 1}));
    EXPECT_EQ(VisualEffectBackground{}.fill(false), (ThemeColor{0.07, 0.07, 0.08, 1}));
}

TEST(DaxelMotion, springsSettleWithinATenthOfAPercent) {
    EXPECT_NEAR(DaxelMotion::expand().duration, 0.558, 0.001);
    EXPECT_NEAR(DaxelMotion::hover().duration, 0.411, 0.001);
    EXPECT_EQ(DaxelMotion::expand().response, 0.38);
    EXPECT_EQ(DaxelMotion::reduced().duration, 0.16);
    EXPECT_EQ(DaxelMotion::reduced().curve, DaxelAnimation::Curve::easeInOut);
    for (const auto* a : {&DaxelMotion::expand(), &DaxelMotion::hover(), &DaxelMotion::reduced()}) {
        EXPECT_EQ(a->value(0), 0);
        EXPECT_DOUBLE_EQ(a->value(1), 1);
        double last = 0;
        for (int i = 1; i <= 20; ++i) {  // rises without overshoot
            const double v = a->value(i / 20.0);
            EXPECT_GT(v, last);
            EXPECT_LE(v, 1 + 1e-12);
            last = v;
        }
    }
    // Critically damped: at t = response / 2π the spring has covered 1 − 2/e of the way.
    const auto& expand = DaxelMotion::expand();
    const double t = expand.response / (2 * 3.141592653589793);
    EXPECT_NEAR(expand.value(t / expand.duration), (1 - 2 / 2.718281828459045) / 0.999, 1e-4);
    EXPECT_NEAR(DaxelMotion::reduced().value(0.5), 0.5, 1e-12);
}

TEST(DaxelLayoutModel, equalMetricsNotifyNobody) {
    DaxelMetrics metrics{false, {929, 1054, 62, 26}, 26, 0, 8, {0, 0, 1920, 1080}};
    DaxelLayoutModel model(metrics);
    int heard = 0;
    auto watch = model.metrics.observe([&](const DaxelMetrics&) { ++heard; });
    model.metrics.set(metrics);
    EXPECT_EQ(heard, 0);
    metrics.topFlare = 0;
    model.metrics.set(metrics);
    EXPECT_EQ(heard, 1);
}

TEST(AccessibilityPreferences, startOffAndAreSettable) {
    AccessibilityPreferences preferences;
    EXPECT_FALSE(*preferences.reduceMotion);
    EXPECT_FALSE(*preferences.reduceTransparency);
    EXPECT_FALSE(*preferences.increasedContrast);
    preferences.readFromDesktop();  // wherever the schemas are missing, each stays off
    EXPECT_FALSE(*preferences.reduceTransparency);
    preferences.increasedContrast.set(true);
    EXPECT_TRUE(*preferences.increasedContrast);
}

TEST(CorvanelleLogo, decodesOnceToA160PixelPictureAndWritesTheTrayFile) {
    const auto& image = CorvanelleLogo::image();
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width(), 160);
    EXPECT_EQ(image->height(), 160);
    EXPECT_TRUE(image->hasAlphaChannel());
    EXPECT_EQ(&CorvanelleLogo::image(), &image);
    // Opaque and clear pixels both: a mark, not a filled square.
    int opaque = 0, clear = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x) {
            const int alpha = qAlpha(image->pixel(x, y));
            if (alpha > 200) ++opaque;
            if (alpha == 0) ++clear;
        }
    EXPECT_GT(opaque, 1000);
    EXPECT_GT(clear, 1000);

    const auto path = CorvanelleLogo::menuBarImage(17);
    ASSERT_TRUE(path.has_value());
    QImage written(QString::fromStdString(*path));
    EXPECT_EQ(written.width(), 34);
    EXPECT_FALSE(CorvanelleLogo::image(0).has_value());
}

TEST(PanelShadow, theStretchedPatchHasThePixelsOfTheRingsDrawnAtThatSize) {
    // The rings of the open panel and of a sharper, wider shadow, at the smallest size the patch
    // takes and at sizes of the open panel, each stretched as the panel's BorderImage does (the
    // middle pixel repeated) and compared with the rings painted straight at that size.
    struct Case {
        double corner, spread;
        int rings;
        double opacity;
        QSize size;  ///< of the shadow with its spread
    };
    const int panelMargin = PanelTheme::shadowMargin(22, 18);
    EXPECT_EQ(panelMargin, 41);
    for (const Case c : {Case{22, 18, 9, 0.45, QSize(2 * panelMargin + 1, 2 * panelMargin + 1)}, Case{22, 18, 9, 0.45, QSize(692, 366)},
                         Case{22, 18, 9, 0.45, QSize(120, 400)}, Case{4, 30, 5, 0.8, QSize(300, 97)}}) {
        SCOPED_TRACE(::testing::Message() << c.corner << "/" << c.spread << " " << c.size.width() << "x" << c.size.height());
        const QImage patch = PanelTheme::shadowPatch(c.corner, c.spread, c.rings, c.opacity);
        const int margin = PanelTheme::shadowMargin(c.corner, c.spread);
        ASSERT_EQ(patch.size(), QSize(2 * margin + 1, 2 * margin + 1));
        QImage rings(c.size, QImage::Format_ARGB32_Premultiplied);
        rings.fill(Qt::transparent);
        {
            QPainter painter(&rings);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(c.opacity / c.rings)));
            for (int i = 0; i < c.rings; ++i) {
                const double spread = c.spread * (1 - static_cast<double>(i) / c.rings);
                const double inset = c.spread - spread;
                painter.drawRoundedRect(QRectF(inset, inset, c.size.width() - 2 * inset, c.size.height() - 2 * inset),
                                        c.corner + spread, c.corner + spread);
            }
        }
        const auto source = [&](int at, int length) { return at < margin ? at : at >= length - margin ? at - (length - patch.width()) : margin; };
        int differing = 0;
        for (int y = 0; y < c.size.height(); ++y)
            for (int x = 0; x < c.size.width(); ++x)
                if (patch.pixel(source(x, c.size.width()), source(y, c.size.height())) != rings.pixel(x, y)) ++differing;
        EXPECT_EQ(differing, 0);
        EXPECT_GT(qAlpha(rings.pixel(c.size.width() / 2, c.size.height() / 2)), 0);
    }
    for (const auto& [corner, spread, rings, opacity] :
         {std::tuple{22.0, 18.0, 0, 0.45}, std::tuple{22.0, 18.0, 65, 0.45}, std::tuple{-1.0, 18.0, 9, 0.45},
          std::tuple{22.0, std::nan(""), 9, 0.45}, std::tuple{22.0, 18.0, 9, 1.5}})
        EXPECT_TRUE(PanelTheme::shadowPatch(corner, spread, rings, opacity).isNull()) << corner << " " << spread << " " << rings << " " << opacity;
}
