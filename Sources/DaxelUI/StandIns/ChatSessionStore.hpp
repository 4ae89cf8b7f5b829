#pragma once
// Stand-in for the chat sessions until chat is built: the store cannot be made, so chat stays
// off (no chat actions, chat section or chat window).

#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Protocols/DaxelServices.hpp"

#include <memory>

namespace daxel::ui {

class ChatSessionStore {
public:
    /// Nothing: the chat services are not built yet.
    static std::shared_ptr<ChatSessionStore> make(const DaxelServices&) { return nullptr; }
    void startFieldAssistChat(const FieldDescriptor&) {}
};

}  // namespace daxel::ui
