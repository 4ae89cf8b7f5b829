#include "DaxelUI/MainWindow/Navigation/MainWindowModel.hpp"

#include "DaxelUI/MainWindow/Navigation/MainWindowVocabulary.hpp"

#include <algorithm>

namespace daxel::ui {

namespace {

NavigationDestination initialDestination(const MainWindowAvailability& availability,
                                         const MainWindowPreferences& preferences) {
    if (auto section = preferences.lastSection()) return availability.resolve(defaultDestination(*section));
    return NavigationDestination::dashboard();
}

void keepAvailable(std::vector<NavigationDestination>& stack, const MainWindowAvailability& availability) {
    std::erase_if(stack, [&](const NavigationDestination& d) { return !availability.contains(d.section()); });
}

}  // namespace

MainWindowModel::MainWindowModel(MainWindowAvailability availability,
                                 std::shared_ptr<MainWindowPreferences> preferences)
    : destination(initialDestination(availability, *preferences)),
      availability(availability),
      preferences_(std::move(preferences)) {}

void MainWindowModel::push(const NavigationDestination& destination, std::vector<NavigationDestination>& stack) {
    if (stack.empty() || !(stack.back() == destination)) stack.push_back(destination);
    if (stack.size() > historyLimit) stack.erase(stack.begin(), stack.end() - historyLimit);
}

void MainWindowModel::apply(const NavigationDestination& d) {
    destination.set(d);
    lastInSection_.insert_or_assign(d.section(), d);
    preferences_->setLastSection(d.section());
    updateHistoryFlags();
    if (onNavigate) onNavigate(d);
}

void MainWindowModel::updateHistoryFlags() {
    canGoBack.set(!backStack_.empty());
    canGoForward.set(!forwardStack_.empty());
}

void MainWindowModel::navigate(const NavigationDestination& requested) {
    const NavigationDestination d = availability->resolve(requested);
    serial.set(*serial + 1);
    if (d == *destination) {
        if (onNavigate) onNavigate(d);
        return;
    }
    push(*destination, backStack_);
    forwardStack_.clear();
    apply(d);
}

void MainWindowModel::replace(const NavigationDestination& requested) {
    const NavigationDestination d = availability->resolve(requested);
    if (!(d == *destination)) apply(d);
}

void MainWindowModel::select(MainWindowSection s) {
    if (!availability->contains(s)) return;
    if (s == section()) return;
    auto it = lastInSection_.find(s);
    navigate(it != lastInSection_.end() ? it->second : defaultDestination(s));
}

void MainWindowModel::travel(std::vector<NavigationDestination>& from, std::vector<NavigationDestination>& to) {
    if (from.empty()) return;
    const NavigationDestination d = from.back();
    from.pop_back();
    push(*destination, to);
    serial.set(*serial + 1);
    apply(d);
}

void MainWindowModel::goBack() { travel(backStack_, forwardStack_); }
void MainWindowModel::goForward() { travel(forwardStack_, backStack_); }

void MainWindowModel::updateAvailability(const MainWindowAvailability& next) {
    if (next == *availability) return;
    availability.set(next);
    keepAvailable(backStack_, next);
    keepAvailable(forwardStack_, next);
    if (!next.contains(section())) apply(NavigationDestination::dashboard());
    updateHistoryFlags();
}

void MainWindowModel::requestNewChat() {
    newChatRequests.set(*newChatRequests + 1);
    navigate(NavigationDestination::chat());
}

bool MainWindowModel::consumeNewChatRequest() {
    if (handledNewChatRequests_ < *newChatRequests) {
        handledNewChatRequests_ = *newChatRequests;
        return true;
    }
    return false;
}

}  // namespace daxel::ui
