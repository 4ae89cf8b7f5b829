// Rader Ivadev over forms of real GTK programs nobody here wrote, on the full desktop with openbox:
// zenity's forms and a python3-gi GtkGrid form, each label left of its entry with no relation
// between them. Beside each entry the button covers neither the label's text nor the entry's (read
// back over AT-SPI), a click asks to fill the entry under its own label and kind, and the fill
// shortcut, whose key grab deactivates the form's window for a moment, fills the focused entry.
#include "DaxelUIDesktopTests/FieldAssistOnDesktop.hpp"

#include "DaxelPlatform/Desktop/ScriptedPasteboard.hpp"
#include "DaxelPlatform/HotKeys/Linux/X11HotKeySystem.hpp"
#include "DaxelUI/FieldAssist/FieldAssistController.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"
#include "DesktopTests/OtherPrograms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace daxel;
using namespace daxel::ui;
using desktoptests::Accessible;

namespace {

struct Row {
    const char* label;
    FieldInputType type;
    const char* text;  ///< put into the entry first, so that it has text to cover
};
const Row rows[] = {{"Email", FieldInputType::email, "ada@example.org"},
                    {"Phone", FieldInputType::phone, "+44 20 7946 0000"},
                    {"Street address", FieldInputType::address, "12 Analytical Row"}};

/// A form's entries top to bottom and its labels, once all three entries show.
struct FormElements {
    std::vector<Accessible> entries, labels;
};

bool readForm(pid_t pid, FormElements& form) {
    return desktoptests::eventually([&] {
        auto app = desktoptests::applicationOf(pid);
        if (!app) return false;
        form.entries.clear();
        form.labels.clear();
        desktoptests::collect(app.get(), ATSPI_ROLE_TEXT, form.entries);
        desktoptests::collect(app.get(), ATSPI_ROLE_LABEL, form.labels);
        if (form.entries.size() != 3) return false;
        for (const auto& row : rows)
            if (std::none_of(form.labels.begin(), form.labels.end(),
                             [&](const Accessible& l) { return desktoptests::nameOf(l.get()) == row.label; }))
                return false;
        return desktoptests::sortTopToBottom(form.entries);
    }, 30);
}

void setText(AtspiAccessible* entry, const std::string& text) {
    desktoptests::onAccessibilityThread([&] {
        if (AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(entry)) {
            atspi_editable_text_set_text_contents(editable, text.c_str(), nullptr);
            g_object_unref(editable);
        }
    });
}

/// Where the entry's text stands on screen.
QRect textExtents(AtspiAccessible* entry) {
    return desktoptests::onAccessibilityThread([entry] {
        QRect rect;
        if (AtspiText* text = atspi_accessible_get_text_iface(entry)) {
            const int count = atspi_text_get_character_count(text, nullptr);
            if (AtspiRect* r = atspi_text_get_range_extents(text, 0, count, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
                rect = QRect(r->x, r->y, r->width, r->height);
                g_free(r);
            }
            g_object_unref(text);
        }
        return rect;
    });
}

QRect qrect(const ScreenRect& r) {
    return QRect(int(std::lround(r.x)), int(std::lround(r.y)), int(std::lround(r.width)), int(std::lround(r.height)));
}

std::string written(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

class FieldAssistOverGridFormsUnderOpenbox : public test::FieldAssistOnDesktop {};

TEST_F(FieldAssistOverGridFormsUnderOpenbox, TheButtonCoversNoLabelNorTextAndEachEntryFillsUnderItsOwnLabel) {
    for (const auto& program : desktoptests::gridFormPrograms()) {
        SCOPED_TRACE(program.name);
        desktoptests::Program form(program.argv);
        ASSERT_GT(form.pid(), 0);
        FormElements elements;
        ASSERT_TRUE(readForm(form.pid(), elements)) << "the form's three entries never showed";
        for (size_t i = 0; i < 3; ++i) setText(elements.entries[i].get(), rows[i].text);
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(rows[i].label);
            AtspiAccessible* entry = elements.entries[i].get();
            QRect entryFrame = qrect(desktoptests::extents(entry));
            // A reading on focus has 0.12 s; beside a loaded sanitized build the first focus of a
            // form can run out of it before the text before the entry is read, as it can for a
            // user, who then clicks again. The entry is focused again until its label is read:
            // away to the next entry, then back, each time after the last focus has had time to be
            // read. This thread asks the bus only then (its calls wait their turn on the
            // accessibility thread behind the tracker's), and it reads the entry's place again then,
            // in case the window manager moved the window.
            int focusings = 0;
            bool away = false;
            auto lastFocus = std::chrono::steady_clock::now();
            desktoptests::grabFocus(entry);
            ASSERT_TRUE(test::waitFor(
                [&] {
                    const auto& field = coordinator->state()->field;
                    const bool here = field && field->frame && qrect(*field->frame) == entryFrame;
                    if (here && field->label && !buttonOnScreen().isEmpty()) return true;
                    const auto now = std::chrono::steady_clock::now();
                    if (away) {
                        if (here && now - lastFocus < std::chrono::milliseconds(800)) return false;
                        desktoptests::grabFocus(entry);
                        away = false;
                        lastFocus = now;
                    } else if (now - lastFocus >= std::chrono::milliseconds(1500)) {
                        // A place read while the bus is busy can come back empty (-1): the last one stands.
                        if (const QRect place = qrect(desktoptests::extents(entry)); place.width() > 0) entryFrame = place;
                        if (here) {
                            desktoptests::grabFocus(elements.entries[(i + 1) % 3].get());
                            away = true;
                            ++focusings;
                        } else {
                            desktoptests::grabFocus(entry);
                        }
                        lastFocus = now;
                    }
                    return false;
                },
                std::chrono::seconds(20)))
                << "the button never came beside the entry at " << written(entryFrame) << " with a label; the field "
                << [&] {
                       const auto& field = coordinator->state()->field;
                       if (!field) return std::string("none");
                       return (field->frame ? written(qrect(*field->frame)) : std::string("without a place")) +
                              " labelled \"" + field->label.value_or("") + "\"";
                   }()
                << ", the button " << written(buttonOnScreen());
            if (focusings > 0) std::cout << rows[i].label << ": focused again " << focusings << " times\n";
            const auto field = *coordinator->state()->field;
            EXPECT_EQ(field.label, rows[i].label);
            EXPECT_EQ(field.inputType, rows[i].type);

            // Read back over AT-SPI: the label's and the text's places, against the button's.
            // A name read while the bus is busy can come back empty: it is read again.
            auto label = elements.labels.end();
            desktoptests::eventually([&] {
                label = std::find_if(elements.labels.begin(), elements.labels.end(), [&](const Accessible& l) {
                    return desktoptests::nameOf(l.get()) == rows[i].label;
                });
                return label != elements.labels.end();
            }, 5);
            ASSERT_NE(label, elements.labels.end());
            // Places read while the bus is busy can come back empty: they are read again.
            QRect labelFrame, text;
            desktoptests::eventually([&] {
                labelFrame = qrect(desktoptests::extents(label->get()));
                text = textExtents(entry);
                return labelFrame.width() > 0 && !text.isEmpty();
            }, 5);
            ASSERT_FALSE(text.isEmpty());
            const QRect button = buttonOnScreen();
            EXPECT_FALSE(button.intersects(labelFrame)) << "button " << written(button) << ", label " << written(labelFrame);
            EXPECT_FALSE(button.intersects(text)) << "button " << written(button) << ", text " << written(text);

            // A click asks for the entry under its own label and kind.
            const auto asked = fills->requests().size();
            clickAt(button.center());
            ASSERT_TRUE(test::waitFor([&] { return fills->requests().size() == asked + 1; }));
            const auto request = fills->requests().back();
            EXPECT_EQ(request.field.label, rows[i].label);
            EXPECT_EQ(request.field.inputType, rows[i].type);
            EXPECT_EQ(request.field.app.processID, form.pid());
            test::saveScreen(QString::fromStdString(std::string("grid-form-button-") + program.name + "-" +
                                                    std::to_string(i + 1)));
            fills->release(FieldFillOutcome::failed(FieldFillFailure::cancelled()));
            ASSERT_TRUE(test::waitFor([&] { return !coordinator->state()->phase.is<FieldAssistPhase::Working>(); }));
        }
    }
}

}  // namespace

// The fill shortcut on the forms, pressed through XTest under openbox: its key grab takes the
// focus from the form's window until the keys are released, and the fill still asks for the
// focused entry, with no "Field changed".
TEST(FieldAssistShortcutOverGridFormsUnderOpenbox, TheShortcutFillsTheFocusedEntry) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    CredentialRedactor::shared();  // as the application does at launch (see TrackerOnDesktop)
    QtMainActor main;
    SystemScheduler scheduler;
    FieldAssistViewTime::install(main, scheduler);
    X11HotKeySystem hotKeys([&](std::function<void()> work) { main.post(std::move(work)); });
    auto desktop = std::make_shared<desktop::LinuxDesktop>();
    desktop->promptForTrust();
    DaxelCaptureModule::installDesktop(desktop);

    daxel::testing::StatusServices fakes;
    auto s = fakes.settings->current();
    s.shortcuts.fillFocusedFieldEnabled = true;
    fakes.settings->replace(s);
    DaxelServices services = fakes.container();
    auto tracker = DaxelCaptureModule::makeFieldFocusTracker(fakes.settings);
    services.fieldFocus = tracker;
    auto fills = std::make_shared<fieldassist_test::BlockingFillService>();
    services.fieldFill = fills;
    services.clock = std::make_shared<SystemWallClock>();
    platform::RecordingSounds sounds;
    auto announcer = std::make_shared<desktop::RecordingAnnouncer>();
    auto platform = test::platformOnDesktop(main, scheduler, hotKeys, desktop, sounds, announcer);
    auto controller = FieldAssistController::make(services, {}, platform);
    ASSERT_TRUE(controller);
    std::vector<std::string> notices;
    controller->onShortcutNotice = [&](const std::string& text) { notices.push_back(text); };
    bool started = false;
    controller->start([&] { started = true; });
    ASSERT_TRUE(test::waitFor([&] { return started; }));

    for (const auto& program : desktoptests::gridFormPrograms()) {
        SCOPED_TRACE(program.name);
        desktoptests::Program form(program.argv);
        ASSERT_GT(form.pid(), 0);
        FormElements elements;
        ASSERT_TRUE(readForm(form.pid(), elements));
        AtspiAccessible* phone = elements.entries[1].get();
        // The entry's place is read again each time: a window manager may still move the new
        // window after it is mapped, and the field is then tracked at its new place.
        QRect phoneFrame;
        ASSERT_TRUE(test::waitFor(
            [&] {
                desktoptests::grabFocus(phone);
                phoneFrame = qrect(desktoptests::extents(phone));
                const auto& field = controller->coordinator()->state()->field;
                return field && field->frame && qrect(*field->frame) == phoneFrame;
            },
            std::chrono::seconds(20)))
            << "the entry at " << written(phoneFrame) << ", the field at "
            << (controller->coordinator()->state()->field && controller->coordinator()->state()->field->frame
                    ? written(qrect(*controller->coordinator()->state()->field->frame))
                    : std::string("none"));
        const auto asked = fills->requests().size();
        test::FakeKeyboard keyboard;
        keyboard.chord({test::evdev::leftAlt, test::evdev::leftShift, test::evdev::space});
        keyboard.sync();
        ASSERT_TRUE(test::waitFor([&] { return fills->requests().size() == asked + 1; }, std::chrono::seconds(10)))
            << "the shortcut sent no request";
        const auto request = fills->requests().back();
        EXPECT_EQ(request.field.label, "Phone");
        EXPECT_EQ(request.field.inputType, FieldInputType::phone);
        EXPECT_EQ(request.authorization.gesture, FieldAssistGesture::keyboard);
        const auto said = announcer->announcements();
        EXPECT_TRUE(std::none_of(said.begin(), said.end(), [](const auto& a) { return a.text.find("changed") != std::string::npos; }));
        test::saveScreen(QString::fromStdString(std::string("grid-form-shortcut-") + program.name));
        // The fill goes on after the grab's blur, until it is released.
        EXPECT_TRUE(controller->coordinator()->state()->activeRequest);
        fills->release(FieldFillOutcome::failed(FieldFillFailure::cancelled()));
        ASSERT_TRUE(test::waitFor([&] { return !controller->coordinator()->state()->activeRequest; }));
    }
    EXPECT_TRUE(notices.empty()) << notices.front();

    bool stopped = false;
    controller->stop([&] { stopped = true; });
    EXPECT_TRUE(test::waitFor([&] { return stopped; }));
    controller.reset();
    tracker.reset();
    DaxelCaptureModule::installDesktop(nullptr);
    FieldAssistViewTime::uninstall();
}
