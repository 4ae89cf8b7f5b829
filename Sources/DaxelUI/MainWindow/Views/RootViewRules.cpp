#include "DaxelUI/MainWindow/Views/RootViewRules.hpp"

#include "DaxelUI/MainWindow/Navigation/MainWindowVocabulary.hpp"

#include <algorithm>

namespace daxel::ui {

std::string MainWindowRootView::subtitle(const NavigationDestination& destination) {
    if (auto* s = destination.as<NavigationDestination::Settings>()) return std::string(title(s->pane));
    if (auto* p = destination.as<NavigationDestination::Privacy>()) return std::string(title(p->pane));
    return "";
}

double SidebarMemory::idealWidth() const { return defaults_->number(widthKey).value_or(defaultWidth); }

void SidebarMemory::widthMeasured(double width) {
    const bool first = !lastMeasured_;
    const bool changed = lastMeasured_ && *lastMeasured_ != width;
    lastMeasured_ = width;
    if (first || !changed || width < minimumWidth) return;
    defaults_->setValue(widthKey, JSONValue(width));
}

}  // namespace daxel::ui
