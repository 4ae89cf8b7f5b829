#pragma once
// The windows Rader Ivadev draws in beside other applications' fields: frameless, transparent,
// above other windows, without a taskbar or pager entry, and never focused, so the application
// typed in keeps its focused field. The button and pencil panels are override-redirect, so the
// window manager's Alt+drag binding cannot swallow an Option-click (Alt+click) on them.

#include <QQuickWindow>

namespace daxel::ui {

class FieldAssistPanel : public QQuickWindow {
    Q_OBJECT
public:
    static constexpr int initialSize = 28;
    FieldAssistPanel();
    /// Panels are ordered in and out; the key window never becomes one of them.
    bool canBecomeKey() const { return false; }
};

class FieldAssistPopoverPanel : public QQuickWindow {
    Q_OBJECT
public:
    static constexpr int initialWidth = 288;
    static constexpr int initialHeight = 200;
    FieldAssistPopoverPanel();

    bool allowsKey() const { return allowsKey_; }
    /// While true the popover may take keyboard focus (the instruction editor); otherwise it
    /// never does.
    void setAllowsKey(bool allows);
    bool canBecomeKey() const { return allowsKey_; }

private:
    bool allowsKey_ = false;
};

}  // namespace daxel::ui
