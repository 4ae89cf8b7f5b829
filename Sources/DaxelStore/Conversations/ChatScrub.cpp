#include "DaxelStore/Conversations/ChatScrub.hpp"

namespace daxel {

// Conversations are not stored yet, so there is nothing that can cite a deleted source.
void ChatScrub::scrub(const std::vector<std::string>& /*deletedSourceIDs*/, Database& /*db*/) {}

}  // namespace daxel
