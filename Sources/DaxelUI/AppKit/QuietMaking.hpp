#pragma once
// A screen reader learns of a view's controls as it reaches them: it reads their names and roles
// when the window or the focus brings it there. What a Qt Quick item tells the accessibility bus
// while it is being made (that it exists, its first name and description, that it shows) is
// therefore no news to anyone, yet a panel of a long conversation is made of hundreds of such
// items at once, and a screen reader that has to take each of those events in turn falls behind
// and drops what the user needed to hear. Installed on the application, this keeps those events
// from the bus; every change of an item already made goes out as before.

namespace daxel::ui::QuietMaking {

/// Filters the application's accessibility events from now on. Call once the application object
/// exists; a second call changes nothing.
void install();

/// While one lives, the items named for the first time (texts given their words as their name)
/// tell the bus nothing of it: they were not on it before.
class FirstNaming {
public:
    FirstNaming();
    ~FirstNaming();
    FirstNaming(const FirstNaming&) = delete;
    FirstNaming& operator=(const FirstNaming&) = delete;
};

}  // namespace daxel::ui::QuietMaking
