#pragma once
// Stand-in until the main window shell is built: the builders of the sections other features add
// to the main window, and the two window-opening callbacks; all optional.

#include "DaxelCore/Models/MainWindow/NavigationDestination.hpp"

#include <functional>
#include <optional>

class QWidget;

namespace daxel::ui {

struct MainWindowEmbeds {
    using SectionBuilder = std::function<QWidget*(QWidget* parent)>;
    SectionBuilder chat;
    SectionBuilder graph;
    SectionBuilder fieldAssist;
    std::function<void(std::optional<TypedID<Conversation>>)> openChatWindow;
    std::function<void(const FieldDescriptor&)> openFieldAssistChat;
};

}  // namespace daxel::ui
