#pragma once
// The inserter's doors to the system over the desktop layer: accessibility with the tracker of
// the last application the user was in, the pasteboard, key chords, activation and sleeping.

#include <memory>
#include <mutex>

#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelInsertion/Abstractions/AccessibilityBackend.hpp"
#include "DaxelInsertion/Abstractions/SystemServices.hpp"
#include "DaxelInsertion/Strategy/AppInsertionProfile.hpp"
#include "DaxelPlatform/Desktop/Desktop.hpp"
#include "DaxelPlatform/Desktop/DesktopEditing.hpp"
#include "DaxelPlatform/Desktop/Pasteboard.hpp"

namespace daxel::insertion {

/// The name an application goes by: its localised name, else its bundle identifier, else "App".
AppIdentity identity(const desktop::RunningApplication& app);

/// Remembers the last application other than this program that came to the front.
class FrontmostApplicationTracker {
public:
    FrontmostApplicationTracker(desktop::Desktop& desktop, int32_t ownProcessID);
    ~FrontmostApplicationTracker();
    FrontmostApplicationTracker(const FrontmostApplicationTracker&) = delete;
    FrontmostApplicationTracker& operator=(const FrontmostApplicationTracker&) = delete;

    std::optional<AppIdentity> lastExternalApplication() const;

private:
    struct State;
    desktop::Desktop& desktop_;
    std::shared_ptr<State> state_;
    desktop::NotificationToken observer_ = 0;
};

class SystemAccessibilityBackend final : public AccessibilityBackend {
public:
    SystemAccessibilityBackend(desktop::Desktop& desktop, desktop::EditableDesktop& editing,
                               std::shared_ptr<FrontmostApplicationTracker> tracker, int32_t ownProcessID);

    int32_t ownProcessID() const override { return ownProcessID_; }
    /// The desktop trusts this process for accessibility and synthetic keys can be posted.
    bool isProcessTrusted() override;
    ElementRef systemFocusedElement() override;
    ElementRef focusedElement(int32_t processID) override;
    std::optional<AppIdentity> application(int32_t processID) override;
    std::optional<AppIdentity> lastExternalApplication() override;
    std::optional<std::string> string(AXTextAttribute attribute, const AccessibilityElement& element) override;
    std::optional<int64_t> integer(AXTextAttribute attribute, const AccessibilityElement& element) override;
    std::optional<AXTextRange> selectedRange(const AccessibilityElement& element) override;
    bool isSettable(AXTextAttribute attribute, const AccessibilityElement& element) override;
    void setString(std::string_view text, AXTextAttribute attribute, const AccessibilityElement& element) override;
    void setSelectedRange(AXTextRange range, const AccessibilityElement& element) override;
    void setFocused(const AccessibilityElement& element) override;
    std::optional<std::string> focusedWindowTitle(int32_t processID) override;

private:
    ElementRef focused(const desktop::ElementHandle& container);
    const desktop::ElementHandle& handle(const AccessibilityElement& element) const;

    desktop::Desktop& desktop_;
    desktop::EditableDesktop& editing_;
    std::shared_ptr<FrontmostApplicationTracker> tracker_;
    int32_t ownProcessID_;
};

class SystemPasteboard final : public PasteboardAccess {
public:
    explicit SystemPasteboard(desktop::Pasteboard& pasteboard) : pasteboard_(pasteboard) {}
    int64_t changeCount() override { return pasteboard_.changeCount(); }
    PasteboardSnapshot snapshot() override;
    int64_t write(std::string_view text, bool transient) override;
    int64_t restore(const PasteboardSnapshot& snapshot) override;

private:
    desktop::Pasteboard& pasteboard_;
};

/// Finds the key that types a character in the user's current keyboard layout.
namespace KeyCodeResolver {
/// The key typing `character` (one character, any case) on its first level; none when no key does.
std::optional<uint16_t> commandKeyCode(desktop::EditableDesktop& desktop, std::string_view character);
}  // namespace KeyCodeResolver

/// Whether the process's keyboard focus is a terminal: the application is one by its profile, or
/// its focused field says so (the subrole "AXTerminal"), as in a terminal inside another app.
bool focusIsTerminal(AccessibilityBackend* accessibility, const InsertionStrategyTable& table, int32_t processID);

/// Paste as Ctrl+V (Ctrl+Shift+V into a terminal) and select all as Ctrl+A, pressed through the
/// desktop's synthetic keyboard on the keys the layout gives, and reaching whatever has keyboard
/// focus. Select all is refused for a terminal, where Ctrl+A moves the cursor. Without an
/// accessibility backend nothing counts as a terminal.
class XTestPasteSender final : public PasteKeystrokeSender {
public:
    explicit XTestPasteSender(desktop::EditableDesktop& desktop, std::shared_ptr<AccessibilityBackend> accessibility = nullptr,
                              InsertionStrategyTable table = InsertionStrategyTable::standard())
        : desktop_(desktop), accessibility_(std::move(accessibility)), table_(std::move(table)) {}
    void sendPaste(int32_t processID) override;
    void sendSelectAll(int32_t processID) override;

private:
    desktop::EditableDesktop& desktop_;
    std::shared_ptr<AccessibilityBackend> accessibility_;
    InsertionStrategyTable table_;
};

/// Undo as Ctrl+Z; never into a terminal, where Ctrl+Z stops the running program.
class XTestUndoSender final : public UndoKeystrokeSender {
public:
    explicit XTestUndoSender(desktop::EditableDesktop& desktop, std::shared_ptr<AccessibilityBackend> accessibility = nullptr,
                             InsertionStrategyTable table = InsertionStrategyTable::standard())
        : desktop_(desktop), accessibility_(std::move(accessibility)), table_(std::move(table)) {}
    void sendUndo(int32_t processID) override;

private:
    desktop::EditableDesktop& desktop_;
    std::shared_ptr<AccessibilityBackend> accessibility_;
    InsertionStrategyTable table_;
};

/// The frontmost application is the active window's (_NET_ACTIVE_WINDOW); activation asks the
/// window manager to raise the application's topmost window.
class EWMHApplicationActivator final : public ApplicationActivator {
public:
    EWMHApplicationActivator(desktop::Desktop& desktop, desktop::EditableDesktop& editing)
        : desktop_(desktop), editing_(editing) {}
    std::optional<int32_t> frontmostProcessID() override;
    bool activate(int32_t processID) override;

private:
    desktop::Desktop& desktop_;
    desktop::EditableDesktop& editing_;
};

/// Waits on the scheduler's clock; a stop on the token ends a wait with CancellationError.
class TaskSleeper final : public InsertionSleeper {
public:
    explicit TaskSleeper(Scheduler& scheduler, std::stop_token token = {}) : scheduler_(scheduler), token_(std::move(token)) {}
    void sleep(double seconds) override;

private:
    Scheduler& scheduler_;
    std::stop_token token_;
};

}  // namespace daxel::insertion
