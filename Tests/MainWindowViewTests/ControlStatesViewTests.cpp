// The window's controls in each state a person meets them in — at rest, under the pointer,
// pressed and focused from the keyboard — in the light and the dark palette: a picture of each,
// and each state seen apart from rest, the focus ring at a contrast a person can find.

#include "DaxelUI/AppKit/ApplicationPalette.hpp"
#include "MainWindowViewTests/QuickPageProbe.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "Support/SanitizedBuild.hpp"

QApplication& mainWindowViewTestApplication();

namespace {

using namespace daxel;

constexpr const char* controlsPage = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

Rectangle {
    color: MainWindowStyle.windowBackground
    ColumnLayout {
        x: 24; y: 24
        spacing: 18
        Item { objectName: "elsewhere"; focus: true; width: 1; height: 1 }
        Button { objectName: "button"; hoverEnabled: true; text: "Export…"; font: MainWindowStyle.body }
        ToolButton { objectName: "toolButton"; hoverEnabled: true; text: "Edit"; font: MainWindowStyle.body }
        ComboBox { objectName: "comboBox"; hoverEnabled: true; model: ["Every day", "Every week"]; font: MainWindowStyle.body; Layout.preferredWidth: 200 }
        Stepper { objectName: "stepper"; hoverEnabled: true; from: 1; to: 60; value: 5 }
        TextField { objectName: "field"; hoverEnabled: true; placeholderText: "Search"; font: MainWindowStyle.body; Layout.preferredWidth: 200 }
        DaxelSwitch { objectName: "switch"; hoverEnabled: true; text: "Capitalize and punctuate"; checked: true }
        SegmentButton { objectName: "segment"; hoverEnabled: true; text: "Push to talk"; checked: true }
    }
}
)";

/// WCAG's relative luminance of an sRGB colour.
double luminance(QRgb c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// How many of the pictures' pixels differ at least `ratio` in contrast.
int changed(const QImage& a, const QImage& b, double ratio) {
    if (a.size() != b.size() || a.isNull()) return 0;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) count += contrast(a.pixel(x, y), b.pixel(x, y)) >= ratio;
    return count;
}

struct ControlsBench {
    QApplication& app = mainWindowViewTestApplication();
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    /// Where the pointer rests, over no control.
    const QPoint restPoint{350, 410};

    /// The controls in a window of their own, in the palette set now.
    ControlsBench() {
        // The combo box's arrow is a picture Qt Quick recolours from the palette as the box is
        // made; that picture outlives the box and its window (held in a cycle of shared
        // pointers), so the leak checker overlooks what making and first drawing them allocates.
#ifdef DAXEL_ADDRESS_SANITIZED
        __lsan::ScopedDisabler madeAndDrawn;
#endif
        QQmlComponent component(&engine);
        component.setData(controlsPage, QUrl("qrc:/DaxelUI/MainWindow/qml/ControlStatesProbe.qml"));
        auto* page = qobject_cast<QQuickItem*>(component.create());
        EXPECT_NE(page, nullptr) << component.errorString().toStdString();
        if (page) window = test::quickpage::windowAround(page, QSize(360, 420));
    }
    ~ControlsBench() {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    QQuickItem* item(const char* name) { return test::quickpage::item(*window, name); }
    QPoint centre(QQuickItem* control) {
        return control->mapToScene(QPointF(control->width() / 2, control->height() / 2)).toPoint();
    }
    /// The control and a few pixels around it, where a focus ring is drawn.
    QImage picture(QQuickItem* control) {
        QTest::qWait(120);
        const QRect area = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()))
                               .toAlignedRect()
                               .adjusted(-4, -4, 4, 4);
        return window->grabWindow().copy(area).convertToFormat(QImage::Format_RGB32);
    }
    void rest() {
        QTest::mouseMove(window.get(), restPoint);
        item("elsewhere")->forceActiveFocus();
    }
};

}  // namespace

// The standard controls (drawn in the application's style) and the window's own ones alike.
TEST(ControlStatesView, theWindowsControlsShowHoverPressAndAFocusRingInLightAndDark) {
    const auto dir = std::filesystem::path(DAXEL_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(dir);
    struct Case {
        const char* control;
        bool presses;  // pressing a text field only focuses it
    };
    const Case cases[] = {
        {"button", true}, {"toolButton", true}, {"comboBox", true}, {"stepper", true},
        {"field", false}, {"switch", true},     {"segment", true},
    };
    constexpr int columnWidth = 230, rowHeight = 52;
    for (const bool dark : {false, true}) {
        // A window for each palette, made once the palette is set: no arrow is recoloured later.
        ui::ApplicationPalette::apply(dark);
        ControlsBench b;
        ASSERT_NE(b.window, nullptr);
        const std::string scheme = dark ? "dark" : "light";
        const QRgb background = QGuiApplication::palette().window().color().rgb();
        // One picture of every state: a row per control, at rest, hovered, pressed and focused.
        QImage sheet(8 + 4 * columnWidth, 8 + int(std::size(cases)) * rowHeight, QImage::Format_RGB32);
        sheet.fill(background);
        QPainter sheetPainter(&sheet);
        int row = -1;
        for (const auto& c : cases) {
            ++row;
            SCOPED_TRACE(std::string(c.control) + " " + scheme);
            auto* control = b.item(c.control);
            ASSERT_NE(control, nullptr);
            // A stepper is hovered and pressed on its up arrow.
            QQuickItem* target = control;
            if (auto* up = control->property("up").value<QObject*>())
                target = up->property("indicator").value<QQuickItem*>();
            ASSERT_NE(target, nullptr);
            const auto place = [&](const QImage& image, int state) {
                sheetPainter.drawImage(QPoint(8 + state * columnWidth, 8 + row * rowHeight), image);
            };
            b.rest();
            const QImage rest = b.picture(control);
            place(rest, 0);
            QTest::mouseMove(b.window.get(), b.centre(target));
            const QImage hovered = b.picture(control);
            place(hovered, 1);
            EXPECT_GE(changed(rest, hovered, 1.08), 20) << "hover";
            if (c.presses) {
                QTest::mousePress(b.window.get(), Qt::LeftButton, Qt::NoModifier, b.centre(target));
                const QImage pressed = b.picture(control);
                place(pressed, 2);
                // A combo box lets go of its press instead of opening its list: Qt Quick keeps the
                // pictures of an opened list past the end of its window, which the leak checker
                // would report.
                if (QString(c.control) == "comboBox") {
                    control->ungrabMouse();
                    QTest::mouseRelease(b.window.get(), Qt::LeftButton, Qt::NoModifier, b.restPoint);
                    EXPECT_FALSE(control->property("popup").value<QObject*>()->property("visible").toBool());
                } else {
                    QTest::mouseRelease(b.window.get(), Qt::LeftButton, Qt::NoModifier, b.centre(target));
                }
                EXPECT_GE(changed(hovered, pressed, 1.08), 20) << "pressed";
                // A toggled control is put back.
                if (control->property("checkable").toBool() || QString(c.control) == "switch")
                    control->setProperty("checked", true);
                if (QString(c.control) == "stepper") control->setProperty("value", 5);
            }
            b.rest();
            control->forceActiveFocus(Qt::TabFocusReason);
            ASSERT_TRUE(control->property("visualFocus").toBool() || control->hasActiveFocus());
            const QImage focused = b.picture(control);
            place(focused, 3);
            // A ring: a line of new pixels round the control, standing 3:1 against the window.
            int ring = 0;
            for (int y = 0; y < focused.height(); ++y)
                for (int x = 0; x < focused.width(); ++x)
                    ring += contrast(focused.pixel(x, y), rest.pixel(x, y)) >= 1.1 &&
                            contrast(focused.pixel(x, y), background) >= 3.0;
            EXPECT_GE(ring, 100) << "focus";
        }
        sheetPainter.end();
        sheet.save(QString::fromStdString((dir / ("control-states-" + scheme + ".png")).string()));
    }
    ui::ApplicationPalette::apply(false);
}
