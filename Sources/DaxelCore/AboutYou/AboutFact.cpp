#include "DaxelCore/AboutYou/AboutFact.hpp"

#include "DaxelCore/Support/Text.hpp"

namespace daxel {

std::string_view title(AboutCategory c) {
    switch (c) {
        case AboutCategory::identity: return "You";
        case AboutCategory::work: return "Work";
        case AboutCategory::projects: return "Projects";
        case AboutCategory::people: return "People";
        case AboutCategory::preferences: return "Preferences";
        case AboutCategory::habits: return "Habits";
        case AboutCategory::goals: return "Goals";
    }
    return {};
}

std::string_view symbolName(AboutCategory c) {
    switch (c) {
        case AboutCategory::identity: return "person";
        case AboutCategory::work: return "briefcase";
        case AboutCategory::projects: return "folder";
        case AboutCategory::people: return "person.2";
        case AboutCategory::preferences: return "heart";
        case AboutCategory::habits: return "repeat";
        case AboutCategory::goals: return "flag";
    }
    return {};
}

AboutFact AboutFact::make(UUID id, AboutCategory category, std::string text, Origin origin,
                          std::vector<std::string> memoryIDs, std::optional<std::string> evidence, Date createdAt,
                          std::optional<Date> updatedAt, bool isUserEdited) {
    return AboutFact{id,        category,  std::move(text), origin, std::move(memoryIDs), std::move(evidence),
                     createdAt, updatedAt.value_or(createdAt), isUserEdited};
}

std::string AboutFact::normalized(std::string_view text) {
    const std::string lower = Text::lowercased(text);
    std::string out;
    bool inWord = false;
    for (std::string_view character : Text::graphemes(lower)) {
        size_t at = 0;
        const bool wordCharacter = Text::isAlphanumeric(Text::decodeCodePoint(character, at));
        if (!wordCharacter) {
            inWord = false;
            continue;
        }
        if (!inWord && !out.empty()) out += ' ';
        out += character;
        inWord = true;
    }
    return out;
}

std::string AboutFact::cleaned(std::string_view text) {
    std::string out(Text::trimmingWhiteSpace(text));
    for (auto& ch : out)
        if (ch == '\n') ch = ' ';
    return std::string(Text::graphemePrefix(out, 240));
}

}  // namespace daxel
