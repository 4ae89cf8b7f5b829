#pragma once
// Helpers of the tests on a display: synthetic key presses through XTest, waiting on the event
// loop, and screenshots into the test-output folder.

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

class QScreen;
struct xcb_connection_t;

namespace daxel::test {

/// Presses and releases keys (evdev codes) through XTest on a connection of its own.
class FakeKeyboard {
public:
    FakeKeyboard();
    ~FakeKeyboard();
    FakeKeyboard(const FakeKeyboard&) = delete;
    FakeKeyboard& operator=(const FakeKeyboard&) = delete;

    /// Presses the keys in order and releases them in reverse.
    void chord(std::initializer_list<uint16_t> evdevCodes);
    void tap(uint16_t evdevCode) { chord({evdevCode}); }
    void press(uint16_t evdevCode);
    void release(uint16_t evdevCode);
    /// Waits until the server has handled everything sent.
    void sync();
    /// The X modifier and lock bits in force now (Mod2 is Num Lock's).
    uint16_t modifierState();

private:
    xcb_connection_t* connection_;
    uint32_t root_;
};

/// Moves the pointer and presses its buttons through XTest on a connection of its own.
class FakePointer {
public:
    FakePointer();
    ~FakePointer();
    FakePointer(const FakePointer&) = delete;
    FakePointer& operator=(const FakePointer&) = delete;

    /// To a point of the screen, in X's pixels from the root window's corner.
    void moveTo(int x, int y);
    /// Presses and releases a button (1 left, 3 right) where the pointer is.
    void click(uint8_t button = 1);

private:
    void sync();
    xcb_connection_t* connection_;
    uint32_t root_;
};

namespace evdev {
inline constexpr uint16_t leftAlt = 56, space = 57, leftCtrl = 29, leftShift = 42, numLock = 69, d = 32, m = 50,
                          escape = 1, f10 = 68;
}

/// Runs the event loop until `condition` holds; false when it did not within `limit`.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10));

/// The folder screenshots go to (made when missing).
std::string outputDir();
/// The whole screen (or one monitor) as a PNG in the output folder; returns the file's path.
std::string saveScreen(const QString& name, QScreen* screen = nullptr);

}  // namespace daxel::test
