#pragma once
// Announcements on the accessibility bus: the application's root accessible emits AT-SPI's
// Object "Announcement" event (as the desktop's toolkit bridges do), the text as its data and the
// politeness (1 polite, 2 assertive) as its first detail. Nothing is sent while no accessibility
// bus answers.

#include "DaxelPlatform/Desktop/AccessibilityAnnouncer.hpp"

#include <QString>

namespace daxel::ui {

class AtspiAnnouncer final : public desktop::AccessibilityAnnouncer {
public:
    void announce(const std::string& text, int priority) override;

    /// The politeness AT-SPI carries for a priority.
    static int politeness(int priority) { return isAssertive(priority) ? 2 : 1; }

private:
    QString connectionName_;
};

}  // namespace daxel::ui
