#pragma once
// Stand-in for the dropped-files engine until the panel is built: nothing to listen to yet.

#include "DaxelCore/Protocols/DaxelServices.hpp"

namespace daxel::ui {

class DropEngine {
public:
    explicit DropEngine(const DaxelServices&) {}
    void start() {}
};

}  // namespace daxel::ui
