#include "DaxelUI/MainWindow/Views/MainWindowChatSection.hpp"

namespace daxel::ui {

MainWindowChatSection::MainWindowChatSection(std::shared_ptr<ChatSessionStoring> sessions,
                                             MainWindowEmbedContext context, ChatSectionRequest request)
    : sessions_(std::move(sessions)), context_(std::move(context)), request_(std::move(request)) {}

void MainWindowChatSection::apply() {
    if (context_.consumeNewChatRequest && context_.consumeNewChatRequest()) {
        sessions_->newChat();
        return;
    }
    if (!request_.conversation) return;
    if (sessions_->currentConversation() == request_.conversation) return;
    sessions_->open(*request_.conversation);
}

MainWindowEmbeds::ChatBuilder MainWindowChatSection::embed(std::shared_ptr<ChatSessionStoring> sessions) {
    return [sessions](const MainWindowEmbedContext& context, const ChatSectionRequest& request) {
        MainWindowChatSection(sessions, context, request).apply();
        return sessions->workspace();
    };
}

}  // namespace daxel::ui
