#pragma once
// The inserter's doors to the system over the desktop layer: accessibility with the tracker of
// the last application the user was in, the pasteboard, key chords, activation and sleeping.

#include <memory>
#include <mutex>

#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelInsertion/Abstractions/AccessibilityBackend.hpp"
#include "DaxelInsertion/Abstractions/SystemServices.hpp"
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

/// Paste and select all as Ctrl+V and Ctrl+A, posted to whatever has keyboard focus.
class KeyChordPasteSender final : public PasteKeystrokeSender {
public:
    explicit KeyChordPasteSender(desktop::EditableDesktop& desktop) : desktop_(desktop) {}
    void sendPaste(int32_t processID) override;
    void sendSelectAll(int32_t processID) override;

private:
    desktop::EditableDesktop& desktop_;
};

/// Undo as Ctrl+Z.
class KeyChordUndoSender final : public UndoKeystrokeSender {
public:
    explicit KeyChordUndoSender(desktop::EditableDesktop& desktop) : desktop_(desktop) {}
    void sendUndo(int32_t processID) override;

private:
    desktop::EditableDesktop& desktop_;
};

class WorkspaceApplicationActivator final : public ApplicationActivator {
public:
    WorkspaceApplicationActivator(desktop::Desktop& desktop, desktop::EditableDesktop& editing)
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
