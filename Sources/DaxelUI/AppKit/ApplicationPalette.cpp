#include "DaxelUI/AppKit/ApplicationPalette.hpp"

#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QStyle>

#include <optional>

namespace daxel::ui {

namespace {

// The palette the platform gave before the first change.
std::optional<QPalette>& platformPalette() {
    static std::optional<QPalette> palette;
    return palette;
}

QPalette lightPalette() {
    const QPalette& platform = *platformPalette();
    if (!ApplicationPalette::isDark(platform)) return platform;
    if (auto* widgets = qobject_cast<QApplication*>(QCoreApplication::instance()); widgets && widgets->style())
        return widgets->style()->standardPalette();
    return QPalette(QColor(0xef, 0xef, 0xef));
}

}  // namespace

QPalette ApplicationPalette::dark() {
    const QColor window(0x2b, 0x2b, 0x2e), base(0x1f, 0x1f, 0x22), button(0x38, 0x38, 0x3c), text(0xf0, 0xf0, 0xf0);
    const QColor disabledText(0x80, 0x80, 0x84), highlight(0x35, 0x84, 0xe4);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, button);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9e));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x60));
    p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4f));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x44));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x33));
    p.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1c));
    p.setColor(QPalette::Shadow, QColor(0x0a, 0x0a, 0x0a));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x78, 0xae, 0xed));
    p.setColor(QPalette::LinkVisited, QColor(0xb0, 0x8f, 0xe8));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x54));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
    return p;
}

bool ApplicationPalette::isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

void ApplicationPalette::apply(bool dark) {
    if (!platformPalette()) platformPalette() = QGuiApplication::palette();
    const QPalette wanted = dark ? (isDark(*platformPalette()) ? *platformPalette() : ApplicationPalette::dark())
                                 : lightPalette();
    if (QGuiApplication::palette() != wanted) QGuiApplication::setPalette(wanted);
}

Observation ApplicationPalette::follow(AccessibilityPreferences& preferences) {
    apply(*preferences.dark);
    return preferences.dark.observe([](const bool& dark) { apply(dark); });
}

}  // namespace daxel::ui
