// Forms of real GTK programs that nobody here wrote, read by the field tracker as the application
// makes it: a GtkGrid with each label left of its entry and no relation between them (GTK lists
// the grid's children last added first), as zenity's forms and a python3-gi form build it. Each
// entry is described by the label on its own line, and the label's place is the label's.

#include "DaxelCapture/DaxelCapture.hpp"
#include "DaxelPlatform/Desktop/Linux/LinuxDesktop.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"
#include "DesktopTests/TrackerOnDesktop.hpp"
#include "DesktopTests/OtherPrograms.hpp"

#include <atspi/atspi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace daxel;
using namespace daxel::desktoptests;

class LinuxDesktopGridForms : public TrackerOnDesktop {
protected:
    void SetUp() override {
        TrackerOnDesktop::SetUp();
        tracker_->start();
    }
};

TEST_F(LinuxDesktopGridForms, EachEntryIsDescribedByTheLabelLeftOfIt) {
    const struct {
        const char* label;
        FieldInputType type;
    } rows[] = {{"Email", FieldInputType::email}, {"Phone", FieldInputType::phone}, {"Street address", FieldInputType::address}};
    for (const auto& program : gridFormPrograms()) {
        SCOPED_TRACE(program.name);
        Program form(program.argv);
        ASSERT_GT(form.pid(), 0);
        Accessible app;
        std::vector<Accessible> entries, labels;
        ASSERT_TRUE(eventually([&] {
            if (!app) app = applicationOf(form.pid());
            if (!app) return false;
            entries.clear();
            labels.clear();
            collect(app.get(), ATSPI_ROLE_TEXT, entries);
            collect(app.get(), ATSPI_ROLE_LABEL, labels);
            // Top to bottom on screen, whatever order the tree has them in.
            return entries.size() == 3 && std::all_of(std::begin(rows), std::end(rows), [&](const auto& row) {
                       return std::any_of(labels.begin(), labels.end(),
                                          [&](const Accessible& l) { return nameOf(l.get()) == row.label; });
                   }) && sortTopToBottom(entries);
        }, 30)) << "the form's three entries never showed";

        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(rows[i].label);
            ScreenRect frame = extents(entries[i].get());
            std::optional<FieldDescriptor> field;
            // The window manager can still be placing the window: the entry's place is read again.
            const bool found = eventually([&] {
                if (const ScreenRect place = extents(entries[i].get()); place.width > 0) frame = place;
                grabFocus(entries[i].get());
                field = tracker_->currentField();
                return field && field->frame && near(*field->frame, frame);
            }, 20);
            ASSERT_TRUE(found) << "the entry never became the tracked field";
            EXPECT_EQ(field->label, rows[i].label);
            EXPECT_EQ(field->labelSource, FieldLabelSource::precedingText);
            EXPECT_EQ(field->inputType, rows[i].type);
            // The label's place is the place of the label of that name, left of the entry.
            // A name read while the bus is busy can come back empty: it is read again.
            auto label = labels.end();
            eventually([&] {
                label = std::find_if(labels.begin(), labels.end(),
                                     [&](const Accessible& l) { return nameOf(l.get()) == rows[i].label; });
                return label != labels.end();
            }, 5);
            ASSERT_NE(label, labels.end()) << [&] {
                std::string names;
                for (const auto& l : labels) names += "\"" + nameOf(l.get()) + "\" ";
                return names;
            }();
            // On a loaded machine the grid can still be laying out when one of the two places is
            // read: both are read again until they agree or the wait ends.
            ScreenRect labelPlace{};
            const bool agree = eventually([&] {
                if (const ScreenRect place = extents(label->get()); place.width > 0) labelPlace = place;
                if (field && field->labelFrame && near(*field->labelFrame, labelPlace)) return true;
                auto again = tracker_->currentField();
                if (again && again->frame && near(*again->frame, frame)) field = again;
                return false;
            }, 5);
            ASSERT_TRUE(field->labelFrame);
            EXPECT_TRUE(agree) << "the tracker's label place " << field->labelFrame->x << "," << field->labelFrame->y << " "
                               << field->labelFrame->width << "x" << field->labelFrame->height << ", the label's "
                               << labelPlace.x << "," << labelPlace.y << " " << labelPlace.width << "x"
                               << labelPlace.height;
            EXPECT_LE(field->labelFrame->maxX(), frame.x);
        }
        saveScreen(std::string("grid-form-labels-") + program.name);
    }
}

}  // namespace
