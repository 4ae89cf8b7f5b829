#pragma once
// Stand-in for the About-You learner until it is built: it starts nothing; the main window shows it as a
// placeholder section.

#include "DaxelUI/MainWindow/Window/SectionPlaceholder.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

namespace daxel::ui {

class AboutYouEngine final : public SectionPlaceholder {
public:
    AboutYouEngine(const DaxelServices&, const std::shared_ptr<AppStatusModel>&) : SectionPlaceholder("About You") {}
    void start() {}
};

}  // namespace daxel::ui
