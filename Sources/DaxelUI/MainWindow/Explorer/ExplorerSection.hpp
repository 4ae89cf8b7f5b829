#pragma once
// Which list an explorer of the main window loads: entities, memories or captures.

#include "DaxelCore/Support/Coding.hpp"

#include <string_view>

namespace daxel::ui {

enum class ExplorerSection { entities, memories, activity };
DAXEL_ENUM(ExplorerSection, (entities, "entities"), (memories, "memories"), (activity, "activity"))

constexpr std::string_view title(ExplorerSection section) {
    switch (section) {
        case ExplorerSection::entities: return "Entities";
        case ExplorerSection::memories: return "Memories";
        case ExplorerSection::activity: break;
    }
    return "Activity";
}

}  // namespace daxel::ui
