#include "TegloPlatform/Language/ScriptedLexicalTagger.hpp"

#include <algorithm>
#include <utility>

#include "DaxelCore/Support/Text.hpp"

namespace teglo {

ScriptedLexicalTagger::ScriptedLexicalTagger(std::string text, Table classes) : text_(std::move(text)) {
    std::size_t start = 0;
    for (const auto& segment : daxel::Text::wordSegments(text_)) {
        const std::size_t end = start + segment.text.size();
        if (segment.isWordLike) {
            const auto found = classes.find(segment.text);
            words_.push_back({start, end, found == classes.end() ? LexicalClass::other : found->second});
        }
        start = end;
    }
}

LexicalClass ScriptedLexicalTagger::lexicalClass(std::size_t utf8Offset) {
    const auto after = std::upper_bound(words_.begin(), words_.end(), utf8Offset,
                                        [](std::size_t offset, const Word& word) { return offset < word.end; });
    if (after == words_.end() || utf8Offset < after->start) return LexicalClass::none;
    return after->lexicalClass;
}

LexicalTaggerFactory ScriptedLexicalTagger::factory(Table classes, std::shared_ptr<std::vector<std::string>> madeOver) {
    return [classes = std::move(classes), madeOver](std::string_view text) -> std::unique_ptr<LexicalTagger> {
        if (madeOver) madeOver->emplace_back(text);
        return std::make_unique<ScriptedLexicalTagger>(std::string(text), classes);
    };
}

}  // namespace teglo
