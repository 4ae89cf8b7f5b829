#pragma once
// Stand-in until the main window shell is built: which optional sections the main window offers.

#include "DaxelCore/Models/MainWindow/MainWindowSection.hpp"

#include <vector>

namespace daxel::ui {

struct MainWindowAvailability {
    bool hasChat = false;
    bool hasGraph = false;
    bool hasFieldAssist = false;

    /// Every section in declaration order, without the unavailable ones.
    std::vector<MainWindowSection> sections() const {
        std::vector<MainWindowSection> out;
        for (auto s : allCases<MainWindowSection>()) {
            if ((s == MainWindowSection::chat && !hasChat) || (s == MainWindowSection::graph && !hasGraph) ||
                (s == MainWindowSection::fieldAssist && !hasFieldAssist))
                continue;
            out.push_back(s);
        }
        return out;
    }
    bool operator==(const MainWindowAvailability&) const = default;
};

}  // namespace daxel::ui
