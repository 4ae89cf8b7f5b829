#pragma once
// Stand-in for the graph explorer until it is built: the Graph section says it is coming.

#include "DaxelCore/Protocols/GraphSnapshotProvider.hpp"
#include "DaxelUI/StandIns/MainWindowEmbeds.hpp"

#include <QLabel>

#include <memory>

namespace daxel::ui {

class GraphExplorerViewModel {
public:
    static MainWindowEmbeds::SectionBuilder mainWindowEmbed(std::shared_ptr<GraphSnapshotProvider>) {
        return [](QWidget* parent) -> QWidget* { return new QLabel("The graph explorer is not built yet.", parent); };
    }
};

}  // namespace daxel::ui
