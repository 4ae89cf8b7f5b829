#pragma once
// Which of the optional sections (Agent Chat, Graph, Rader Ivadev) the main window has, and
// where a destination of a missing one lands.

#include "DaxelCore/Models/MainWindow/NavigationDestination.hpp"

#include <functional>
#include <vector>

namespace daxel::ui {

struct MainWindowAvailability {
    bool hasChat = false;
    bool hasGraph = false;
    bool hasFieldAssist = false;

    static constexpr MainWindowAvailability everything() { return {true, true, true}; }

    constexpr bool contains(MainWindowSection section) const {
        switch (section) {
            case MainWindowSection::chat: return hasChat;
            case MainWindowSection::graph: return hasGraph;
            case MainWindowSection::fieldAssist: return hasFieldAssist;
            default: return true;
        }
    }
    /// Every section in sidebar order, without the missing ones.
    std::vector<MainWindowSection> sections() const {
        std::vector<MainWindowSection> out;
        for (auto s : allCases<MainWindowSection>())
            if (contains(s)) out.push_back(s);
        return out;
    }
    /// The destination itself when its section exists, else the Dashboard.
    NavigationDestination resolve(const NavigationDestination& destination) const {
        return contains(destination.section()) ? destination : NavigationDestination::dashboard();
    }

    bool operator==(const MainWindowAvailability&) const = default;
};

}  // namespace daxel::ui

template <>
struct std::hash<daxel::ui::MainWindowAvailability> {
    size_t operator()(const daxel::ui::MainWindowAvailability& a) const noexcept {
        return size_t(a.hasChat) | size_t(a.hasGraph) << 1 | size_t(a.hasFieldAssist) << 2;
    }
};
