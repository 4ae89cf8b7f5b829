#pragma once
// The navigation state of one main window: what it shows, which optional sections exist, back
// and forward history, the last destination of each section, whether the command palette is
// open, a serial number of navigation requests and the count of "new chat" requests. Main actor
// only; the window may close and reopen around it.

#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowAvailability.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowPreferences.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace daxel::ui {

class MainWindowModel {
public:
    /// Each history stack keeps the newest this many destinations.
    static constexpr std::size_t historyLimit = 50;

    /// Starts at the default destination of the stored section, resolved against the
    /// availability (the Dashboard when none is stored); the start is neither recorded, stored
    /// nor announced.
    MainWindowModel(MainWindowAvailability availability, std::shared_ptr<MainWindowPreferences> preferences);

    Observed<NavigationDestination> destination;
    Observed<MainWindowAvailability> availability;
    /// Written by the scene, the window controller and the palette view.
    Observed<bool> isPaletteVisible{false};
    Observed<int64_t> serial{0};
    Observed<int64_t> newChatRequests{0};
    Observed<bool> canGoBack{false};
    Observed<bool> canGoForward{false};

    /// Runs, synchronously, with every destination applied and every repeated navigation.
    std::function<void(const NavigationDestination&)> onNavigate;

    MainWindowSection section() const { return destination->section(); }
    std::vector<MainWindowSection> sections() const { return availability->sections(); }
    const std::vector<NavigationDestination>& backStack() const { return backStack_; }
    const std::vector<NavigationDestination>& forwardStack() const { return forwardStack_; }
    const std::map<MainWindowSection, NavigationDestination>& lastInSection() const { return lastInSection_; }
    int64_t handledNewChatRequests() const { return handledNewChatRequests_; }
    MainWindowPreferences& preferences() { return *preferences_; }

    /// Goes somewhere, with history.
    void navigate(const NavigationDestination& destination);
    /// Changes what is shown without history (a selection inside a section).
    void replace(const NavigationDestination& destination);
    /// The sidebar's and the View menu's way: ignores a missing section and the section shown.
    void select(MainWindowSection section);
    void goBack();
    void goForward();
    void updateAvailability(const MainWindowAvailability& availability);
    void requestNewChat();
    /// True once for any number of requests made since the last one was consumed.
    bool consumeNewChatRequest();

private:
    static void push(const NavigationDestination& destination, std::vector<NavigationDestination>& stack);
    void apply(const NavigationDestination& destination);
    void updateHistoryFlags();
    /// Back or forward: takes the newest entry of `from`, the current destination goes on `to`.
    void travel(std::vector<NavigationDestination>& from, std::vector<NavigationDestination>& to);

    std::vector<NavigationDestination> backStack_;
    std::vector<NavigationDestination> forwardStack_;
    std::map<MainWindowSection, NavigationDestination> lastInSection_;
    int64_t handledNewChatRequests_ = 0;
    std::shared_ptr<MainWindowPreferences> preferences_;
};

}  // namespace daxel::ui
