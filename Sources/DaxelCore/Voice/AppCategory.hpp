#pragma once
// The kinds of application a text is typed in, and the kinds of message people write to people.

#include <optional>
#include <string_view>

#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

/// The kind of application or web site a text was typed in. Stored by its case name.
enum class AppCategory { chat, email, social, notes, browser, code, terminal, aiAssistant, ownApp, other };
DAXEL_ENUM(AppCategory, (chat, "chat"), (email, "email"), (social, "social"), (notes, "notes"),
           (browser, "browser"), (code, "code"), (terminal, "terminal"), (aiAssistant, "aiAssistant"),
           (ownApp, "ownApp"), (other, "other"))

/// The kind of message. `register` is a C++ keyword, so members of this type are named `register_`.
enum class WritingRegister { chat, email, social, notes, other };
DAXEL_ENUM(WritingRegister, (chat, "chat"), (email, "email"), (social, "social"), (notes, "notes"),
           (other, "other"))

/// The user-facing label ("Chat", "Notes and docs", "Daxel", ...).
std::string_view title(AppCategory category);
/// True for the categories whose text is never taken as writing to people: code editors,
/// terminals, AI assistants and this application.
bool isNeverLearned(AppCategory category);

/// The user-facing label ("Chat messages", "Other writing", ...).
std::string_view title(WritingRegister writingRegister);
/// The register of text typed in a category: the conversational categories give the register of
/// the same name, browser and other give other, the never-learned categories give none.
std::optional<WritingRegister> writingRegister(AppCategory category);

}  // namespace daxel
