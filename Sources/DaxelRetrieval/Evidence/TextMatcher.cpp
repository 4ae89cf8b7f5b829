#include "DaxelRetrieval/Evidence/TextMatcher.hpp"

#include "DaxelRetrieval/Query/TextTokenizer.hpp"

namespace daxel::TextMatcher {

std::unordered_set<std::string> wordSet(std::string_view text) {
    std::unordered_set<std::string> words;
    for (QueryToken& token : TextTokenizer::tokenize(text)) words.insert(std::move(token.normalized));
    return words;
}

}  // namespace daxel::TextMatcher
