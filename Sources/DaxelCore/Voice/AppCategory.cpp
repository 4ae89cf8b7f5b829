#include "DaxelCore/Voice/AppCategory.hpp"

namespace daxel {

std::string_view title(AppCategory category) {
    switch (category) {
        case AppCategory::chat: return "Chat";
        case AppCategory::email: return "Email";
        case AppCategory::social: return "Social";
        case AppCategory::notes: return "Notes and docs";
        case AppCategory::browser: return "Web";
        case AppCategory::code: return "Code editors";
        case AppCategory::terminal: return "Terminals";
        case AppCategory::aiAssistant: return "AI assistants";
        case AppCategory::ownApp: return "Daxel";
        case AppCategory::other: return "Other apps";
    }
    return {};
}

bool isNeverLearned(AppCategory category) {
    switch (category) {
        case AppCategory::code:
        case AppCategory::terminal:
        case AppCategory::aiAssistant:
        case AppCategory::ownApp: return true;
        default: return false;
    }
}

std::string_view title(WritingRegister writingRegister) {
    switch (writingRegister) {
        case WritingRegister::chat: return "Chat messages";
        case WritingRegister::email: return "Email";
        case WritingRegister::social: return "Social posts";
        case WritingRegister::notes: return "Notes and docs";
        case WritingRegister::other: return "Other writing";
    }
    return {};
}

std::optional<WritingRegister> writingRegister(AppCategory category) {
    switch (category) {
        case AppCategory::chat: return WritingRegister::chat;
        case AppCategory::email: return WritingRegister::email;
        case AppCategory::social: return WritingRegister::social;
        case AppCategory::notes: return WritingRegister::notes;
        case AppCategory::browser:
        case AppCategory::other: return WritingRegister::other;
        default: return std::nullopt;
    }
}

}  // namespace daxel
