#pragma once
// Stand-in until the main window shell is built: turns window requests into the main window at a
// destination, or the chat window when chat is available. Main actor only.

#include "DaxelCore/Protocols/DaxelServices.hpp"
#include "DaxelUI/StandIns/MainWindowController.hpp"

namespace daxel::ui {

class WindowRouter {
public:
    WindowRouter(MainWindowController& mainWindow, DaxelServices services, MainWindowEmbeds embeds)
        : mainWindow_(mainWindow), services_(std::move(services)), embeds(std::move(embeds)) {}

    void handle(const WindowRequest& request) {
        const bool chat = embeds.chat && services_.agent && services_.conversations;
        if (auto* m = std::get_if<WindowRequest::MainWindow>(&request.value)) return mainWindow_.show(m->destination);
        if (auto* c = std::get_if<WindowRequest::ChatWindow>(&request.value)) {
            if (chat && embeds.openChatWindow) return embeds.openChatWindow(c->conversationID);
            return mainWindow_.show(NavigationDestination::chat(c->conversationID));
        }
        const auto& field = std::get<WindowRequest::FieldAssistChat>(request.value).field;
        if (chat && embeds.openFieldAssistChat) return embeds.openFieldAssistChat(field);
        mainWindow_.show(NavigationDestination::chat());
    }

private:
    MainWindowController& mainWindow_;
    DaxelServices services_;

public:
    MainWindowEmbeds embeds;
};

}  // namespace daxel::ui
