#include "DaxelUI/MainWindow/Window/WindowRouter.hpp"

namespace daxel::ui {

WindowRouter::WindowRouter(std::shared_ptr<MainWindowPresenting> mainWindow, DaxelServices services,
                           MainWindowEmbeds embeds)
    : embeds(std::move(embeds)), mainWindow_(std::move(mainWindow)), services_(std::move(services)) {}

void WindowRouter::handle(const WindowRequest& request) {
    using D = NavigationDestination;
    const MainWindowAvailability available = availability();
    if (auto* main = std::get_if<WindowRequest::MainWindow>(&request.value)) {
        mainWindow_->show(available.resolve(main->destination));
    } else if (auto* chat = std::get_if<WindowRequest::ChatWindow>(&request.value)) {
        if (embeds.openChatWindow && available.hasChat) return embeds.openChatWindow(chat->conversationID);
        mainWindow_->show(available.resolve(D::chat(chat->conversationID)));
    } else if (auto* field = std::get_if<WindowRequest::FieldAssistChat>(&request.value)) {
        if (embeds.openFieldAssistChat && available.hasChat) return embeds.openFieldAssistChat(field->field);
        mainWindow_->show(available.resolve(available.hasChat ? D::chat() : D::fieldAssist()));
    }
}

}  // namespace daxel::ui
