#include "DesktopTestSupport.hpp"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <filesystem>
#include <stdexcept>

namespace daxel::test {

FakeKeyboard::FakeKeyboard() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_)) throw std::runtime_error("no X display");
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

FakeKeyboard::~FakeKeyboard() { xcb_disconnect(connection_); }

void FakeKeyboard::chord(std::initializer_list<uint16_t> evdevCodes) {
    for (uint16_t code : evdevCodes)
        xcb_test_fake_input(connection_, XCB_KEY_PRESS, uint8_t(code + 8), XCB_CURRENT_TIME, root_, 0, 0, 0);
    for (auto it = std::rbegin(evdevCodes); it != std::rend(evdevCodes); ++it)
        xcb_test_fake_input(connection_, XCB_KEY_RELEASE, uint8_t(*it + 8), XCB_CURRENT_TIME, root_, 0, 0, 0);
    sync();
}

void FakeKeyboard::press(uint16_t code) {
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, uint8_t(code + 8), XCB_CURRENT_TIME, root_, 0, 0, 0);
    sync();
}

void FakeKeyboard::release(uint16_t code) {
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, uint8_t(code + 8), XCB_CURRENT_TIME, root_, 0, 0, 0);
    sync();
}

void FakeKeyboard::sync() {
    free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

uint16_t FakeKeyboard::modifierState() {
    auto* reply = xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
    if (!reply) return 0;
    uint16_t mask = reply->mask;
    free(reply);
    return mask;
}

FakePointer::FakePointer() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_)) throw std::runtime_error("no X display");
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

FakePointer::~FakePointer() { xcb_disconnect(connection_); }

void FakePointer::moveTo(int x, int y) {
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    sync();
}

void FakePointer::click(uint8_t button) {
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, root_, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, root_, 0, 0, 0);
    sync();
}

void FakePointer::sync() { free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit.count());
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

std::string outputDir() {
    std::filesystem::path dir = DAXEL_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string saveScreen(const QString& name, QScreen* screen) {
    QCoreApplication::processEvents();
    const QString path = QString::fromStdString(outputDir()) + "/" + name + ".png";
    QPixmap shot = (screen ? screen : QGuiApplication::primaryScreen())->grabWindow(0);
    if (shot.isNull() || !shot.save(path, "PNG")) throw std::runtime_error("screenshot not saved: " + path.toStdString());
    return path.toStdString();
}

}  // namespace daxel::test
