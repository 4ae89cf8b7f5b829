#pragma once
// The application's handle in the desktop's tray (the menu-bar item): a button with an image,
// dimmed while capture is not running, a tooltip, and a menu built fresh at every opening. A left
// and a right click both open it; whether Alt was held at the click is reported, so an Alt-click
// can act without a menu. GNOME without an AppIndicator extension has no tray; the panel stays
// the handle there.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

struct TrayButton {
    /// An icon of the desktop's icon theme ("dialog-warning") or the path of an image file;
    /// nothing for no image.
    std::optional<std::string> image;
    std::string accessibilityDescription;
    std::string toolTip;
    bool appearsDisabled = false;
    bool operator==(const TrayButton&) const = default;
};

struct TrayMenuItem {
    std::string title;
    bool enabled = true;
    bool isSeparator = false;
    /// A letter or "," shown and bound with Ctrl; empty for none.
    std::string keyEquivalent;
    std::function<void()> action;

    static TrayMenuItem separator() { return {{}, false, true, {}, {}}; }
};

class TrayHost {
public:
    /// Answers the menu for a click, or nothing when the click did its work without one.
    using ClickHandler = std::function<std::optional<std::vector<TrayMenuItem>>(bool optionHeld)>;

    virtual ~TrayHost() = default;
    /// Whether the desktop shows tray items at all.
    virtual bool isAvailable() const = 0;
    virtual void setButton(const TrayButton& button) = 0;
    virtual void setClickHandler(ClickHandler handler) = 0;
};

/// A tray without a desktop: tests read the button and click it.
class ScriptedTrayHost final : public TrayHost {
public:
    bool isAvailable() const override { return available; }
    void setButton(const TrayButton& b) override { button = b; }
    void setClickHandler(ClickHandler handler) override { handler_ = std::move(handler); }

    /// A click as the desktop reports it: the menu that opened, or nothing.
    std::optional<std::vector<TrayMenuItem>> click(bool optionHeld = false) {
        return handler_ ? handler_(optionHeld) : std::nullopt;
    }

    bool available = true;
    TrayButton button;

private:
    ClickHandler handler_;
};

}  // namespace daxel::ui
