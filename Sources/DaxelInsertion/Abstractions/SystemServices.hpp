#pragma once
// The inserter's other doors to the system: the pasteboard with a full copy of it, the paste,
// select-all and undo keystrokes, bringing an application to the front, waiting, and the table
// of waits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::insertion {

/// Durations in seconds.
struct InsertionTiming {
    double activationTimeout = 0.8;
    double activationPollInterval = 0.04;
    double focusSettle = 0.06;
    double verificationRetryDelay = 0.3;
    double pasteConfirmationTimeout = 1.5;
    double targetLifetime = 1800;

    static InsertionTiming standard() { return {}; }
    /// Every wait zero (benchmarks); targets still live 1800 seconds.
    static InsertionTiming immediate() { return {0, 0, 0, 0, 0, 1800}; }
    bool operator==(const InsertionTiming&) const = default;
};

struct PasteboardSnapshot {
    struct Representation {
        std::string type;
        std::string data;
        bool operator==(const Representation&) const = default;
    };
    struct Item {
        std::vector<Representation> representations;
        bool operator==(const Item&) const = default;
    };
    std::vector<Item> items;
    int64_t changeCount = 0;
    /// False when an announced representation had no readable data (it is left out).
    bool isComplete = true;
    bool operator==(const PasteboardSnapshot&) const = default;
};

class PasteboardAccess {
public:
    virtual ~PasteboardAccess() = default;
    virtual int64_t changeCount() = 0;
    virtual PasteboardSnapshot snapshot() = 0;
    /// Replaces the contents with one plain-text item (marked transient when asked); answers the
    /// change count after the write.
    virtual int64_t write(std::string_view text, bool transient) = 0;
    virtual int64_t restore(const PasteboardSnapshot& snapshot) = 0;
};

class PasteKeystrokeSender {
public:
    virtual ~PasteKeystrokeSender() = default;
    /// Throws DaxelError when the keystroke cannot be made.
    virtual void sendPaste(int32_t processID) = 0;
    virtual void sendSelectAll(int32_t) {}
};

class UndoKeystrokeSender {
public:
    virtual ~UndoKeystrokeSender() = default;
    virtual void sendUndo(int32_t processID) = 0;
};

class ApplicationActivator {
public:
    virtual ~ApplicationActivator() = default;
    virtual std::optional<int32_t> frontmostProcessID() = 0;
    virtual bool activate(int32_t processID) = 0;
};

class InsertionSleeper {
public:
    virtual ~InsertionSleeper() = default;
    /// Throws CancellationError when the wait is cancelled.
    virtual void sleep(double seconds) = 0;
};

}  // namespace daxel::insertion
