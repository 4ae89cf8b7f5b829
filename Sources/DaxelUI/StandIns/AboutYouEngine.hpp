#pragma once
// Stand-in for the About-You learner until it is built: it starts nothing.

#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

namespace daxel::ui {

class AboutYouEngine {
public:
    AboutYouEngine(const DaxelServices&, const std::shared_ptr<AppStatusModel>&) {}
    void start() {}
};

}  // namespace daxel::ui
